// The window logic's colours as the system's, and a colour made readable on
// the background it is drawn on.
#pragma once

#include "window/colours.h"

#include <windows.h>

namespace kovrel::win32 {

inline COLORREF colourOf(window::Rgb rgb)
{
    return RGB(rgb.red, rgb.green, rgb.blue);
}

inline window::Rgb rgbOf(COLORREF colour)
{
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

inline COLORREF readableOn(window::Rgb colour, COLORREF background)
{
    return colourOf(window::readableOn(colour, rgbOf(background)));
}

}  // namespace kovrel::win32
