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
    const platform::Rect window = platform::GetWindowRect(hwnd);
    const int targetX = window.left + x + Jitter();
    const int targetY = window.top + y + Jitter();
    // The test looks at where the pointer stands now: the last step of the row before.
    if (!correctFish(hwnd, image, R, G, B, X, Y))
        platform::SetPointerPosition(targetX, targetY);
    FocusGameWindow(hwnd);
    PerformClickMode(rmouse, targetX, targetY, hwnd);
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
    const platform::Rect window = platform::GetWindowRect(hwnd);
    const int endScreenX = window.left + endX + Jitter();
    const int endScreenY = window.top + endY + Jitter();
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
