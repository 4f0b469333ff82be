#include "capture/game_frame.h"

namespace capture {

void CaptureFrame(platform::WindowHandle window) {
    platform::CaptureWindowToBmp(window, kFrameFileWide);
}

}  // namespace capture
