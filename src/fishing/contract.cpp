#include "fishing/contract.h"

namespace fishing {

platform::WindowHandle FindGameWindow() {
    // File Explorer titles a folder window with the folder's name: one open on the game's own
    // folder is called "World of Warcraft" too, and is never the game.
    for (const platform::WindowHandle window : platform::FindTopLevelWindows(kGameWindowTitle)) {
        const std::wstring className = platform::WindowClassName(window);
        if (className != L"CabinetWClass" && className != L"ExploreWClass")
            return window;
    }
    return platform::kNoWindow;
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
