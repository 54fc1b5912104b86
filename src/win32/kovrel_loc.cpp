#include "kovrel_loc.h"

#include "add_form.h"
#include "controls.h"
#include "main_form.h"

namespace kovrel::win32 {

namespace {

struct Caption {
    int control;
    const wchar_t* text;
    bool autoSize;  // a label that takes its text's size
};

const Caption kMainCaptions[] = {
    {addbtn, L"&Add server...", false},   {rembtn, L"Rem&ove", false},
    {editbtn, L"&Edit...", false},        {pathbtn, L"Cha&nge...", false},
    {playbtn, L"&Play!", false},          {wowcestal, L"Path to WoW:", true},
    {GroupBox1, L"Server", false},        {Label1, L"Status:", true},
    {wowadresal, L"Server adress", true}, {prell, L"Preloader/C-D", true},
    {popisl, L"Server comments:", true},  {altl, L"Alternative WoW location:", true},
};

// The options menu's items after its drawn header, by position.
const wchar_t* const kMenuCaptions[] = {L"Clear WDB folder", L"Clear WTF folder",
                                        L"Clear Screenshots folder"};

const Caption kDialogCaptions[] = {
    {btnadd, L"&Add", false},
    {servname, L"Server name:", true},
    {servaddr, L"Server adress:", true},
    {servpop, L"Server comments:", true},
    {btnstorno, L"&Cancel", false},
    {ChPreloader, L"&Uses preloader/C-D", false},
    {ChAltPath, L"Alternative WoW location:", false},
    {btnsetprel, L"&Search...", false},
    {btnsetaltpath, L"&Search...", false},
};

}  // namespace

void ApplyEnglishCaptions(TMainForm& mainForm, TAddForm& addForm)
{
    ApplyEnglishCaptions(mainForm);
    ApplyEnglishCaptions(addForm);
}

void ApplyEnglishCaptions(TMainForm& mainForm)
{
    for (const Caption& caption : kMainCaptions)
        setLabelText(mainForm.control(caption.control), caption.text, caption.autoSize);
    mainForm.setMenuHeader(L"Additional options");
    HMENU menu = mainForm.popupMenu();
    for (UINT position = 1; position <= std::size(kMenuCaptions); ++position) {
        const UINT id = GetMenuItemID(menu, static_cast<int>(position));
        ModifyMenuW(menu, position, MF_BYPOSITION | MF_STRING, id, kMenuCaptions[position - 1]);
    }
}

void ApplyEnglishCaptions(TAddForm& addForm)
{
    SetWindowTextW(addForm.handle(), L"Add/Edit server...");
    for (const Caption& caption : kDialogCaptions)
        setLabelText(addForm.control(caption.control), caption.text, caption.autoSize);
}

}  // namespace kovrel::win32
