// Frames of the game window: what the screen shows under its outer rectangle, saved as a BMP file
// and handed to the clipboard. Every pixel test of the fishing cycle reads the file back.
#pragma once

#include "platform/platform.h"

namespace capture {

// The last full frame, replaced by every capture (relative to the working directory).
inline constexpr char kFrameFile[] = "gameImage.bmp";
inline constexpr wchar_t kFrameFileWide[] = L"gameImage.bmp";

// Captures the window's outer rectangle into "gameImage.bmp" and, when asked, onto the clipboard.
// The result says whether the file now holds this frame; when not, it holds no frame the caller
// may use.
platform::CaptureResult CaptureFrame(platform::WindowHandle window, platform::ClipboardOffer offer);

}  // namespace capture
