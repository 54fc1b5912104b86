// The window logic's colours as Qt's, and a colour made readable on the
// background it is drawn on.
#pragma once

#include "window/colours.h"

#include <QColor>

#include <cstdint>

namespace kovrel::ui {

inline window::Rgb rgbOf(const QColor& colour)
{
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

inline QColor colourOf(window::Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// As designed on a light background, lightened enough to read on a dark one.
inline QColor readableOn(window::Rgb colour, const QColor& background)
{
    return colourOf(window::readableOn(colour, rgbOf(background)));
}

}  // namespace kovrel::ui
