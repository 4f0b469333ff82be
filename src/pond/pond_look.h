// What the model and its pictures share: the pointer test and the rhythm of the splash and the
// bob, so both agree on when a frame changes.
#pragma once

#include <cstdint>

#include "pond/pond.h"

namespace pond {

inline bool Contains(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The sky ends at the shore, which ends at the water.
inline constexpr int kSkyBottom = 100;
inline constexpr int kShoreBottom = 112;

inline constexpr int kSplashPhaseMs = 80;

// The bob: offsets in rows, a step every motion phase; pale water's glints change as often.
inline constexpr int kMotionPhaseMs = 250;
inline constexpr int kBobOffsets[] = {0, 1, 2, 1};
inline constexpr int kGameLikeSplashMs = 1500;

}  // namespace pond
