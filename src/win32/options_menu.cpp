#include "options_menu.h"

#include "wide_text.h"

namespace kovrel::win32 {

OptionsMenu::OptionsMenu(HWND owner, const Scale& scale) : owner_(owner), scale_(scale)
{
    PopupMenu = CreatePopupMenu();
    AppendMenuW(PopupMenu, MF_OWNERDRAW, DalsiMoznosti, nullptr);
    AppendMenuW(PopupMenu, MF_STRING, VymazatWDB, L"Vypr\u00e1zdnit slo\u017eku WDB");
    AppendMenuW(PopupMenu, MF_STRING, VymazatWTF, L"Vypr\u00e1zdnit slo\u017eku WTF");
    AppendMenuW(PopupMenu, MF_STRING, VymazatSS, L"Vypr\u00e1zdnit slo\u017eku Screenshots");
    // Below the clear commands: the player's choices to check every listed
    // server and to empty the cache when switching servers.
    AppendMenuW(PopupMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(PopupMenu, MF_STRING, CheckEveryServer, shownWide("Check every server").c_str());
    AppendMenuW(PopupMenu, MF_STRING, ClearCacheOnSwitch,
                shownWide("Empty the cache when switching servers").c_str());
    AppendMenuW(PopupMenu, MF_STRING, RestoreWtf, shownWide("Restore WTF folder...").c_str());
    // The client's files and the server list as files.
    AppendMenuW(PopupMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(PopupMenu, MF_STRING, ClientPlaces, shownWide("Where the client looks...").c_str());
    AppendMenuW(PopupMenu, MF_STRING, ImportServers, shownWide("Import...").c_str());
    AppendMenuW(PopupMenu, MF_STRING, ExportServers, shownWide("Export...").c_str());
}

OptionsMenu::~OptionsMenu()
{
    if (PopupMenu)
        DestroyMenu(PopupMenu);
}

void OptionsMenu::openAt(POINT point) const
{
    TrackPopupMenuEx(PopupMenu, TPM_CENTERALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, point.x, point.y, owner_,
                     nullptr);
}

void OptionsMenu::PopupMenuPopup(const window::OptionsMenuState& state) const
{
    for (const int item : {VymazatWDB, VymazatWTF, VymazatSS, RestoreWtf})
        EnableMenuItem(PopupMenu, static_cast<UINT>(item),
                       MF_BYCOMMAND | (state.clearCommandsEnabled ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(PopupMenu, ClientPlaces,
                   MF_BYCOMMAND | (state.clientPlacesEnabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(PopupMenu, CheckEveryServer,
                  MF_BYCOMMAND | (state.checkEveryServer ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(PopupMenu, ClearCacheOnSwitch,
                  MF_BYCOMMAND | (state.clearCacheOnSwitch ? MF_CHECKED : MF_UNCHECKED));
}

std::optional<window::ClearCommand> OptionsMenu::clearCommandOf(int id)
{
    switch (id) {
    case VymazatWDB:
        return window::ClearCommand::WDB;
    case VymazatWTF:
        return window::ClearCommand::WTF;
    case VymazatSS:
        return window::ClearCommand::Screenshots;
    default:
        return std::nullopt;
    }
}

void OptionsMenu::measureHeader(MEASUREITEMSTRUCT& item) const
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    metrics.lfMenuFont.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&metrics.lfMenuFont);
    HDC context = GetDC(owner_);
    HGDIOBJ previous = SelectObject(context, bold);
    SIZE size{};
    GetTextExtentPoint32W(context, header_.c_str(), static_cast<int>(header_.size()), &size);
    SelectObject(context, previous);
    ReleaseDC(owner_, context);
    DeleteObject(bold);
    item.itemWidth = static_cast<UINT>(size.cx + scale_(12));
    item.itemHeight = static_cast<UINT>(size.cy + scale_(6));
}

void OptionsMenu::drawHeader(const DRAWITEMSTRUCT& item) const
{
    DalsiMoznostiDrawItem(item.hDC, item.rcItem, header_);
}

void OptionsMenu::DalsiMoznostiDrawItem(HDC context, const RECT& item, const std::wstring& caption)
{
    HBRUSH blue = CreateSolidBrush(RGB(0, 100, 200));
    FillRect(context, &item, blue);
    DeleteObject(blue);
    // The menu's font, in bold.
    LOGFONTW description{};
    GetObjectW(GetCurrentObject(context, OBJ_FONT), sizeof description, &description);
    description.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(context, bold);
    SIZE size{};
    GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &size);
    const int x = item.left + (item.right - item.left - size.cx) / 2;
    const int y = item.top + (item.bottom - item.top - size.cy) / 2;
    SetTextColor(context, RGB(255, 255, 255));
    SetBkMode(context, TRANSPARENT);
    TextOutW(context, x, y, caption.c_str(), static_cast<int>(caption.size()));
    SelectObject(context, previous);
    DeleteObject(bold);
}

}  // namespace kovrel::win32
