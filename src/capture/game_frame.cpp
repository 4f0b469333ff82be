#include "capture/game_frame.h"

namespace capture {

platform::CaptureResult CaptureFrame(platform::WindowHandle window) {
    return platform::CaptureWindowToBmp(window, kFrameFileWide);
}

}  // namespace capture
