// What tells the search that the pointer rests on the bobber: the game shows the bobber colour at
// one fixed pixel of its window (the indicator) only then.
#pragma once

#include "platform/platform.h"

namespace fishing {

// The colour the user picked from the game (0 to 255 each; all 0: not picked yet).
struct BobberColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const BobberColor&, const BobberColor&) = default;
};

// The bobber colour and the frame pixel that shows it, in window coordinates (from the outer
// rectangle's top-left corner).
struct BobberIndicator {
    BobberColor color;
    platform::Point position;
};

}  // namespace fishing
