// The server list: an owner-drawn list box that keeps no strings of its own.
// It draws its rows from the servers' names, shared with the window logic (a
// long list is held once), answers the list box's text messages and its
// accessible object's row names from them, so that tests and screen readers
// read each row's name, and owns its search by typing. It reports the focus it gains, every key press before
// it acts on it, and an entry found by typing, as the main window's selection handler expects; a selection by
// the mouse or the arrows reaches the parent as LBN_SELCHANGE.
#pragma once

#include "controls.h"
#include "window/type_ahead.h"
#include "window/view.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovrel::win32 {

struct ServerListEvents {
    std::function<void()> click;                          // typing found an entry
    std::function<void()> keyDown;                        // any key but Tab, before the list acts on it
    std::function<void(bool insideWindow)> focusEntered;  // false when the window itself was activated
};

class ServerListBox {
public:
    static constexpr int kItemHeight = 15;
    // The list box's styles: owner-drawn rows of one height, and no data of its own.
    static constexpr DWORD kStyle =
        WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_NODATA;

    // Takes over the list box, a child of the window.
    ServerListBox(HWND list, const Scale& scale, Tooltips& tooltips, ServerListEvents events);
    ~ServerListBox();
    ServerListBox(const ServerListBox&) = delete;
    ServerListBox& operator=(const ServerListBox&) = delete;

    HWND handle() const { return list_; }
    // Tests set the clock the search's pause is measured on.
    void setClock(window::TypeAhead::Clock clock) { typeAhead_ = window::TypeAhead(std::move(clock)); }
    // Enter presses this button while it is enabled, and reaches the list only while it is not.
    void setDefaultButton(HWND button) { defaultButton_ = button; }

    // Fills the list with the names; the rows lose their marks.
    void setServerNames(window::ServerNames names);
    // Selects the row without reporting a click; -1 clears the selection.
    void selectRow(int row);
    int selectedRow() const;
    // The first and last rows shown now; {0, -1} when none.
    std::pair<int, int> visibleRows() const;
    // The row's mark while every server is checked: a dot and the latency at
    // the row's end, the description as the row's tooltip.
    void setMark(int row, const window::ServerMark& mark);
    window::ServerMark mark(int row) const;

    // Gives the focus to the control without the list reporting it.
    void focusQuietly(HWND control);

    // For the parent's WM_DRAWITEM and WM_MEASUREITEM.
    void draw(const DRAWITEMSTRUCT& item) const;
    int itemHeight() const { return scale_(kItemHeight); }

private:
    static LRESULT CALLBACK listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The row's name as shown; nullopt for no row.
    std::optional<std::wstring> rowText(WPARAM row) const;
    std::string rowUtf8(std::size_t row) const;
    void typed(wchar_t character);
    void selectFound(std::optional<int> row);

    HWND list_;
    const Scale& scale_;
    Tooltips& tooltips_;
    ServerListEvents events_;
    HWND defaultButton_ = nullptr;
    window::ServerNames names_ = std::make_shared<const std::vector<std::string>>();
    std::vector<window::ServerMark> marks_;  // by row
    int tipRow_ = -1;                        // the row whose mark the tooltip tells
    window::TypeAhead typeAhead_;
    bool quietFocus_ = false;
};

}  // namespace kovrel::win32
