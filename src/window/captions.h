// The caption table: the English captions that replace the Czech ones of the
// window descriptions before the windows are first shown. Every front end
// applies the same table to its own controls.
#pragma once

#include <span>

namespace kovrel::window {

struct Caption {
    const char* control;  // the control's name; empty for the window itself
    const char* text;
};

std::span<const Caption> mainWindowCaptions();
// The options menu's items by position, its drawn header first.
std::span<const char* const> optionsMenuCaptions();
std::span<const Caption> serverDialogCaptions();

}  // namespace kovrel::window
