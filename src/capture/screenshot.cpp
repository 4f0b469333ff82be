/*
 * Saves a window's picture to the capture module's frame file.
 */
#include "capture/screenshot.h"

void screenshot(platform::WindowHandle hwnd) {
    platform::CaptureWindowToBmp(hwnd, capture::kFrameFileWide);
}
