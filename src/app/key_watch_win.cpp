#include "app/key_watch_win.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace app {
namespace {

// The hook procedure has no context of its own; one watch per process is all the program needs.
std::atomic<HANDLE> activeEvent{nullptr};
std::vector<int> watchedKeys;

}  // namespace

KeyWatch::KeyWatch(std::initializer_list<int> virtualKeys) : pressed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    watchedKeys = virtualKeys;
    activeEvent = pressed_;
    std::thread([] {
        const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &KeyWatch::HookProc, GetModuleHandleW(nullptr), 0);
        if (!hook)
            return;  // the poller's short waits still catch every key
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        UnhookWindowsHookEx(hook);
    }).detach();
}

bool KeyWatch::Wait(DWORD milliseconds) {
    return WaitForSingleObject(pressed_, milliseconds) == WAIT_OBJECT_0;
}

LRESULT CALLBACK KeyWatch::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN)) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (std::find(watchedKeys.begin(), watchedKeys.end(), static_cast<int>(key->vkCode)) != watchedKeys.end()) {
            SetEvent(activeEvent);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace app
