/*
 * Captures the window into the frame file that ReadLastFrame later reads back.
 */
#include "capture/game_frame.h"

namespace capture {

platform::CaptureResult CaptureFrame(platform::WindowHandle window, platform::ClipboardOffer offer) {
    return platform::CaptureWindowToBmp(window, kFrameFileWide, offer);
}

}  // namespace capture
