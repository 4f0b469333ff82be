#include "support/input_win.h"

#include <algorithm>
#include <thread>

#include "support/wait_win.h"
#include "support/windows_win.h"

namespace test_support {
namespace {

void SendKey(WORD virtualKey, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// A mouse input at (x, y) on the screen. Absolute positions run from 0 to 65535 over the whole
// virtual screen: a point on a monitor left of or above the main one (negative coordinates) is
// reached too, which the main monitor's scale alone would clamp to its edge.
INPUT MouseInputAt(int x, int y, DWORD buttons) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    input.mi.dx = MulDiv(x - left, 65535, std::max(width - 1, 1));
    input.mi.dy = MulDiv(y - top, 65535, std::max(height - 1, 1));
    input.mi.dwFlags = buttons | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return input;
}

WORD KeyFor(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return static_cast<WORD>(c);
    if (c >= L'a' && c <= L'z')
        return static_cast<WORD>(c - L'a' + 'A');
    if (c >= L'A' && c <= L'Z')
        return static_cast<WORD>(c);
    switch (c) {
        case L'-':
            return VK_OEM_MINUS;
        case L'.':
            return VK_OEM_PERIOD;
        case L' ':
            return VK_SPACE;
        case L'\b':
            return VK_BACK;
        default:
            return 0;
    }
}

}  // namespace

void KeyDown(WORD virtualKey) {
    SendKey(virtualKey, false);
}

void KeyUp(WORD virtualKey) {
    SendKey(virtualKey, true);
}

void PressKey(WORD virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void TypeKeys(const std::wstring& text) {
    for (wchar_t c : text) {
        if (const WORD key = KeyFor(c))
            PressKey(key);
    }
}

bool HoldKeyUntil(WORD virtualKey, const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    // A held key repeats its key-down as a keyboard's typematic repeat does (after half a second,
    // then about 30 times a second). It matters: a key-down that arrives while no window has the
    // focus, as between two activations, may be dropped (Wine drops it), and only a repeat then
    // shows the key as down.
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto nextRepeat = std::chrono::steady_clock::now() + 500ms;
    KeyDown(virtualKey);
    bool held = false;
    while (!(held = condition()) && std::chrono::steady_clock::now() < end) {
        PumpMessages();
        std::this_thread::sleep_for(5ms);
        if (std::chrono::steady_clock::now() >= nextRepeat) {
            KeyDown(virtualKey);
            nextRepeat = std::chrono::steady_clock::now() + 33ms;
        }
    }
    KeyUp(virtualKey);
    return held;
}

void HoldKeyFor(WORD virtualKey, std::chrono::milliseconds held) {
    KeyDown(virtualKey);
    WaitFor([] { return false; }, held);
    KeyUp(virtualKey);
}

void MovePointer(int x, int y) {
    SetCursorPos(x, y);
    // An absolute move as well, so that the window under the pointer hears of it.
    INPUT input = MouseInputAt(x, y, 0);
    SendInput(1, &input, sizeof input);
    WaitFor(
        [&] {
            POINT p;
            return GetCursorPos(&p) && p.x == x && p.y == y;
        },
        1s);
}

void SendMouseButton(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

void ClickAt(int x, int y) {
    MovePointer(x, y);
    // The buttons carry the place too: on a busy machine Wine may still deliver a pointer event
    // from before the move, which puts the pointer back for a moment, and a bare button press
    // would then land where the last click was (a check box clicked twice, the one aimed at never).
    INPUT inputs[2] = {MouseInputAt(x, y, MOUSEEVENTF_LEFTDOWN), MouseInputAt(x, y, MOUSEEVENTF_LEFTUP)};
    SendInput(2, inputs, sizeof inputs[0]);
}

void ClickWindow(HWND window) {
    const RECT r = WindowRectOf(window);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace test_support
