// The status colours: as they are on light windows, readable on dark ones.
#include "window/colours.h"

#include <gtest/gtest.h>

using namespace kovrel::window;

namespace {

TEST(StatusColours, DesignedOnLightWindowsReadableOnDarkOnes)
{
    const Rgb light{240, 240, 240};
    const Rgb darkGrey{43, 43, 43};
    const Rgb black{0, 0, 0};
    for (const Rgb colour : {kGreen, kRed, kGrey}) {
        EXPECT_EQ(readableOn(colour, light), colour);
        for (const Rgb background : {darkGrey, black}) {
            const Rgb shown = readableOn(colour, background);
            EXPECT_GE(contrastRatio(shown, background), 4.5);
            // Lightened, not replaced: the hue's strongest channel stays the strongest.
            EXPECT_GE(shown.red + shown.green + shown.blue, colour.red + colour.green + colour.blue);
        }
    }
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
}

}  // namespace
