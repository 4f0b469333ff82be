// The bite watch and the catch: once the pointer rests on the bobber, watch a 101 x 101 square
// around it for the near-white pixels of a splash and right-click when one shows.
#pragma once

#include "bmp/bmp.h"
#include "fishing/contract.h"
#include "fishing/indicator.h"
#include "platform/platform.h"

namespace fishing {

// The masked frame: everything outside the square blackened (relative to the working directory).
inline constexpr char kMaskedFrameFile[] = "gameImageCropped.bmp";

// Confirms the pointer is still on the bobber, then watches for the splash for at most
// waitSeconds; on a splash waits 950 ms and right-clicks (Shift held with autoloot).
void WatchForBiteAndCatch(platform::WindowHandle hwnd,
                          BMP image,
                          bool autoloot,
                          const BobberIndicator& indicator,
                          int waitSeconds,
                          SplashMode mode);

// Captures a frame, blackens every pixel of columns 0..1022 and rows 0..766 outside columns
// left..right and rows top..bottom, and writes the result as the masked frame file. True only
// when the frame was written and read back whole and the masked frame was written whole.
bool CaptureMaskedFrame(platform::WindowHandle hwnd, BMP image, int right, int left, int top, int bottom);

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
