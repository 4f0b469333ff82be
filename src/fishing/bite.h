// The bite watch and the catch: once the pointer rests on the bobber, watch a 101 x 101 square
// around it for the near-white pixels of a splash and right-click when one shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "bmp/bmp.h"
#include "bmp/bmp_rows.h"
#include "fishing/contract.h"
#include "fishing/indicator.h"
#include "platform/platform.h"

namespace fishing {

class Hearing;

// The masked frame: everything outside the square blackened (relative to the working directory).
inline constexpr char kMaskedFrameFile[] = "gameImageCropped.bmp";

// How a watch ended.
enum class WatchEnd {
    NoBobber,  // the pointer was not on the bobber: nothing was watched
    TimedOut,  // no splash within the wait
    Splash,    // a splash, and the catch's click went out
    SplashClickHeldBack,  // a splash, but the click was held back
};

// What found a bite.
struct BiteSenses {
    bool seen = false;
    bool heard = false;
};

// What the watch tells its caller, and asks it, as it goes; any of them may be empty.
struct WatchHooks {
    // The square it looks at (window coordinates, right and bottom exclusive): when the watch
    // begins and whenever it moves with the pointer.
    std::function<void(const platform::Rect& square)> squareMoved;
    // A bite was found, seen or heard: its click follows after kCatchDelayMs.
    std::function<void()> bitten;
    // Appends the places (window coordinates) where the program's own windows may have shown on
    // the screen since it was last called. The watch judges no pixel of them until it ends: its
    // frames cannot leave those windows out, and a window that moved away may leave its pixels
    // behind until the game paints there again.
    std::function<void(std::vector<platform::Rect>& places)> ownPlaces;
};

// Confirms the pointer is still on the bobber, then watches for the splash for at most
// waitSeconds, and not past the clock reading `endAt` (the session's logout); on a splash waits
// 950 ms and right-clicks (Shift held with autoloot). With `hearing`, a bite heard since the cast
// counts as one seen, from the first pass on; `senses` then tells what found it.
WatchEnd WatchForBiteAndCatch(platform::WindowHandle hwnd,
                          BMP image,
                          bool autoloot,
                          const BobberIndicator& indicator,
                          int waitSeconds,
                          SplashMode mode,
                          SplashRule rule = SplashRule::NewPixels,
                          std::int64_t endAt = std::numeric_limits<std::int64_t>::max(),
                          const WatchHooks& hooks = {},
                          Hearing* hearing = nullptr,
                          BiteSenses* senses = nullptr);

// The masked frame's square as a pass reads it back: `rows` holds the frame's rows from `firstRow`
// on (all of them, or only those the square spans), and the square has its top-left corner at
// (left, top) in window coordinates. Only columns 0..1022 and rows 0..766 of it are searched.
struct WatchedSquare {
    BMP rows;
    int firstRow = 0;
    int left = 0;
    int top = 0;
    // The frame on its way to the masked frame file, kept with the square from pass to pass: fresh
    // memory of frame size costs a page fault per page.
    BMPFileCopy frame;
    std::vector<platform::Rect> leftOut;  // window coordinates whose pixels count as no splash
};

// What the watch's first pass saw in its square: the splash pixels of `mode`, each widened by
// kBobReach pixels in every direction. Positions are window coordinates, so a square that follows
// a moved pointer still compares with the first one. The default one covers nothing.
class SplashBaseline {
  public:
    SplashBaseline() = default;
    SplashBaseline(const WatchedSquare& square, SplashMode mode);
    bool Covers(int x, int y) const;

  private:
    static constexpr int kSide = 2 * kSplashReach + 1 + 2 * kBobReach;
    int left_ = 0;  // of the widened square
    int top_ = 0;
    std::vector<bool> covered_;  // kSide x kSide, row by row; empty: nothing covered
};

// Splash pixels of `mode` in the square that `baseline` does not cover, counted up to `enough`
// (the search stops there).
int CountNewSplashPixels(const WatchedSquare& square, SplashMode mode, const SplashBaseline& baseline, int enough);
bool HasSplashPixel(const WatchedSquare& square, SplashMode mode);

// A rectangle of pixels, bounds included; empty when left > right or top > bottom.
struct PixelRect {
    int left, top, right, bottom;
};

// What the mask blackens in a width x height frame: every pixel of columns 0..1022 and rows
// 0..766 outside columns left..right and rows top..bottom, as four rectangles (above, below, left
// and right of the square), some of them perhaps empty or beyond the frame.
std::array<PixelRect, 4> MaskedParts(int width, int height, int right, int left, int top, int bottom);

// Captures a frame, blackens the parts above, and writes the result as the masked frame file
// (whole, at the frame's size and depth). True only when the frame was written and read back whole
// and the masked frame was written whole.
bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMP image, int right, int left, int top, int bottom);
// The same through `frame`, whose storage the caller keeps between passes.
bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMPFileCopy& frame, int right, int left, int top, int bottom);

// Reads the masked frame file's rows of the square with its top-left corner at (left, top) into
// `square`; false when the file cannot be read whole.
bool ReadWatchedSquare(int left, int top, WatchedSquare& square);

// One pass's look: the masked frame of the square around window point (x, y) captured and written,
// and its square read back. False when any of it failed: the pass then shows nothing.
bool LookAtSquare(platform::WindowHandle hwnd, int x, int y, WatchedSquare& square);

// The splash thresholds of one pixel (a value outside SplashMode counts as dark).
bool IsSplashPixel(int red, int green, int blue, SplashMode mode);

}  // namespace fishing
