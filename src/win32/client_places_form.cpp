/*
 * Shows, in a modal window, a table of places with what each one holds and a summary, and offers a
 * button to put them right. The constructor creates the window and its controls without showing
 * them; runModalLoop then has the logic fill them through FormShow before the window appears. The
 * logic is given this form and works through its show methods, while the Fix button calls back
 * into the logic. Closing only hides the window and sets ended_, which stops the loop; the
 * destructor destroys it.
 */
#include "client_places_form.h"

#include "colours.h"

#include "dialogs.h"
#include "modal_loop.h"
#include "wide_text.h"
#include "window/colours.h"
#include "window/main_window_logic.h"

#include <commctrl.h>

#include <stdexcept>

namespace kovrel::win32 {

namespace {

constexpr wchar_t kClassName[] = L"TClientPlacesForm";
// SS_NOPREFIX shows an ampersand in a name or path as it is, instead of underlining the letter
// after it.
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;

// Positions and sizes are unscaled; makeControls is given the scale. The English captions here are
// replaced by translated ones in the constructor.
const ControlDescription kControls[] = {
    {serverl, "serverl", 0, L"STATIC", L"", kLabel, {8, 6, 544, 16}, true},
    {clientl, "clientl", 0, L"STATIC", L"", kLabel, {8, 24, 544, 30}},
    {places,
     "places",
     0,
     WC_LISTVIEWW,
     L"Places the client reads its server from",
     WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER | LVS_SINGLESEL,
     {8, 58, 544, 128}},
    // Three lines: the summary names what the client still needs.
    {summary, "summary", 0, L"STATIC", L"", kLabel, {8, 192, 544, 40}},
    {fixbtn, "fixbtn", 0, L"BUTTON", L"&Make them right", WS_TABSTOP | BS_PUSHBUTTON, {336, 237, 121, 25}},
    {closebtn, "closebtn", 0, L"BUTTON", L"&Close", WS_TABSTOP | BS_DEFPUSHBUTTON, {463, 237, 89, 25}},
};

// Widths are unscaled too. They add up to 190 + 155 + 60 + 135 = 540 of the list's 544, so the
// columns fit between its borders while no vertical scroll bar takes room. The order of the table
// is the order of the cells in showRows.
struct Column {
    const char* caption;
    int width;
};
// The client's column is wide enough for its mark in every language ("Used", "Používá").
constexpr Column kColumns[] = {{"Place", 190}, {"Holds now", 155}, {"Client", 60}, {"State", 135}};

}  // namespace

TClientPlacesForm::TClientPlacesForm(HINSTANCE instance, HWND owner, const settings::IniFile& store,
                                     const std::string& serverName)
    : owner_(owner), font_(L"MS Sans Serif", 11, DEFAULT_CHARSET, false, scale_),
      bold_(L"MS Sans Serif", 11, DEFAULT_CHARSET, true, scale_), logic_(*this, store, serverName)
{
    registerWindowClass(instance, kClassName, ownedWindowProcedure<TClientPlacesForm>, false);
    // The layout is made for a client area of fixed size, so the outer size must add the frame and
    // title bar of these very styles.
    const SIZE outer =
        windowSizeFor(kModalDialogStyle, kModalDialogExStyle, scale_(kClientWidth), scale_(kClientHeight));
    // The result is not kept: this goes along as the creation parameter, and window_ is set while
    // the window is being created. That is why window_ is what the next check tests.
    CreateWindowExW(kModalDialogExStyle, kClassName, shownWide("Where the client looks").c_str(),
                    kModalDialogStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, owner, nullptr,
                    instance, this);
    if (!window_)
        throw std::runtime_error("The check window cannot be created.");
    makeControls(window_, kControls, font_.handle(), bold_.handle(), scale_);
    // The description's English, in the system's language.
    for (const int id : {places, fixbtn, closebtn}) {
        // Reads each caption back from its control and uses it as the key of the translation. The
        // three labels are left out because they start empty and are filled later.
        wchar_t text[256] = {};
        GetWindowTextW(control(id), text, 256);
        SetWindowTextW(control(id), shownWide(utf8Of(text)).c_str());
    }
    HWND list = control(places);
    // The label tip shows the whole text of a cut-off entry when the pointer rests on it.
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    for (int at = 0; at < static_cast<int>(std::size(kColumns)); ++at) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // A named string is needed because pszText takes a writable pointer that must stay valid
        // through the insertion.
        std::wstring caption = shownWide(kColumns[at].caption);
        column.pszText = caption.data();
        column.cx = scale_(kColumns[at].width);
        ListView_InsertColumn(list, at, &column);
    }
}

TClientPlacesForm::~TClientPlacesForm()
{
    // WM_NCDESTROY clears window_, so a window that already went down with its owner is not
    // destroyed a second time. The call runs while the members still exist, as its messages come
    // back to handleMessage.
    if (window_)
        DestroyWindow(window_);
}

std::span<const ControlDescription> TClientPlacesForm::controls()
{
    return kControls;
}

std::vector<std::vector<std::wstring>> TClientPlacesForm::shownRows() const
{
    // Reads the cells back from the control rather than from rows_, so the result is what the list
    // really holds.
    std::vector<std::vector<std::wstring>> shown;
    HWND list = control(places);
    const int count = ListView_GetItemCount(list);
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
            // A cell is read up to 1023 characters and its terminator, then trimmed to its real
            // length.
            std::wstring cell(1024, L'\0');
            ListView_GetItemText(list, row, column, cell.data(), static_cast<int>(cell.size()));
            cell.resize(wcslen(cell.c_str()));
            cells.push_back(cell);
        }
        shown.push_back(cells);
    }
    return shown;
}

LRESULT TClientPlacesForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == fixbtn)
            guarded(window_, [&] { logic_.fixbtnClick(); });
        else if (LOWORD(wParam) == closebtn || LOWORD(wParam) == IDCANCEL)
            end();
        return 0;
    // This window is no system dialog, so it must itself name the button that Enter presses when
    // dialog keys are handled.
    case DM_GETDEFID:
        return MAKELRESULT(closebtn, DC_HASDEFID);
    case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        // Only the list's custom drawing is answered here; its other notifications go on to the
        // default procedure.
        if (header.idFrom == places && header.code == NM_CUSTOMDRAW)
            return drawRow(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        break;
    }
    case WM_CTLCOLORSTATIC: {
        const auto context = reinterpret_cast<HDC>(wParam);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        // The text's background and the returned brush use the same face colour, or the letters
        // would stand in boxes of another shade. The brush belongs to the system and is not
        // deleted.
        SetBkColor(context, face);
        COLORREF ink = GetSysColor(COLOR_BTNTEXT);
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == summary)
            ink = readableOn(allGood_ ? window::kGreen : window::kRed, face);
        SetTextColor(context, ink);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    // The default handling would destroy the window; end() hides it, so the form can be shown
    // again.
    case WM_CLOSE:
        end();
        return 0;
    case WM_NCDESTROY:
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// A marked row's state in the error colour.
LRESULT TClientPlacesForm::drawRow(NMLVCUSTOMDRAW& draw) const
{
    // The list sends the later stages only when asked: the first answer requests a call per item,
    // the second a call per cell, and only there is the colour set.
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
        // Column 3 is the state, counting from 0. The row is checked against rows_, because
        // showRows replaces rows_ while the list still holds the old items.
        const bool marked = row < rows_.size() && rows_[row].marked && draw.iSubItem == 3;
        // The ordinary colour is set explicitly too, so the red of one cell does not carry over to
        // the next one drawn.
        draw.clrText =
            marked ? readableOn(window::kRed, GetSysColor(COLOR_WINDOW)) : GetSysColor(COLOR_WINDOWTEXT);
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void TClientPlacesForm::showHeading(const std::string& server, const std::string& client)
{
    SetWindowTextW(control(serverl), wideOf(server).c_str());
    SetWindowTextW(control(clientl), displayText(client).c_str());
}

void TClientPlacesForm::showRows(const std::vector<window::CheckRow>& rows)
{
    // Kept before the list is refilled, because drawRow looks up each item's mark here by its
    // position.
    rows_ = rows;
    HWND list = control(places);
    ListView_DeleteAllItems(list);
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const window::CheckRow& row = rows[at];
        const std::wstring cells[] = {wideOf(row.place), wideOf(row.holds), wideOf(row.used),
                                      wideOf(row.state)};
        // An item is inserted with its first cell only; the other three can be set once it exists.
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(at);
        item.pszText = const_cast<wchar_t*>(cells[0].c_str());
        ListView_InsertItem(list, &item);
        for (int column = 1; column < 4; ++column)
            ListView_SetItemText(list, static_cast<int>(at), column,
                                 const_cast<wchar_t*>(cells[column].c_str()));
    }
}

void TClientPlacesForm::showSummary(const std::string& text, bool allGood)
{
    // Stored before the text changes, since the repaint asks for the colour through
    // WM_CTLCOLORSTATIC and reads this flag. The invalidation below asks for that repaint even
    // when the text stays the same.
    allGood_ = allGood;
    SetWindowTextW(control(summary), wideOf(text).c_str());
    InvalidateRect(control(summary), nullptr, TRUE);
}

void TClientPlacesForm::enableFix(bool enabled)
{
    EnableWindow(control(fixbtn), enabled ? TRUE : FALSE);
}

window::MessageAnswer TClientPlacesForm::showMessage(const window::Message& message)
{
    return dialogs().showMessage(window_, message);
}

void TClientPlacesForm::showForInput()
{
    // An earlier showing leaves this true, which would end the new loop at once.
    ended_ = false;
    centreOnScreen(window_);
    // Fills the form while it is still hidden, so the player does not see it empty.
    logic_.FormShow();
    ShowWindow(window_, SW_SHOWNORMAL);
    SetFocus(control(closebtn));
}

void TClientPlacesForm::runModalLoop()
{
    // The namespace is spelled out because this method's own name hides the function. The loop
    // gets three callbacks: how to show the form, how to tell that it has ended, and how to end
    // it.
    win32::runModalLoop(
        owner_, window_, [this] { showForInput(); }, [this] { return ended_; }, [this] { end(); });
}

void TClientPlacesForm::end()
{
    ended_ = true;
    // The owner is enabled before the form is hidden; a disabled owner could not take the
    // activation, and another program's window might come to the front.
    if (owner_)
        EnableWindow(owner_, TRUE);
    ShowWindow(window_, SW_HIDE);
}

}  // namespace kovrel::win32
