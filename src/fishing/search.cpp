#include "fishing/search.h"

#include "capture/screenshot.h"
#include "fishing/contract.h"
#include "input/input.h"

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

bool correctFish(platform::WindowHandle hwnd, BMP image, int R, int G, int B, int X, int Y) {
    screenshot(hwnd);
    image.ReadFromFile(capture::kFrameFile);
    const RGBApixel pixel = image.GetPixel(X, Y);
    return pixel.Red == R && pixel.Green == G && pixel.Blue == B;
}

void teleportMouse(int x,
                   int y,
                   int rmouse,
                   platform::WindowHandle hwnd,
                   BMP image,
                   int R,
                   int G,
                   int B,
                   int X,
                   int Y) {
    FocusGameWindow(hwnd);
    platform::Sleep(static_cast<std::uint32_t>(200 + platform::Rand() % 250));
    const platform::Point target = JitteredScreenPoint(hwnd, x, y);
    // The test looks at where the pointer stands now: the last step of the row before.
    if (!correctFish(hwnd, image, R, G, B, X, Y))
        platform::SetPointerPosition(target.x, target.y);
    FocusGameWindow(hwnd);
    PerformClickMode(rmouse, target.x, target.y, hwnd);
}

void newMouseMove(int endX,
                  int endY,
                  int stepCount,
                  int stepDelay,
                  platform::WindowHandle hwnd,
                  BMP image,
                  int R,
                  int G,
                  int B,
                  int X,
                  int Y) {
    const platform::Point end = JitteredScreenPoint(hwnd, endX, endY);
    const int endScreenX = end.x;
    const int endScreenY = end.y;
    const platform::Point start = platform::GetPointerPosition();
    // Every step lies on the line from where the glide began, whatever moved the pointer since.
    for (int i = 1; i < stepCount; ++i) {
        if (correctFish(hwnd, image, R, G, B, X, Y))
            return;
        const std::int64_t dx = static_cast<std::int64_t>(endScreenX - start.x) * i / stepCount;
        const std::int64_t dy = static_cast<std::int64_t>(endScreenY - start.y) * i / stepCount;
        platform::SetPointerPosition(start.x + static_cast<int>(dx), start.y + static_cast<int>(dy));
        platform::Sleep(static_cast<std::uint32_t>(stepDelay));
    }
}

void scanForFish(platform::WindowHandle hwnd, BMP image, int R, int G, int B, int X, int Y) {
    for (int row = 0; row < kScanRowCount; ++row) {
        const int y = kScanTop + row * kScanRowSpacing;
        // The fourth row glides one pixel upward: 183 toward 182.
        const int glideEndY = row == 3 ? y - 1 : y;
        teleportMouse(kScanLeft, y, kClickNone, hwnd, image, R, G, B, X, Y);
        newMouseMove(kScanRight, glideEndY, kGlideSteps, kGlideStepDelayMs, hwnd, image, R, G, B, X, Y);
    }
}

}  // namespace fishing
