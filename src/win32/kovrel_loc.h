// The English captions, which replace the windows' Czech ones before the
// windows are first shown.
#pragma once

namespace kovrel::win32 {

class TMainForm;
class TAddForm;

void ApplyEnglishCaptions(TMainForm& mainForm, TAddForm& addForm);
void ApplyEnglishCaptions(TMainForm& mainForm);
void ApplyEnglishCaptions(TAddForm& addForm);

}  // namespace kovrel::win32
