// Picking the bobber pixel from the last frame itself: the frame shown at one screen pixel per
// frame pixel, and the pixel under a point of that view, with its exact colour.
#pragma once

#include <cstdint>
#include <optional>

#include "bmp/bmp.h"
#include "platform/platform.h"

namespace capture {

// One pixel of a frame: its place (window coordinates, the frame's column and row) and its colour
// as the colour picker keeps it (0x00BBGGRR).
struct FramePixel {
    platform::Point position;
    std::uint32_t color = 0;
    friend bool operator==(const FramePixel&, const FramePixel&) = default;
};

// The last frame ("gameImage.bmp"), read whole; nothing when there is none or it does not read whole.
std::optional<BMP> ReadLastFrame();

// The frame pixel that a view showing `frame` at one screen pixel per frame pixel, its pixel (0, 0)
// at the view's top-left corner and scrolled by `scroll`, shows at view point `view`; nothing
// outside the frame.
std::optional<FramePixel> PixelAt(const BMP& frame, platform::Point view, platform::Point scroll);

// 0x00BBGGRR of a pixel.
std::uint32_t ColorOf(const RGBApixel& pixel);

}  // namespace capture
