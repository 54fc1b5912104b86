// Colours that stay readable: the designed ones on a light window, and ones
// with enough contrast on a dark one.
#pragma once

#include "view.h"

namespace kovrel::window {

// The status colours: grey while nothing is known, green for a server that
// answers (a place that points at it), red for one that does not.
inline constexpr Rgb kGrey{128, 128, 128};
inline constexpr Rgb kGreen{0, 128, 0};
inline constexpr Rgb kRed{255, 0, 0};

// The relative luminance of a colour (0 black to 1 white), as contrast ratios
// are measured for legibility.
double luminance(Rgb colour);
double contrastRatio(Rgb a, Rgb b);

// A window whose background is darker than mid grey.
bool isDark(Rgb background);

// The colour itself on a light background; on a dark one, the colour lightened
// just enough for a contrast of at least 4.5:1 (the legibility minimum for text).
Rgb readableOn(Rgb colour, Rgb background);

}  // namespace kovrel::window
