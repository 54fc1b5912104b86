// Making the windows' controls: places and sizes in pixels at 96 dots per inch,
// scaled to the system's, and the fonts the windows are drawn in.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovrel::win32 {

// The system's dots per inch over 96: pixel places and sizes are scaled by it.
class Scale {
public:
    Scale();
    int operator()(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    RECT rect(int x, int y, int width, int height) const;

private:
    int dpi_ = 96;
};

// A font, deleted with its owner.
class Font {
public:
    Font() = default;
    // A character height in pixels at 96 dots per inch (the cell minus its internal leading).
    Font(const wchar_t* face, int characterHeight, BYTE charSet, bool bold, const Scale& scale);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT handle() const { return font_; }

private:
    HFONT font_ = nullptr;
};

struct ControlPlace {
    int x, y, width, height;
};

// A child control at its place inside its parent, in the given font.
HWND createControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                   ControlPlace place, int id, HFONT font, const Scale& scale, DWORD exStyle = 0);

// A row of a window's table of controls: what the window description says of one control.
struct ControlDescription {
    int id;
    const char* name;  // as the window description names it
    int parent;        // 0 for the window itself, else the control that holds it
    const wchar_t* className;
    const wchar_t* caption;  // as the window description has it
    DWORD style;
    ControlPlace place;  // a width of 0: a label as large as its text
    bool bold = false;
    DWORD exStyle = 0;
};

// Makes the window's controls in the table's order, which is also their focus
// order, and gives their handles in that order.
std::vector<HWND> makeControls(HWND window, std::span<const ControlDescription> table, HFONT font, HFONT bold,
                               const Scale& scale);

// The row of the named control; nullptr when the table has none.
const ControlDescription* describedControl(std::span<const ControlDescription> table, std::string_view name);

// The size of a label's text in its font: for labels that take their text's size.
SIZE textExtent(HWND control, const std::wstring& text);

// Sets a label's text and, for a label that takes its text's size, its size.
void setLabelText(HWND label, const std::wstring& text, bool autoSize);

std::wstring windowText(HWND window);

// Registers a window class of the program once: the button-face background,
// the arrow cursor, and the program's icon when it has one.
void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, bool withIcon);

// The window procedure of a class whose windows each belong to one object:
// the object comes with WM_NCCREATE and handles every message from then on.
template <typename Owner>
LRESULT CALLBACK ownedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        owner->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    if (!owner || !owner->window_)
        return DefWindowProcW(window, message, wParam, lParam);
    return owner->handleMessage(message, wParam, lParam);
}

// The tooltips of a window's controls: one tooltip window shows them all.
class Tooltips {
public:
    Tooltips(HWND owner, const Scale& scale);
    ~Tooltips();
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;
    // The control's tooltip; an empty text removes it.
    void set(HWND control, const std::wstring& tip);

private:
    HWND tooltip_ = nullptr;
};

// The window's outer size for a client area of this size with its styles.
SIZE windowSizeFor(DWORD style, DWORD exStyle, int clientWidth, int clientHeight);

// The window centred on the work area of the screen it is on.
void centreOnScreen(HWND window);

}  // namespace kovrel::win32
