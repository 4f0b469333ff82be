/*
 * Reads the saved frame back from disk and maps a point of a scrolled view to the frame pixel
 * shown there, with its colour.
 */
#include "capture/frame_pick.h"

#include "capture/game_frame.h"

namespace capture {

std::optional<BMP> ReadLastFrame() {
    BMP frame;
    if (!frame.ReadFromFile(kFrameFile) || !BMPlastReadWasWhole())
        return std::nullopt;
    return frame;
}

std::uint32_t ColorOf(const RGBApixel& pixel) {
    return static_cast<std::uint32_t>(pixel.Red) | static_cast<std::uint32_t>(pixel.Green) << 8 |
           static_cast<std::uint32_t>(pixel.Blue) << 16;
}

std::optional<FramePixel> PixelAt(const BMP& frame, platform::Point view, platform::Point scroll) {
    const int x = view.x + scroll.x;
    const int y = view.y + scroll.y;
    // A view.x of -5 with scroll.x 20 gives column 15, in the frame but left of the view, hence
    // both checks.
    if (view.x < 0 || view.y < 0 || x < 0 || y < 0 || x >= frame.TellWidth() || y >= frame.TellHeight())
        return std::nullopt;
    return FramePixel{{x, y}, ColorOf(frame.GetPixel(x, y))};
}

}  // namespace capture
