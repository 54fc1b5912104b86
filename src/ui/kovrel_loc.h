// The captions that replace the Czech ones of the window descriptions: the
// English ones, or their translation into the system's language when the
// program holds one.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QTranslator;
class QString;
class QWidget;

namespace kovrel::ui {

class TMainForm;
class TAddForm;

// Installs the program's translation of the captions into the language
// ("cs"), while the result lives; nothing, and English captions, when it has
// none for that language. Before the windows are made.
std::unique_ptr<QTranslator> installCaptionTranslation(const std::string& language);

// A text of the front end's own (a menu item, an accessible name, a button of
// a window made in code) in the system's language (window/translations.h).
QString shownText(const char* english);
// Every label, button, group box, action, column header and the title of a
// window made from a description in English, in the system's language.
void translateTexts(QWidget& window);

// Installs Qt's own translation (Yes, No, Cancel, the file dialog's buttons)
// for the language while the result lives; nothing without one.
std::unique_ptr<QTranslator> installToolkitTranslation(const std::string& language);

// Run once for each window, after it is made and before it is shown: the
// program builds the server dialog when it is first needed.
void ApplyEnglishCaptions(TMainForm& mainForm);
void ApplyEnglishCaptions(TAddForm& addForm);

// The server dialog for the main window, built into the slot with its English
// captions when it is first asked for. The slot must outlive the main window.
std::function<TAddForm&()> addFormOnFirstUse(std::unique_ptr<TAddForm>& slot);

}  // namespace kovrel::ui
