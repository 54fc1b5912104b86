#include "picture_buttons.h"

#include <commctrl.h>

namespace kovrel::win32 {

namespace {

constexpr UINT_PTR kSubclass = 1;
constexpr wchar_t kHot[] = L"hot";  // the property of a button the pointer is over

}  // namespace

PictureButtons::PictureButtons(HWND plus, HWND toggle, const Scale& scale, std::function<bool()> latched,
                               std::function<void(HWND)> giveFocusBack)
    : plus_(plus), toggle_(toggle), scale_(scale), latched_(std::move(latched)),
      giveFocusBack_(std::move(giveFocusBack))
{
    for (HWND button : {plus_, toggle_})
        SetWindowSubclass(button, buttonProcedure, kSubclass, reinterpret_cast<DWORD_PTR>(this));
}

PictureButtons::~PictureButtons()
{
    for (HWND button : {plus_, toggle_}) {
        if (IsWindow(button))
            RemoveWindowSubclass(button, buttonProcedure, kSubclass);
    }
}

LRESULT CALLBACK PictureButtons::buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR, DWORD_PTR self)
{
    return reinterpret_cast<PictureButtons*>(self)->handle(button, message, wParam, lParam);
}

LRESULT PictureButtons::handle(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        focusBeforeClick_ = GetFocus();
        break;
    case WM_LBUTTONUP: {
        // The click may close the window: nothing of this object is used after it
        // but what was read before.
        HWND before = focusBeforeClick_;
        focusBeforeClick_ = nullptr;
        const LRESULT result = DefSubclassProc(button, message, wParam, lParam);
        if (IsWindow(button) && GetFocus() == button && before && IsWindow(before))
            giveFocusBack_(before);
        return result;
    }
    case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
        TrackMouseEvent(&track);
        if (!GetPropW(button, kHot)) {
            SetPropW(button, kHot, reinterpret_cast<HANDLE>(1));
            InvalidateRect(button, nullptr, FALSE);
        }
        break;
    }
    case WM_MOUSELEAVE:
        RemovePropW(button, kHot);
        InvalidateRect(button, nullptr, FALSE);
        break;
    case WM_NCDESTROY:
        RemovePropW(button, kHot);
        RemoveWindowSubclass(button, buttonProcedure, kSubclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

void PictureButtons::draw(const DRAWITEMSTRUCT& item) const
{
    const RECT area = item.rcItem;
    HDC context = item.hDC;
    FillRect(context, &area, GetSysColorBrush(COLOR_BTNFACE));
    const bool down = (item.itemState & ODS_SELECTED) || (item.hwndItem == toggle_ && latched_ && latched_());
    const bool hot = GetPropW(item.hwndItem, kHot) != nullptr;
    RECT edge = area;
    // Flat: an edge only while pointed at or pressed.
    if (down)
        DrawEdge(context, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (hot)
        DrawEdge(context, &edge, BDR_RAISEDINNER, BF_RECT);
    // The pictures in the window's text colour, so that a dark scheme does not hide them.
    const COLORREF ink = GetSysColor(item.itemState & ODS_DISABLED ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    HBRUSH brush = CreateSolidBrush(ink);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int shift = down ? 1 : 0;
    if (item.hwndItem == plus_) {
        const int side = scale_(10);
        const int left = area.left + (width - side) / 2 + shift;
        const int top = area.top + (height - side) / 2 + shift;
        const int bar = scale_(2);
        const RECT vertical{left + (side - bar) / 2, top, left + (side - bar) / 2 + bar, top + side};
        const RECT horizontal{left, top + (side - bar) / 2, left + side, top + (side - bar) / 2 + bar};
        FillRect(context, &vertical, brush);
        FillRect(context, &horizontal, brush);
    } else {
        // A downward triangle, 15 by 9, its bottom 5 pixels above the button's.
        const int triangleWidth = scale_(15);
        const int triangleHeight = scale_(9);
        const int left = area.left + (width - triangleWidth) / 2 + shift;
        const int top = area.bottom - scale_(5) - triangleHeight + shift;
        const POINT corners[] = {
            {left, top}, {left + triangleWidth, top}, {left + triangleWidth / 2, top + triangleHeight}};
        HGDIOBJ oldBrush = SelectObject(context, brush);
        HGDIOBJ oldPen = SelectObject(context, GetStockObject(NULL_PEN));
        Polygon(context, corners, 3);
        SelectObject(context, oldPen);
        SelectObject(context, oldBrush);
    }
    DeleteObject(brush);
    if (item.itemState & ODS_FOCUS) {
        RECT focus = area;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(context, &focus);
    }
}

}  // namespace kovrel::win32
