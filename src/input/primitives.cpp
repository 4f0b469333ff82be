// Key presses, mouse buttons and pointer moves. Each operation fronts the game window, waits a
// random pre-delay and then sends its events with fixed pauses; the order of the random draws is
// part of the behaviour, since the whole process shares one never-seeded generator.
#include "input/input.h"

namespace {

// 50 to 149 ms: before each key press and each held-key click.
void ShortPreDelay() {
    platform::Sleep(static_cast<std::uint32_t>(50 + platform::Rand() % 100));
}

// 200 to 449 ms: before each mouse click and each pointer move.
void LongPreDelay() {
    platform::Sleep(static_cast<std::uint32_t>(200 + platform::Rand() % 250));
}

// One axis of a pointer step: 3 or 4 pixels toward the target, nothing (and no draw) when on it.
int StepToward(int position, int target) {
    if (position == target)
        return 0;
    const int step = 3 + platform::Rand() % 2;
    return position < target ? step : -step;
}

// Far more steps than any screen needs (a 3-pixel step crosses 300000 pixels in this many),
// so only a pointer that something keeps away from its target ever meets it.
constexpr int kMaxPointerSteps = 100000;

// Steps in a row that leave the pointer where it stood before the move counts the target as out
// of reach. One such step proves nothing: a freshly placed pointer can read back at its old spot
// for a moment (Wine does this under load), and the next step then simply goes again.
constexpr int kMaxStillSteps = 64;

}  // namespace

void PressKey(std::uint16_t key, std::int32_t x, platform::WindowHandle hwnd) {
    // A 64-bit count, so that x = INT32_MAX still means x + 1 presses rather than overflowing.
    for (std::int64_t press = 0; press <= x; ++press) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        platform::SendKeyEvent(key, false);
        platform::Sleep(50);
        platform::SendKeyEvent(key, true);
    }
}

void PressTwoKeys(std::uint16_t key, std::uint16_t key2, std::int32_t x, platform::WindowHandle hwnd) {
    for (std::int64_t press = 0; press <= x; ++press) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        platform::SendKeyEvent(key, false);
        platform::SendKeyEvent(key2, false);
        platform::Sleep(50);
        platform::SendKeyEvent(key, true);
        platform::SendKeyEvent(key2, true);
    }
}

void ClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    platform::SendMouseButtonEvent(platform::kMouseLeftDown, x, y);
    platform::Sleep(100);
    platform::SendMouseButtonEvent(platform::kMouseLeftUp, x, y);
}

void DoubleClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    platform::SendMouseButtonEvent(platform::kMouseLeftDown, x, y);
    platform::SendMouseButtonEvent(platform::kMouseLeftUp, x, y);
    platform::Sleep(200);
    platform::SendMouseButtonEvent(platform::kMouseLeftDown, x, y);
    platform::SendMouseButtonEvent(platform::kMouseLeftUp, x, y);
}

void RightClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    platform::SendMouseButtonEvent(platform::kMouseRightDown, x, y);
    platform::Sleep(100);
    platform::SendMouseButtonEvent(platform::kMouseRightUp, x, y);
}

void RightClickMouseAndKey(std::int32_t x,
                           std::int32_t y,
                           std::int32_t z,
                           platform::WindowHandle hwnd,
                           std::uint16_t key) {
    for (std::int64_t click = 0; click <= z; ++click) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        platform::SendKeyEvent(key, false);
        platform::SendMouseButtonEvent(platform::kMouseRightDown, x, y);
        platform::Sleep(100);
        platform::SendMouseButtonEvent(platform::kMouseRightUp, x, y);
        platform::Sleep(200);
        platform::SendKeyEvent(key, true);
    }
}

void ClickDown(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    platform::SendMouseButtonEvent(platform::kMouseLeftDown, x, y);
    platform::Sleep(100);
}

void ClickUp(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    platform::SendMouseButtonEvent(platform::kMouseLeftUp, x, y);
    platform::Sleep(100);
}

void PerformClickMode(std::int32_t rmouse, std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    switch (rmouse) {
        case kClickLeft:
            ClickMouse(x, y, hwnd);
            break;
        case kClickRight:
            RightClickMouse(x, y, hwnd);
            break;
        case kClickDouble:
            DoubleClickMouse(x, y, hwnd);
            break;
        case kClickLeftDown:
            ClickDown(x, y, hwnd);
            break;
        case kClickLeftUp:
            ClickUp(x, y, hwnd);
            break;
        default:
            break;
    }
}

void MoveMouse(std::int32_t x, std::int32_t y, std::int32_t rmouse, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    const platform::Rect window = platform::GetWindowRect(hwnd);
    const int tx = window.left + x + platform::Rand() % 3;
    const int ty = window.top + y + platform::Rand() % 3;

    // Glide in small steps, re-reading the pointer after each so that the user's own motion and
    // the system's clamping count. Steps that keep leaving the pointer where it stood mean the
    // target lies where the pointer cannot go (off the screen, or outside a clip rectangle).
    platform::Point p = platform::GetPointerPosition();
    int stillSteps = 0;
    for (int steps = 0; (p.x != tx || p.y != ty) && steps < kMaxPointerSteps; ++steps) {
        const int sx = StepToward(p.x, tx);
        const int sy = StepToward(p.y, ty);
        platform::SetPointerPosition(p.x + sx, p.y + sy);
        const platform::Point now = platform::GetPointerPosition();
        stillSteps = now == p ? stillSteps + 1 : 0;
        if (stillSteps == kMaxStillSteps)
            break;
        p = now;
    }

    PerformClickMode(rmouse, tx, ty, hwnd);
}
