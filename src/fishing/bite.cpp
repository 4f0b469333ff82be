#include "fishing/bite.h"

#include <algorithm>
#include <cstdio>

#include "capture/game_frame.h"
#include "fishing/contract.h"
#include "fishing/frame_files.h"
#include "fishing/search.h"
#include "input/input.h"

namespace fishing {

bool IsSplashPixel(int red, int green, int blue, SplashMode mode) {
    if (mode == SplashMode::Bright)
        return red >= kBrightMinRed && green >= kBrightMinGreen && blue >= kBrightMinBlue;
    return red >= kDarkMin && green >= kDarkMin && blue >= kDarkMin;
}

void WatchForBiteAndCatch(platform::WindowHandle hwnd,
                          BMP image,
                          bool autoloot,
                          const BobberIndicator& indicator,
                          int waitSeconds,
                          SplashMode mode) {
    if (!IsPointerOnBobber(hwnd, image, indicator))
        return;
    std::remove(kMaskedFrameFile);
    // Where the last pass found the pointer, in window coordinates; they ride along in the click.
    int pointerX = 0, pointerY = 0;
    const std::int64_t start = platform::Clock();
    // Only a masked frame that a pass of this watch wrote is searched: one that a failed removal
    // left from an earlier watch may hold that watch's splash.
    bool splash = false;
    while (!splash) {
        // The timeout is looked at only here, so a watch may end up to one pass after it.
        const double elapsedSeconds = static_cast<double>(platform::Clock() - start) / 1000.0;
        if (!(elapsedSeconds < static_cast<double>(waitSeconds)))
            return;
        const platform::Point pointer = platform::GetPointerPosition();
        const platform::Rect window = platform::GetWindowRect(hwnd);
        pointerX = pointer.x - window.left;
        pointerY = pointer.y - window.top;
        splash = CaptureMaskedFrame(hwnd, BMP(), pointerX + kSplashReach, pointerX - kSplashReach,
                                    pointerY - kSplashReach, pointerY + kSplashReach) &&
                 MaskedFrameHasSplash(mode);
    }
    platform::Sleep(kCatchDelayMs);
    if (autoloot) {
        RightClickMouseAndKey(pointerX, pointerY, 0, hwnd, kShiftKey);
    } else {
        RightClickMouse(pointerX, pointerY, hwnd);
    }
}

void MaskOutsideSquare(BMP& image, int right, int left, int top, int bottom) {
    // Only pixels that exist are blackened; a full 1024 x 768 frame has them all. Columns are the
    // image's storage order, so the walk goes column by column.
    const int lastColumn = std::min(kWatchLastColumn, image.TellWidth() - 1);
    const int lastRow = std::min(kWatchLastRow, image.TellHeight() - 1);
    const RGBApixel black{0, 0, 0, 0};
    for (int i = 0; i <= lastColumn; ++i) {
        const bool columnInside = i >= left && i <= right;
        for (int j = 0; j <= lastRow; ++j) {
            if (!columnInside || j < top || j > bottom)
                image.SetPixel(i, j, black);
        }
    }
}

bool HasSplashPixel(const BMP& image, SplashMode mode) {
    // Reads beyond a smaller image would only repeat its edge pixels, so the existing pixels of
    // the watched range decide the answer alone (and no out-of-range warnings are written).
    const int lastColumn = std::min(kWatchLastColumn, image.TellWidth() - 1);
    const int lastRow = std::min(kWatchLastRow, image.TellHeight() - 1);
    for (int i = 0; i <= lastColumn; ++i) {
        for (int j = 0; j <= lastRow; ++j) {
            const RGBApixel p = image.GetPixel(i, j);
            if (IsSplashPixel(p.Red, p.Green, p.Blue, mode))
                return true;
        }
    }
    return false;
}

bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMP image, int right, int left, int top, int bottom) {
    if (!CaptureAndReadFrame(hwnd, image))
        return false;
    MaskOutsideSquare(image, right, left, top, bottom);
    return WriteWholeFrame(image, kMaskedFrameFile);
}

bool MaskedFrameHasSplash(SplashMode mode) {
    // White is what a failed or short read leaves where data is missing: such a frame shows no
    // splash, whatever its pixels.
    BMP image;
    if (!ReadWholeFrame(image, kMaskedFrameFile))
        return false;
    return HasSplashPixel(image, mode);
}

}  // namespace fishing
