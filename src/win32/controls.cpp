/*
 * Builds and measures the Win32 controls the program's windows consist of. Scale reads the
 * screen's dots per inch once, and places and font heights given for 96 dots per inch go through
 * it before they reach the system. makeControls walks a window's table, creates each row through
 * createControl, and sizes the labels without a width through setLabelText and textExtent, which
 * needs the label's font to be set already. The remaining functions register window classes,
 * attach tooltips, and size and centre whole windows.
 */
#include "controls.h"

#include <commctrl.h>

namespace kovrel::win32 {

Scale::Scale()
{
    if (HDC screen = GetDC(nullptr)) {
        dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    // Without a usable screen value the scale stays at 1 to 1; a dpi_ of 0 would turn every place
    // and size into 0.
    if (dpi_ <= 0)
        dpi_ = 96;
}

RECT Scale::rect(int x, int y, int width, int height) const
{
    // The corners are scaled, not the width and height, so controls that share an edge in the
    // table still share it after rounding. At 120 dots per inch, x 262 and width 75 give 328 and
    // 421, which is 93 wide, where 75 scaled alone would give 94.
    return {(*this)(x), (*this)(y), (*this)(x + width), (*this)(y + height)};
}

Font::Font(const wchar_t* face, int characterHeight, BYTE charSet, bool bold, const Scale& scale)
{
    LOGFONTW description{};
    // A negative height asks for the character height; a positive one would mean the whole cell,
    // leading included, and give smaller letters. At 120 dots per inch 11 becomes -14.
    description.lfHeight = -scale(characterHeight);
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = charSet;
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    // Cuts a face name that is too long and still ends it with a null, so the fixed array cannot
    // overflow.
    lstrcpynW(description.lfFaceName, face, LF_FACESIZE);
    font_ = CreateFontIndirectW(&description);
}

Font::~Font()
{
    if (font_)
        DeleteObject(font_);
}

HWND createControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                   ControlPlace place, int id, HFONT font, const Scale& scale, DWORD exStyle)
{
    const RECT area = scale.rect(place.x, place.y, place.width, place.height);
    HWND control =
        CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD | WS_VISIBLE, area.left, area.top,
                        area.right - area.left, area.bottom - area.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    // A control made without WM_SETFONT draws in the system font. FALSE leaves out the redraw.
    if (control && font)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// A row's parent must stand before it in the table: the search covers only the controls made so
// far, and a parent that is not found leaves the control directly in the window. The result has
// one entry per row, null where creation failed, so indexes match the table's.
std::vector<HWND> makeControls(HWND window, std::span<const ControlDescription> table, HFONT font, HFONT bold,
                               const Scale& scale)
{
    std::vector<HWND> made;
    made.reserve(table.size());
    for (const ControlDescription& row : table) {
        HWND parent = window;
        for (std::size_t before = 0; row.parent && before < made.size(); ++before) {
            if (table[before].id == row.parent)
                parent = made[before];
        }
        HWND control = createControl(parent, row.className, row.caption, row.style, row.place, row.id,
                                     row.bold ? bold : font, scale, row.exStyle);
        // Comes after createControl has set the font, because the text is measured in the font the
        // label reports.
        if (row.place.width == 0)
            setLabelText(control, row.caption, true);
        made.push_back(control);
    }
    return made;
}

const ControlDescription* describedControl(std::span<const ControlDescription> table, std::string_view name)
{
    for (const ControlDescription& row : table) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

SIZE textExtent(HWND control, const std::wstring& text)
{
    SIZE size{0, 0};
    HDC context = GetDC(control);
    if (!context)
        return size;
    // A fresh device context holds the system font, so the label's own must be selected or the
    // size would be wrong.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(context, font) : nullptr;
    RECT bounds{0, 0, 0, 0};
    // The label's own rules: "&" marks a mnemonic unless the label says otherwise.
    const bool prefixes = (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) == 0;
    // DT_CALCRECT draws nothing; it only widens bounds to the text.
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | (prefixes ? 0 : DT_NOPREFIX));
    size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    // The label's font must be out of the context before the context is released.
    if (previous)
        SelectObject(context, previous);
    ReleaseDC(control, context);
    return size;
}

void setLabelText(HWND label, const std::wstring& text, bool autoSize)
{
    SetWindowTextW(label, text.c_str());
    if (autoSize) {
        // The parent draws again where a longer text was.
        RECT before{};
        // Taken before the resize, since the old area is what must be repainted. Two points passed
        // together are converted as one rectangle, from screen to parent coordinates.
        GetWindowRect(label, &before);
        MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&before), 2);
        const SIZE size = textExtent(label, text);
        SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(GetParent(label), &before, TRUE);
    }
}

std::wstring windowText(HWND window)
{
    // One more than the length, as GetWindowTextW writes a closing null; the second resize cuts
    // the text to the characters really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, bool withIcon)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // A class already registered is left as it is, so each window may call this before it is
    // created.
    if (GetClassInfoExW(instance, name, &windowClass))
        return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    if (withIcon) {
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        windowClass.hIconSm =
            static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    // The system takes a colour index plus one here in place of a real brush, and such a brush
    // needs no deleting.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

Tooltips::Tooltips(HWND owner, const Scale& scale)
{
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), nullptr);
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scale(400));
}

Tooltips::~Tooltips()
{
    // The system destroys an owned window together with its owner, so the tooltip may already be
    // gone.
    if (tooltip_ && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
}

// A tool is identified by the parent and the control's handle. The old entry is removed first, so
// a second call replaces the text instead of adding another tool.
void Tooltips::set(HWND control, const std::wstring& tip)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (tip.empty())
        return;
    std::wstring text = tip;
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

SIZE windowSizeFor(DWORD style, DWORD exStyle, int clientWidth, int clientHeight)
{
    RECT area{0, 0, clientWidth, clientHeight};
    // The rectangle grows outwards from 0, 0, so left and top usually turn negative and the size
    // must be taken as a difference. FALSE means no menu bar.
    AdjustWindowRectEx(&area, style, FALSE, exStyle);
    return {area.right - area.left, area.bottom - area.top};
}

void centreOnScreen(HWND window)
{
    RECT outer{};
    GetWindowRect(window, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Half the free space goes on each side: a window 400 wide on a work area from 0 to 1920
    // starts at 760. Adding work.left and work.top keeps it on its own monitor.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace kovrel::win32
