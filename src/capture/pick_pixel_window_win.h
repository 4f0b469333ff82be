// The "Pick Bobber Pixel" window: the last frame at one screen pixel per frame pixel (whatever the
// DPI), its pixel (0, 0) at the top-left corner of the view and scrolled where it does not fit,
// with a magnifier beside it around the pointer. A click on a frame pixel hands that pixel over
// and closes the window.
#pragma once

#include <windows.h>

#include <functional>

#include "bmp/bmp.h"
#include "capture/frame_pick.h"

namespace capture {

// Opens the window over `owner` for `frame`; `onPick` runs on the window's thread with the pixel
// clicked, just before the window closes. Returns the window, or null when it could not be made.
HWND ShowPickPixelWindow(HWND owner, const BMP& frame, std::function<void(const FramePixel&)> onPick);

inline constexpr wchar_t kPickPixelTitle[] = L"Pick Bobber Pixel";
inline constexpr wchar_t kFrameViewClass[] = L"Quorvel.FrameView";

}  // namespace capture
