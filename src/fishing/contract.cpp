#include "fishing/contract.h"

namespace fishing {

platform::WindowHandle FindGameWindow() {
    return platform::FindTopLevelWindow(kGameWindowTitle);
}

bool ResizeGameWindow(platform::WindowHandle hwnd) {
    // A minimised window has no frame to show, and a maximised one ignores a new size.
    platform::RestoreWindow(hwnd);
    platform::SetWindowSize(hwnd, kGameWidth, kGameHeight);
    const platform::Rect outer = platform::GetWindowRect(hwnd);
    return outer.Width() == kGameWidth && outer.Height() == kGameHeight;
}

bool FocusGameWindow(platform::WindowHandle hwnd) {
    return platform::BringToForeground(hwnd);
}

}  // namespace fishing
