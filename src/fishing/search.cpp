#include "fishing/search.h"

#include "capture/game_frame.h"
#include "fishing/contract.h"
#include "fishing/frame_files.h"

namespace fishing {
namespace {

// 0 to 2 pixels added to every target, so no two sweeps trace the same line.
int Jitter() {
    return platform::Rand() % 3;
}

// The screen point of window coordinate (x, y), read from the window's rectangle now, plus 0 to 2
// pixels on each axis (x drawn first).
platform::Point JitteredScreenPoint(platform::WindowHandle hwnd, int x, int y) {
    const platform::Rect window = platform::GetWindowRect(hwnd);
    const int screenX = window.left + x + Jitter();
    const int screenY = window.top + y + Jitter();
    return {screenX, screenY};
}

}  // namespace

bool IsPointerOnBobber(platform::WindowHandle hwnd, BMP image, const BobberIndicator& indicator) {
    // A frame that was not written, or not read back whole, shows nothing: never the last one's
    // pixels, never the white a failed read leaves.
    // Only the indicator's row is read back: one pixel decides.
    int firstRow = 0;
    const int y = indicator.position.y;
    if (!CaptureAndReadFrameRows(hwnd, image, y, y, firstRow))
        return false;
    const RGBApixel pixel = image.GetPixel(indicator.position.x, y - firstRow);
    const BobberColor& bobber = indicator.color;
    return pixel.Red == bobber.red && pixel.Green == bobber.green && pixel.Blue == bobber.blue;
}

bool JumpPointerUnlessOnBobber(int windowX,
                               int windowY,
                               ClickMode click,
                               platform::WindowHandle hwnd,
                               BMP image,
                               const BobberIndicator& indicator) {
    FocusGameWindow(hwnd);
    platform::Sleep(static_cast<std::uint32_t>(200 + platform::Rand() % 250));
    const platform::Point target = JitteredScreenPoint(hwnd, windowX, windowY);
    // The test looks at where the pointer stands now: the last step of the row before.
    if (!IsPointerOnBobber(hwnd, image, indicator) && !MovePointerForGame(target.x, target.y, hwnd))
        return false;
    FocusGameWindow(hwnd);
    PerformClickMode(click, target.x, target.y, hwnd);
    return true;
}

bool GlidePointerUntilOnBobber(int endX,
                               int endY,
                               int stepCount,
                               int stepDelayMs,
                               platform::WindowHandle hwnd,
                               BMP image,
                               const BobberIndicator& indicator) {
    const platform::Point end = JitteredScreenPoint(hwnd, endX, endY);
    const platform::Point start = platform::GetPointerPosition();
    // Every step lies on the line from where the glide began, whatever moved the pointer since.
    for (int i = 1; i < stepCount; ++i) {
        if (IsPointerOnBobber(hwnd, image, indicator))
            return true;
        const std::int64_t dx = static_cast<std::int64_t>(end.x - start.x) * i / stepCount;
        const std::int64_t dy = static_cast<std::int64_t>(end.y - start.y) * i / stepCount;
        if (!MovePointerForGame(start.x + static_cast<int>(dx), start.y + static_cast<int>(dy), hwnd))
            return false;
        platform::Sleep(static_cast<std::uint32_t>(stepDelayMs));
    }
    return true;
}

void SearchForBobber(platform::WindowHandle hwnd,
                     BMP image,
                     const BobberIndicator& indicator,
                     const std::function<void()>& meanwhile) {
    for (int row = 0; row < kScanRowCount; ++row) {
        if (meanwhile)
            meanwhile();
        const int y = kScanTop + row * kScanRowSpacing;
        // The fourth row glides one pixel upward: 183 toward 182.
        const int glideEndY = row == 3 ? y - 1 : y;
        if (!JumpPointerUnlessOnBobber(kScanLeft, y, ClickMode::None, hwnd, image, indicator) ||
            !GlidePointerUntilOnBobber(kScanRight, glideEndY, kGlideSteps, kGlideStepDelayMs, hwnd, image, indicator)) {
            return;
        }
    }
}

}  // namespace fishing
