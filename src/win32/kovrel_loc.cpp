#include "kovrel_loc.h"

#include "controls.h"
#include "kovrel_add.h"
#include "kovrel_main.h"
#include "wide_text.h"
#include "window/captions.h"

#include <functional>

namespace kovrel::win32 {

namespace {

// Sets the captions of the table on the window's controls, found by their
// names in the window description; a label takes its new text's size.
void applyCaptions(HWND window, std::span<const ControlDescription> controls,
                   std::span<const window::Caption> captions, const std::function<HWND(int id)>& control)
{
    for (const window::Caption& caption : captions) {
        const std::wstring text = wideOfUtf8(caption.text);
        if (*caption.control == '\0') {
            SetWindowTextW(window, text.c_str());
            continue;
        }
        const ControlDescription* described = describedControl(controls, caption.control);
        if (described)
            setLabelText(control(described->id), text, described->place.width == 0);
    }
}

}  // namespace

void ApplyEnglishCaptions(TMainForm& mainForm, TAddForm& addForm)
{
    ApplyEnglishCaptions(mainForm);
    ApplyEnglishCaptions(addForm);
}

void ApplyEnglishCaptions(TMainForm& mainForm)
{
    applyCaptions(mainForm.handle(), TMainForm::controls(), window::mainWindowCaptions(),
                  [&mainForm](int id) { return mainForm.control(id); });
    // The menu: its drawn header, then its commands by position.
    const auto menuCaptions = window::optionsMenuCaptions();
    mainForm.setMenuHeader(wideOfUtf8(menuCaptions[0]));
    HMENU menu = mainForm.popupMenu();
    for (std::size_t position = 1; position < menuCaptions.size(); ++position) {
        const UINT id = GetMenuItemID(menu, static_cast<int>(position));
        ModifyMenuW(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, id,
                    wideOfUtf8(menuCaptions[position]).c_str());
    }
}

void ApplyEnglishCaptions(TAddForm& addForm)
{
    applyCaptions(addForm.handle(), TAddForm::controls(), window::serverDialogCaptions(),
                  [&addForm](int id) { return addForm.control(id); });
}

}  // namespace kovrel::win32
