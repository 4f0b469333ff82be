#include "ui/invoke_win.h"

#include <random>

namespace ui {
namespace {

UINT InvokeMessage() {
    static const UINT message = RegisterWindowMessageW(L"Quorvel.Invoke");
    return message;
}

// A registered message is visible to every program of the desktop, so one of them could send it
// with a made-up address. Only messages that carry this process's own secret are trusted.
WPARAM ProcessSecret() {
    static const WPARAM secret = [] {
        std::random_device device;
        return (static_cast<WPARAM>(device()) << 16) ^ device() ^ 1;
    }();
    return secret;
}

}  // namespace

void InvokeOn(HWND window, const std::function<void()>& action) {
    SendMessageW(window, InvokeMessage(), ProcessSecret(), reinterpret_cast<LPARAM>(&action));
}

bool HandleInvoke(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0 || message != InvokeMessage())
        return false;
    if (wParam == ProcessSecret() && lParam != 0) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
    }
    return true;
}

}  // namespace ui
