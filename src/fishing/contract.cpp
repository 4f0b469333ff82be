#include "fishing/contract.h"

namespace fishing {

platform::WindowHandle FindGameWindow() {
    return platform::FindTopLevelWindow(kGameWindowTitle);
}

bool ResizeGameWindow(platform::WindowHandle hwnd) {
    return platform::SetWindowSize(hwnd, kGameWidth, kGameHeight);
}

bool FocusGameWindow(platform::WindowHandle hwnd) {
    return platform::BringToForeground(hwnd);
}

}  // namespace fishing
