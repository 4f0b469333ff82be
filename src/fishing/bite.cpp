#include "fishing/bite.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "capture/game_frame.h"
#include "fishing/contract.h"
#include "fishing/frame_files.h"
#include "fishing/hearing.h"
#include "fishing/search.h"
#include "input/input.h"

namespace fishing {

bool IsSplashPixel(int red, int green, int blue, SplashMode mode) {
    if (mode == SplashMode::Bright)
        return red >= kBrightMinRed && green >= kBrightMinGreen && blue >= kBrightMinBlue;
    return red >= kDarkMin && green >= kDarkMin && blue >= kDarkMin;
}

WatchEnd WatchForBiteAndCatch(platform::WindowHandle hwnd,
                              BMP image,
                              bool autoloot,
                              const BobberIndicator& indicator,
                              int waitSeconds,
                              SplashMode mode,
                              SplashRule rule,
                              std::int64_t endAt,
                              Hearing* hearing,
                              BiteSenses* senses) {
    if (!IsPointerOnBobber(hwnd, image, indicator))
        return WatchEnd::NoBobber;
    std::remove(kMaskedFrameFile);
    // Where the last pass found the pointer, in window coordinates; they ride along in the click.
    int pointerX = 0, pointerY = 0;
    const std::int64_t start = platform::Clock();
    // What the first whole pass saw; a pass whose frame failed shows nothing and leaves it for the
    // next one. Only a masked frame that a pass of this watch wrote is searched: one that a failed
    // removal left from an earlier watch may hold that watch's splash.
    std::optional<SplashBaseline> baseline;
    bool splash = false, heard = false;
    std::int64_t seenAt = 0;
    while (!splash) {
        // A bite heard since the cast is taken at once, even one that came during the sweep.
        if (hearing && hearing->Listen()) {
            heard = splash = true;
            break;
        }
        // The timeout is looked at only here, so a watch may end up to one pass after it.
        const double elapsedSeconds = static_cast<double>(platform::Clock() - start) / 1000.0;
        if (!(elapsedSeconds < static_cast<double>(waitSeconds)) || platform::Clock() >= endAt)
            return WatchEnd::TimedOut;
        const platform::Point pointer = platform::GetPointerPosition();
        const platform::Rect window = platform::GetWindowRect(hwnd);
        pointerX = pointer.x - window.left;
        pointerY = pointer.y - window.top;
        const int left = pointerX - kSplashReach, top = pointerY - kSplashReach;
        BMP masked;
        if (!CaptureMaskedFrame(hwnd, BMP(), pointerX + kSplashReach, left, top, pointerY + kSplashReach) ||
            !ReadMaskedFrame(masked))
            continue;
        if (rule == SplashRule::NoPixels) {
            continue;
        } else if (rule == SplashRule::AnyPixel) {
            splash = HasSplashPixel(masked, mode);
        } else if (!baseline) {
            baseline.emplace(masked, left, top, mode);
        } else {
            splash = CountNewSplashPixels(masked, mode, *baseline, kMinNewSplashPixels) >= kMinNewSplashPixels;
        }
        seenAt = platform::Clock();  // what the frame just read showed
    }
    platform::Sleep(kCatchDelayMs);
    if (senses) {
        // By now the sound of a splash the pixels saw has been judged too.
        senses->seen = !heard;
        senses->heard = heard || (hearing && hearing->ConfirmSeen(seenAt));
    }
    const HeldBackInput before = HeldBackInputSoFar();
    if (autoloot) {
        RightClickMouseAndKey(pointerX, pointerY, 0, hwnd, kShiftKey);
    } else {
        RightClickMouse(pointerX, pointerY, hwnd);
    }
    return HeldBackInputSoFar() == before ? WatchEnd::Splash : WatchEnd::SplashClickHeldBack;
}

SplashBaseline::SplashBaseline(const BMP& masked, int left, int top, SplashMode mode)
    : left_(left - kBobReach), top_(top - kBobReach), covered_(static_cast<std::size_t>(kSide) * kSide, false) {
    const int firstColumn = std::max(0, left), firstRow = std::max(0, top);
    const int lastColumn = std::min({kWatchLastColumn, masked.TellWidth() - 1, left + 2 * kSplashReach});
    const int lastRow = std::min({kWatchLastRow, masked.TellHeight() - 1, top + 2 * kSplashReach});
    for (int i = firstColumn; i <= lastColumn; ++i) {
        for (int j = firstRow; j <= lastRow; ++j) {
            const RGBApixel p = masked.GetPixel(i, j);
            if (!IsSplashPixel(p.Red, p.Green, p.Blue, mode))
                continue;
            // Everything within kBobReach of it, which always lies inside the widened square.
            for (int dy = -kBobReach; dy <= kBobReach; ++dy) {
                const auto row = static_cast<std::size_t>(j + dy - top_) * kSide;
                for (int dx = -kBobReach; dx <= kBobReach; ++dx)
                    covered_[row + static_cast<std::size_t>(i + dx - left_)] = true;
            }
        }
    }
}

bool SplashBaseline::Covers(int x, int y) const {
    if (covered_.empty() || x < left_ || y < top_ || x >= left_ + kSide || y >= top_ + kSide)
        return false;
    return covered_[static_cast<std::size_t>(y - top_) * kSide + static_cast<std::size_t>(x - left_)];
}

int CountNewSplashPixels(const BMP& image, SplashMode mode, const SplashBaseline& baseline, int enough) {
    // Reads beyond a smaller image would only repeat its edge pixels, so the existing pixels of
    // the watched range decide the answer alone (and no out-of-range warnings are written).
    const int lastColumn = std::min(kWatchLastColumn, image.TellWidth() - 1);
    const int lastRow = std::min(kWatchLastRow, image.TellHeight() - 1);
    int count = 0;
    for (int i = 0; i <= lastColumn; ++i) {
        for (int j = 0; j <= lastRow; ++j) {
            const RGBApixel p = image.GetPixel(i, j);
            if (IsSplashPixel(p.Red, p.Green, p.Blue, mode) && !baseline.Covers(i, j) && ++count >= enough)
                return count;
        }
    }
    return count;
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
    return CountNewSplashPixels(image, mode, SplashBaseline(), 1) >= 1;
}

bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMP image, int right, int left, int top, int bottom) {
    if (!CaptureAndReadFrame(hwnd, image))
        return false;
    MaskOutsideSquare(image, right, left, top, bottom);
    return WriteWholeFrame(image, kMaskedFrameFile);
}

bool ReadMaskedFrame(BMP& image) {
    // White is what a failed or short read leaves where data is missing: such a frame shows no
    // splash, whatever its pixels.
    return ReadWholeFrame(image, kMaskedFrameFile);
}

bool MaskedFrameHasSplash(SplashMode mode) {
    BMP image;
    return ReadMaskedFrame(image) && HasSplashPixel(image, mode);
}

}  // namespace fishing
