// The options menu of the main window: a drawn header, the three commands
// that empty the game's cache, configuration and screenshot folders, and below
// them the choices to check every listed server and to empty the cache when
// switching servers.
#pragma once

#include "controls.h"
#include "window/main_window_logic.h"

#include <windows.h>

#include <optional>
#include <string>

namespace kovrel::win32 {

// The menu's commands, by position.
enum MenuCommand : int {
    DalsiMoznosti = 2000,
    VymazatWDB,
    VymazatWTF,
    VymazatSS,
    CheckEveryServer,
    RestoreWtf,
    ClearCacheOnSwitch,
    ClientPlaces = 2100,
    ImportServers,
    ExportServers,
};

class OptionsMenu {
public:
    // Its commands, header drawing and measuring go to the owner window.
    OptionsMenu(HWND owner, const Scale& scale);
    ~OptionsMenu();
    OptionsMenu(const OptionsMenu&) = delete;
    OptionsMenu& operator=(const OptionsMenu&) = delete;

    HMENU handle() const { return PopupMenu; }
    // The caption of the drawn header.
    void setHeader(std::wstring caption) { header_ = std::move(caption); }
    const std::wstring& header() const { return header_; }

    // Opens the menu with its top edge at the point, centred on it.
    void openAt(POINT point) const;
    // Shows the state the window logic gives as the menu opens.
    void PopupMenuPopup(const window::OptionsMenuState& state) const;
    // The clear command of a menu item; none for the other items.
    static std::optional<window::ClearCommand> clearCommandOf(int id);

    // For the owner's WM_MEASUREITEM and WM_DRAWITEM of the header.
    void measureHeader(MEASUREITEMSTRUCT& item) const;
    void drawHeader(const DRAWITEMSTRUCT& item) const;
    // The header item's drawing: filled blue, the caption in white bold, centred.
    static void DalsiMoznostiDrawItem(HDC context, const RECT& item, const std::wstring& caption);

private:
    HWND owner_;
    const Scale& scale_;
    HMENU PopupMenu = nullptr;
    std::wstring header_ = L"Dal\u0161\u00ed mo\u017enosti";
};

}  // namespace kovrel::win32
