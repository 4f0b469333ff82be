// The platform seam on the real Windows API.
#include <windows.h>
#include <urlmon.h>
#include <wininet.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <chrono>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/win32/frame_capture_win.h"
#include "platform/win32/win_handles.h"

namespace platform {
namespace {

const auto g_processStart = std::chrono::steady_clock::now();

DWORD MouseEventFlags(MouseButtonAction action) {
    switch (action) {
        case MouseButtonAction::LeftDown:
            return MOUSEEVENTF_LEFTDOWN;
        case MouseButtonAction::LeftUp:
            return MOUSEEVENTF_LEFTUP;
        case MouseButtonAction::RightDown:
            return MOUSEEVENTF_RIGHTDOWN;
        case MouseButtonAction::RightUp:
            return MOUSEEVENTF_RIGHTUP;
    }
    return 0;
}

}  // namespace

std::vector<WindowHandle> FindTopLevelWindows(const std::wstring& title) {
    // The title the system keeps for each window, as FindWindowW compares it, in z-order.
    std::vector<WindowHandle> found;
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, title.c_str()); w;
         w = FindWindowExW(nullptr, w, nullptr, title.c_str()))
        found.push_back(win::FromHwnd(w));
    return found;
}

std::wstring WindowClassName(WindowHandle window) {
    wchar_t name[256] = L"";
    const int length = GetClassNameW(win::ToHwnd(window), name, static_cast<int>(std::size(name)));
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

Rect GetWindowRect(WindowHandle window) {
    RECT r{};
    if (!::GetWindowRect(win::ToHwnd(window), &r)) return {};
    return {r.left, r.top, r.right, r.bottom};
}

bool SetWindowSize(WindowHandle window, int width, int height) {
    return SetWindowPos(win::ToHwnd(window), nullptr, 0, 0, width, height,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER) != FALSE;
}

bool RestoreWindow(WindowHandle window) {
    const HWND hwnd = win::ToHwnd(window);
    if (!IsIconic(hwnd) && !IsZoomed(hwnd))
        return false;
    // SW_RESTORE brings a window that was minimised from maximised back maximised, where it
    // ignores a new size: its normal placement is the one wanted. Wine still brings it back
    // maximised that way; restoring once more then gives the normal one.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(hwnd, &placement)) {
        placement.showCmd = SW_SHOWNORMAL;
        placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
        SetWindowPlacement(hwnd, &placement);
    }
    for (int attempt = 0; attempt < 2 && (IsIconic(hwnd) || IsZoomed(hwnd)); ++attempt)
        ShowWindow(hwnd, SW_RESTORE);
    return true;
}

bool BringToForeground(WindowHandle window) {
    return SetForegroundWindow(win::ToHwnd(window)) != FALSE;
}

bool IsUnderPointer(WindowHandle window) {
    POINT pointer{};
    if (!GetCursorPos(&pointer)) return false;
    const HWND under = WindowFromPoint(pointer);
    const HWND root = GetAncestor(win::ToHwnd(window), GA_ROOT);
    return under != nullptr && root != nullptr && GetAncestor(under, GA_ROOT) == root;
}

bool SomeWindowIsInFront() {
    return GetForegroundWindow() != nullptr;
}

bool IsInFront(WindowHandle window) {
    const HWND root = GetAncestor(win::ToHwnd(window), GA_ROOT);
    return root != nullptr && GetForegroundWindow() == root;
}

Point GetPointerPosition() {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

bool SetPointerPosition(int x, int y) {
    const bool moved = SetCursorPos(x, y) != FALSE;
    // Under Wine each move leaves an event of a few hundred bytes with the calling thread until
    // that thread looks at its message queue. The session's worker moves the pointer hundreds of
    // times a cast and reads no queue, so a long session kept them all (some 10 KB a cast).
    // Asking for the queue's state lets them go; it dispatches nothing, here or on Windows.
    GetQueueStatus(QS_ALLINPUT);
    return moved;
}

bool SendKeyEvent(std::uint16_t virtualKey, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = 0;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    input.ki.time = 0;
    input.ki.dwExtraInfo = 0;
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

std::optional<KeyStroke> KeyStrokeFor(wchar_t character, WindowHandle window) {
    const DWORD thread = GetWindowThreadProcessId(win::ToHwnd(window), nullptr);
    const SHORT scan = VkKeyScanExW(character, GetKeyboardLayout(thread));
    if (scan == -1 || (scan & 0xFF) == 0xFF)
        return std::nullopt;
    const int state = (scan >> 8) & 0xFF;
    if (state & ~7)  // the Hankaku key or another the layout's own: not a plain combination
        return std::nullopt;
    return KeyStroke{static_cast<std::uint16_t>(scan & 0xFF), (state & 1) != 0, (state & 2) != 0, (state & 4) != 0};
}

bool SendCharacterEvent(wchar_t character, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = character;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (release ? KEYEVENTF_KEYUP : 0);
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool SendMouseButtonEvent(MouseButtonAction action, int dx, int dy) {
    // The event mouse_event would make, sent through SendInput so that its insertion can be
    // checked. Neither MOUSEEVENTF_MOVE nor MOUSEEVENTF_ABSOLUTE: dx and dy move nothing.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = MouseEventFlags(action);
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

void SendReleasesAtOnce(const std::uint16_t* keys, int count) {
    constexpr int kMost = 16;
    INPUT inputs[kMost] = {};
    count = count < kMost ? count : kMost;
    for (int i = 0; i < count; ++i) {
        if (keys[i] == VK_LBUTTON || keys[i] == VK_RBUTTON) {
            inputs[i].type = INPUT_MOUSE;
            inputs[i].mi.dwFlags = keys[i] == VK_LBUTTON ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
        } else {
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wVk = keys[i];
            inputs[i].ki.dwFlags = KEYEVENTF_KEYUP;
        }
    }
    SendInput(static_cast<UINT>(count), inputs, sizeof(INPUT));
}

void KeepSystemAwake(bool awake) {
    SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
}

void PlayNotificationSound() {
    PlaySoundW(L"SystemNotification", nullptr, SND_ALIAS | SND_ASYNC);
}

bool IsKeyDown(int virtualKey) {
    return (::GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

KeyLook LookAtKey(int virtualKey) {
    const SHORT state = ::GetAsyncKeyState(virtualKey);
    return {(state & 0x8000) != 0, (state & 0x0001) != 0};
}

std::uint32_t GetScreenPixel(int x, int y) {
    win::WindowDc screen;
    if (!screen) return kInvalidColor;
    return GetPixel(screen.get(), x, y);
}

CaptureResult CaptureWindowToBmp(WindowHandle window, const std::wstring& path, ClipboardOffer offer) {
    return win::CaptureWindowToFile(window, path, offer == ClipboardOffer::Frame);
}

void Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

std::int64_t Clock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_processStart)
        .count();
}

bool DownloadUrlToFile(const std::wstring& url, const std::wstring& path) {
    // The download service answers from its cache when it holds the address: a release
    // published since would go unseen. Forgetting the entry first makes every fetch a fresh one
    // (it fails harmlessly when there is none).
    DeleteUrlCacheEntryW(url.c_str());
    return URLDownloadToFileW(nullptr, url.c_str(), path.c_str(), 0, nullptr) == S_OK;
}

int RunCommand(const std::string& command) {
    return std::system(command.c_str());
}

}  // namespace platform
