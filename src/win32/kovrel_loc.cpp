#include "kovrel_loc.h"

#include "controls.h"
#include "kovrel_add.h"
#include "kovrel_main.h"
#include "resources/resource_ids.h"
#include "wide_text.h"
#include "window/captions.h"

#include <functional>
#include <optional>

namespace kovrel::win32 {

namespace {

// The string tables' language for a language code; 0 for English, the
// captions' own, and for a code the system does not know.
LANGID tableLanguage(const std::string& language)
{
    if (language.empty())
        return 0;
    const LCID locale = LocaleNameToLCID(wideOfUtf8(language.c_str()).c_str(), 0);
    return locale == 0 ? 0 : MAKELANGID(PRIMARYLANGID(LANGIDFROMLCID(locale)), SUBLANG_DEFAULT);
}

// The string in the program's table of that language, read from the table's
// block itself: LoadString would choose the language by the thread's.
std::optional<std::wstring> tableString(LANGID language, UINT id)
{
    if (language == 0)
        return std::nullopt;
    HRSRC block = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    HGLOBAL loaded = block ? LoadResource(nullptr, block) : nullptr;
    const auto* entry = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : nullptr;
    if (!entry)
        return std::nullopt;
    // Sixteen strings, each its length followed by its characters.
    for (UINT skipped = 0; skipped < id % 16; ++skipped)
        entry += 1 + *entry;
    if (*entry == 0)
        return std::nullopt;
    return std::wstring(entry + 1, *entry);
}

std::wstring captionText(LANGID language, UINT id, const char* english)
{
    return tableString(language, id).value_or(wideOfUtf8(english));
}

// Sets the captions of the table on the window's controls, found by their
// names in the window description; a label takes its new text's size.
void applyCaptions(HWND window, std::span<const ControlDescription> controls,
                   std::span<const window::Caption> captions, LANGID language, UINT firstId,
                   const std::function<HWND(int id)>& control)
{
    for (std::size_t place = 0; place < captions.size(); ++place) {
        const window::Caption& caption = captions[place];
        const std::wstring text = captionText(language, firstId + static_cast<UINT>(place), caption.text);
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

void ApplyEnglishCaptions(TMainForm& mainForm, const std::string& language)
{
    const LANGID table = tableLanguage(language);
    applyCaptions(mainForm.handle(), TMainForm::controls(), window::mainWindowCaptions(), table,
                  IDS_MAIN_CAPTIONS, [&mainForm](int id) { return mainForm.control(id); });
    // The names a screen reader reads, which the description gives in English.
    for (const int id : {static_cast<int>(optbtn), static_cast<int>(ServerList)}) {
        if (const ControlDescription* described =
                describedControl(TMainForm::controls(), id == optbtn ? "optbtn" : "ServerList"))
            SetWindowTextW(mainForm.control(id), shownWide(utf8Of(described->caption)).c_str());
    }
    // The menu: its drawn header, then its commands by position.
    const auto menuCaptions = window::optionsMenuCaptions();
    mainForm.setMenuHeader(captionText(table, IDS_MENU_CAPTIONS, menuCaptions[0]));
    HMENU menu = mainForm.popupMenu();
    for (std::size_t position = 1; position < menuCaptions.size(); ++position) {
        const UINT id = GetMenuItemID(menu, static_cast<int>(position));
        ModifyMenuW(
            menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, id,
            captionText(table, IDS_MENU_CAPTIONS + static_cast<UINT>(position), menuCaptions[position])
                .c_str());
    }
}

void ApplyEnglishCaptions(TAddForm& addForm, const std::string& language)
{
    applyCaptions(addForm.handle(), TAddForm::controls(), window::serverDialogCaptions(),
                  tableLanguage(language), IDS_DIALOG_CAPTIONS,
                  [&addForm](int id) { return addForm.control(id); });
}

}  // namespace kovrel::win32
