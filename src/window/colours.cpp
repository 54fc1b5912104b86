/*
 * Measures how bright colours are and, on dark backgrounds, blends a colour towards white until
 * its contrast suffices.
 */
#include "colours.h"

#include <cmath>

namespace kovrel::window {

namespace {

double channel(std::uint8_t value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t towardWhite(std::uint8_t value, double share)
{
    // 100 at share 0.5 gives 177.5, rounded to 178.
    return static_cast<std::uint8_t>(std::lround(value + (255 - value) * share));
}

}  // namespace

double luminance(Rgb colour)
{
    return 0.2126 * channel(colour.red) + 0.7152 * channel(colour.green) + 0.0722 * channel(colour.blue);
}

double contrastRatio(Rgb a, Rgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black; argument order does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDark(Rgb background)
{
    // Below 0.18, white's contrast exceeds 1.05 / 0.23, about 4.56, so readableOn succeeds by its
    // last step.
    return luminance(background) < 0.18;  // mid grey's luminance is about 0.2
}

Rgb readableOn(Rgb colour, Rgb background)
{
    if (!isDark(background))
        return colour;
    // Pure blue on black starts near 2.4 and first passes at step 8, as (102, 102, 255).
    for (int step = 0; step <= 20; ++step) {
        const double share = step / 20.0;
        const Rgb lighter{towardWhite(colour.red, share), towardWhite(colour.green, share),
                          towardWhite(colour.blue, share)};
        if (contrastRatio(lighter, background) >= 4.5)
            return lighter;
    }
    return {255, 255, 255};
}

}  // namespace kovrel::window
