// The captions that replace the windows' Czech ones before the windows are
// first shown: the English ones, or their translation into a language
// ("cs") from the program's string tables when it holds one.
#pragma once

#include <string>

namespace kovrel::win32 {

class TMainForm;
class TAddForm;

void ApplyEnglishCaptions(TMainForm& mainForm, const std::string& language = {});
void ApplyEnglishCaptions(TAddForm& addForm, const std::string& language = {});

}  // namespace kovrel::win32
