// The bite watch and the catch: once the pointer rests on the bobber, watch a 101 x 101 square
// around it for the near-white pixels of a splash and right-click when one shows.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "bmp/bmp.h"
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
                          Hearing* hearing = nullptr,
                          BiteSenses* senses = nullptr);

// What the watch's first pass saw in its square: the splash pixels of `mode`, each widened by
// kBobReach pixels in every direction. Positions are window coordinates, so a square that follows
// a moved pointer still compares with the first one. The default one covers nothing.
class SplashBaseline {
  public:
    SplashBaseline() = default;
    // `masked` is a masked frame whose square has its top-left corner at (left, top).
    SplashBaseline(const BMP& masked, int left, int top, SplashMode mode);
    bool Covers(int x, int y) const;

  private:
    static constexpr int kSide = 2 * kSplashReach + 1 + 2 * kBobReach;
    int left_ = 0;  // of the widened square
    int top_ = 0;
    std::vector<bool> covered_;  // kSide x kSide, row by row; empty: nothing covered
};

// Splash pixels of `mode` in columns 0..1022, rows 0..766 that `baseline` does not cover, counted
// up to `enough` (the search stops there).
int CountNewSplashPixels(const BMP& image, SplashMode mode, const SplashBaseline& baseline, int enough);

// Captures a frame, blackens every pixel of columns 0..1022 and rows 0..766 outside columns
// left..right and rows top..bottom, and writes the result as the masked frame file. True only
// when the frame was written and read back whole and the masked frame was written whole.
bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMP image, int right, int left, int top, int bottom);

// Reads the masked frame file into `image`; false when it cannot be read whole.
bool ReadMaskedFrame(BMP& image);

// True when the masked frame file holds a splash pixel of `mode` in columns 0..1022, rows 0..766.
// False when the file cannot be read whole.
bool MaskedFrameHasSplash(SplashMode mode);

// The steps of the two above: blackens every existing pixel of columns 0..1022 and rows 0..766
// outside columns left..right and rows top..bottom; and tells whether columns 0..1022, rows 0..766
// hold a splash pixel of `mode`.
void MaskOutsideSquare(BMP& image, int right, int left, int top, int bottom);
bool HasSplashPixel(const BMP& image, SplashMode mode);

// The splash thresholds of one pixel (a value outside SplashMode counts as dark).
bool IsSplashPixel(int red, int green, int blue, SplashMode mode);

}  // namespace fishing
