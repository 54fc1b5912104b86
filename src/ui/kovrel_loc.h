// The English captions that replace the Czech ones of the window descriptions.
#pragma once

namespace kovrel::ui {

class TMainForm;
class TAddForm;

// Run once, after both windows exist and before the event loop starts.
void ApplyEnglishCaptions(TMainForm& mainForm, TAddForm& addForm);

}  // namespace kovrel::ui
