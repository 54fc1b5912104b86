// The picture buttons of the main window's group box: the options button (a
// plus) and the details toggle (a triangle). They are flat, with an edge only
// while pointed at or pressed, drawn in the window's text colour, and take no
// focus: it goes back where it was after a click. Their texts are never drawn,
// only read by screen readers.
#pragma once

#include "controls.h"

#include <windows.h>

#include <functional>

namespace kovrel::win32 {

class PictureButtons {
public:
    // The toggle shows as pressed while `latched` says so; `giveFocusBack`
    // returns the focus to the control that had it before a click.
    PictureButtons(HWND plus, HWND toggle, const Scale& scale, std::function<bool()> latched,
                   std::function<void(HWND)> giveFocusBack);
    ~PictureButtons();
    PictureButtons(const PictureButtons&) = delete;
    PictureButtons& operator=(const PictureButtons&) = delete;

    // For the parent's WM_DRAWITEM of either button.
    void draw(const DRAWITEMSTRUCT& item) const;
    // Whether the control is one of them.
    bool holds(HWND control) const { return control == plus_ || control == toggle_; }

private:
    static LRESULT CALLBACK buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR id, DWORD_PTR self);
    LRESULT handle(HWND button, UINT message, WPARAM wParam, LPARAM lParam);

    HWND plus_;
    HWND toggle_;
    const Scale& scale_;
    std::function<bool()> latched_;
    std::function<void(HWND)> giveFocusBack_;
    HWND focusBeforeClick_ = nullptr;
};

}  // namespace kovrel::win32
