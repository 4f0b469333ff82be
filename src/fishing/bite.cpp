#include "fishing/bite.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "bmp/bmp_rows.h"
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
                          const WatchHooks& hooks,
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
    WatchedSquare masked;  // kept from pass to pass, as its storage is
    std::vector<platform::Rect> told;  // the places of the program's own windows one pass was told
    std::optional<platform::Rect> shownSquare;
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
        const platform::Rect square{pointerX - kSplashReach, pointerY - kSplashReach, pointerX + kSplashReach + 1,
                                    pointerY + kSplashReach + 1};
        if (hooks.squareMoved && !(shownSquare && *shownSquare == square)) {
            shownSquare = square;
            hooks.squareMoved(square);
        }
        if (!LookAtSquare(hwnd, pointerX, pointerY, masked))
            continue;
        // Asked after the frame was taken: every place the program's windows had in it is known.
        // Each place is kept once, however often it is told.
        if (hooks.ownPlaces) {
            told.clear();
            hooks.ownPlaces(told);
            for (const platform::Rect& place : told) {
                if (std::find(masked.leftOut.begin(), masked.leftOut.end(), place) == masked.leftOut.end())
                    masked.leftOut.push_back(place);
            }
        }
        if (rule == SplashRule::NoPixels) {
            continue;
        } else if (rule == SplashRule::AnyPixel) {
            splash = HasSplashPixel(masked, mode);
        } else if (!baseline) {
            baseline.emplace(masked, mode);
        } else {
            splash = CountNewSplashPixels(masked, mode, *baseline, kMinNewSplashPixels) >= kMinNewSplashPixels;
        }
        seenAt = platform::Clock();  // what the frame just read showed
    }
    if (hooks.bitten)
        hooks.bitten();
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

namespace {

bool LeftOut(const WatchedSquare& square, int x, int y) {
    return std::any_of(square.leftOut.begin(), square.leftOut.end(), [&](const platform::Rect& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    });
}

// Calls found(i, j) for every splash pixel of `mode` in the square outside its left-out places,
// column by column, until it returns false. Only the square can hold one: the mask blackened the
// rest of the frame. Reads beyond the frame or the rows held would only repeat edge pixels, so the
// pixels that exist decide alone (and no out-of-range warnings are written).

template <typename Found>
void ForEachSplashPixel(const WatchedSquare& square, SplashMode mode, Found found) {
    const int lastHeld = square.firstRow + square.rows.TellHeight() - 1;
    const int firstColumn = std::max(0, square.left), firstRow = std::max({0, square.top, square.firstRow});
    const int lastColumn = std::min({kWatchLastColumn, square.rows.TellWidth() - 1, square.left + 2 * kSplashReach});
    const int lastRow = std::min({kWatchLastRow, lastHeld, square.top + 2 * kSplashReach});
    for (int i = firstColumn; i <= lastColumn; ++i) {
        for (int j = firstRow; j <= lastRow; ++j) {
            const RGBApixel p = square.rows.GetPixel(i, j - square.firstRow);
            if (IsSplashPixel(p.Red, p.Green, p.Blue, mode) && !LeftOut(square, i, j) && !found(i, j))
                return;
        }
    }
}

}  // namespace

SplashBaseline::SplashBaseline(const WatchedSquare& square, SplashMode mode)
    : left_(square.left - kBobReach),
      top_(square.top - kBobReach),
      covered_(static_cast<std::size_t>(kSide) * kSide, false) {
    ForEachSplashPixel(square, mode, [this](int i, int j) {
        // Everything within kBobReach of it, which always lies inside the widened square.
        for (int dy = -kBobReach; dy <= kBobReach; ++dy) {
            const auto row = static_cast<std::size_t>(j + dy - top_) * kSide;
            for (int dx = -kBobReach; dx <= kBobReach; ++dx)
                covered_[row + static_cast<std::size_t>(i + dx - left_)] = true;
        }
        return true;
    });
}

bool SplashBaseline::Covers(int x, int y) const {
    if (covered_.empty() || x < left_ || y < top_ || x >= left_ + kSide || y >= top_ + kSide)
        return false;
    return covered_[static_cast<std::size_t>(y - top_) * kSide + static_cast<std::size_t>(x - left_)];
}

int CountNewSplashPixels(const WatchedSquare& square, SplashMode mode, const SplashBaseline& baseline, int enough) {
    int count = 0;
    ForEachSplashPixel(square, mode, [&](int i, int j) {
        if (!baseline.Covers(i, j))
            ++count;
        return count < enough;
    });
    return count;
}

bool HasSplashPixel(const WatchedSquare& square, SplashMode mode) {
    return CountNewSplashPixels(square, mode, SplashBaseline(), 1) >= 1;
}

std::array<PixelRect, 4> MaskedParts(int width, int height, int right, int left, int top, int bottom) {
    // Only pixels that exist are blackened; a full 1024 x 768 frame has them all.
    const int lastColumn = std::min(kWatchLastColumn, width - 1);
    const int lastRow = std::min(kWatchLastRow, height - 1);
    const int squareTop = std::max(top, 0), squareBottom = std::min(bottom, lastRow);
    return {{{0, 0, lastColumn, std::min(top - 1, lastRow)},
             {0, std::max(bottom + 1, 0), lastColumn, lastRow},
             {0, squareTop, std::min(left - 1, lastColumn), squareBottom},
             {std::max(right + 1, 0), squareTop, lastColumn, squareBottom}}};
}

bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMP, int right, int left, int top, int bottom) {
    BMPFileCopy frame;
    return CaptureMaskedFrame(hwnd, frame, right, left, top, bottom);
}

bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMPFileCopy& frame, int right, int left, int top, int bottom) {
    // The frame goes to the masked frame file as the file holds it: only the blackened parts change.
    if (!CaptureAndReadFrame(hwnd, frame))
        return false;
    for (const PixelRect& part : MaskedParts(frame.TellWidth(), frame.TellHeight(), right, left, top, bottom))
        frame.Blacken(part.left, part.top, part.right, part.bottom);
    return WriteWholeFrame(frame, kMaskedFrameFile);
}

bool ReadWatchedSquare(int left, int top, WatchedSquare& square) {
    // White is what a failed or short read leaves where data is missing: such a frame shows no
    // splash, whatever its pixels.
    square.left = left;
    square.top = top;
    return ReadFrameRows(square.rows, kMaskedFrameFile, top, top + 2 * kSplashReach, square.firstRow);
}

bool LookAtSquare(platform::WindowHandle hwnd, int x, int y, WatchedSquare& square) {
    const int left = x - kSplashReach, top = y - kSplashReach;
    return CaptureMaskedFrame(hwnd, square.frame, x + kSplashReach, left, top, y + kSplashReach) &&
           ReadWatchedSquare(left, top, square);
}

}  // namespace fishing
