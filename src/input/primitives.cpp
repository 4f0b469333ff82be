// Key presses, mouse buttons and pointer moves. Each operation fronts the game window, waits a
// random pre-delay and then sends its events with fixed pauses; the order of the random draws is
// part of the behaviour, since the whole process shares one never-seeded generator.
#include "input/input.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What this program holds down, by virtual-key code (the mouse buttons have theirs). Sending a
// press or release and recording it happen under one lock, so a release of everything from
// another thread never comes between a press and its record.
std::recursive_mutex g_inputMutex;
// Atomic so that a failing process can read them without the lock (ReleaseHeldInputAfterCrash).
std::array<std::atomic<bool>, 256> g_pressed{};
// Set by the final release: from then on no press goes out.
std::atomic<bool> g_closed{false};
std::atomic<std::uint64_t> g_heldBackNotInFront{0};
std::atomic<std::uint64_t> g_heldBackNoWindowInFront{0};
std::atomic<std::uint64_t> g_heldBackRefused{0};
std::atomic<std::uint64_t> g_heldBackGameGone{0};
// Under g_inputMutex.
std::function<bool(platform::WindowHandle)> g_stillTheGame;
std::function<bool(platform::WindowHandle)> g_mayPress;

// False (and counted) when the window is no longer the game's.
bool StillTheGame(platform::WindowHandle hwnd) {
    if (!g_stillTheGame || g_stillTheGame(hwnd))
        return true;
    ++g_heldBackGameGone;
    return false;
}

constexpr std::uint16_t kLeftButtonKey = 0x01;
constexpr std::uint16_t kRightButtonKey = 0x02;

using platform::MouseButtonAction;

void CountHeldBackForWantOfTheGame() {
    ++(platform::SomeWindowIsInFront() ? g_heldBackNotInFront : g_heldBackNoWindowInFront);
}

// Input goes out only into the game; true when it did, and otherwise counted by its reason. A
// mouse button goes to the window under the pointer, in front or not (a topmost video or
// notification over the water), so the game must be that window too. Under g_inputMutex.
bool SendIntoGame(platform::WindowHandle hwnd, bool button, const auto& send) {
    if (g_closed || !StillTheGame(hwnd))
        return false;
    if (!platform::IsInFront(hwnd) || (button && !platform::IsUnderPointer(hwnd))) {
        CountHeldBackForWantOfTheGame();
        return false;
    }
    if (g_mayPress && !g_mayPress(hwnd)) {
        ++g_heldBackGameGone;
        return false;
    }
    if (!send()) {
        ++g_heldBackRefused;
        return false;
    }
    return true;
}

// A press, sent as SendIntoGame sends it, and remembered for its release.
bool Press(platform::WindowHandle hwnd, std::uint16_t key, const auto& send) {
    std::lock_guard lock(g_inputMutex);
    if (!SendIntoGame(hwnd, key == kLeftButtonKey || key == kRightButtonKey, send))
        return false;
    g_pressed[key & 0xFF] = true;
    return true;
}

// A release goes out whenever its press did, wherever the keyboard is now.
void Release(std::uint16_t key, const auto& send) {
    std::lock_guard lock(g_inputMutex);
    if (!g_pressed[key & 0xFF])
        return;
    if (send())
        g_pressed[key & 0xFF] = false;
}

bool KeyDown(std::uint16_t key, platform::WindowHandle hwnd) {
    return Press(hwnd, key, [key] { return platform::SendKeyEvent(key, false); });
}

void KeyUp(std::uint16_t key) {
    Release(key, [key] { return platform::SendKeyEvent(key, true); });
}

bool ButtonDown(bool right, std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    const MouseButtonAction action = right ? MouseButtonAction::RightDown : MouseButtonAction::LeftDown;
    return Press(hwnd, right ? kRightButtonKey : kLeftButtonKey,
                 [=] { return platform::SendMouseButtonEvent(action, x, y); });
}

void ButtonUp(bool right, std::int32_t x, std::int32_t y) {
    const MouseButtonAction action = right ? MouseButtonAction::RightUp : MouseButtonAction::LeftUp;
    Release(right ? kRightButtonKey : kLeftButtonKey, [=] { return platform::SendMouseButtonEvent(action, x, y); });
}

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

// The latest placements of one move, to tell the system's late echo of one of them from where the
// pointer stands. Under Wine the game's process feeds the X server's events for our placements
// back as pointer motion, late when it is busy: a read can then show where this move placed the
// pointer a number of steps ago. Taken at its word, such an echo sends the glide back over its
// path, and an echo of the target ends it there, far from where the pointer really stands.
class RecentPlacements {
  public:
    void Add(platform::Point p) {
        placed_[next_++ % placed_.size()] = p;
    }
    bool Contains(platform::Point p) const {
        const std::size_t count = next_ < placed_.size() ? next_ : placed_.size();
        return std::find(placed_.begin(), placed_.begin() + static_cast<std::ptrdiff_t>(count), p) !=
               placed_.begin() + static_cast<std::ptrdiff_t>(count);
    }

  private:
    std::array<platform::Point, 128> placed_{};  // echoes seen under load lag by 20 steps at most
    std::size_t next_ = 0;
};

}  // namespace

bool MovePointerForGame(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    std::lock_guard lock(g_inputMutex);
    if (!StillTheGame(hwnd))
        return false;
    if (!platform::IsInFront(hwnd)) {
        CountHeldBackForWantOfTheGame();
        return false;
    }
    platform::SetPointerPosition(x, y);
    return true;
}

HeldBackInput HeldBackInputSoFar() {
    return {g_heldBackNotInFront.load(), g_heldBackRefused.load(), g_heldBackNoWindowInFront.load(),
            g_heldBackGameGone.load()};
}

void SetGameCheck(std::function<bool(platform::WindowHandle)> stillTheGame) {
    std::lock_guard lock(g_inputMutex);
    g_stillTheGame = std::move(stillTheGame);
}

void SetPressCheck(std::function<bool(platform::WindowHandle)> mayPress) {
    std::lock_guard lock(g_inputMutex);
    g_mayPress = std::move(mayPress);
}

void ReleaseHeldInput() {
    std::lock_guard lock(g_inputMutex);
    for (std::uint16_t key = 0; key < g_pressed.size(); ++key) {
        if (!g_pressed[key])
            continue;
        if (key == kLeftButtonKey || key == kRightButtonKey)
            ButtonUp(key == kRightButtonKey, 0, 0);
        else
            KeyUp(key);
    }
}

void ReleaseHeldInputForGood() {
    std::lock_guard lock(g_inputMutex);
    g_closed = true;
    ReleaseHeldInput();
}

void ReleaseHeldInputAfterCrash() {
    g_closed = true;
    constexpr int kMostHeld = 16;  // the session holds two at most
    std::uint16_t held[kMostHeld];
    int count = 0;
    for (std::uint16_t key = 0; key < g_pressed.size() && count < kMostHeld; ++key) {
        if (g_pressed[key].exchange(false))
            held[count++] = key;
    }
    if (count > 0)
        platform::SendReleasesAtOnce(held, count);
}

void AllowInputAgainForTesting() {
    std::lock_guard lock(g_inputMutex);
    g_closed = false;
}

void PressKey(std::uint16_t key, std::int32_t extraPresses, platform::WindowHandle hwnd) {
    // A 64-bit count, so that INT32_MAX extra presses still means one more rather than overflowing.
    for (std::int64_t press = 0; press <= extraPresses; ++press) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        KeyDown(key, hwnd);
        platform::Sleep(50);
        KeyUp(key);
    }
}

void PressTwoKeys(std::uint16_t key, std::uint16_t key2, std::int32_t extraPresses, platform::WindowHandle hwnd) {
    for (std::int64_t press = 0; press <= extraPresses; ++press) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        KeyDown(key, hwnd);
        KeyDown(key2, hwnd);
        platform::Sleep(50);
        KeyUp(key);
        KeyUp(key2);
    }
}

void TypeText(const std::wstring& text, platform::WindowHandle hwnd) {
    constexpr std::uint16_t kShift = 0x10, kCtrl = 0x11, kAlt = 0x12;
    for (const wchar_t c : text) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        if (const std::optional<platform::KeyStroke> stroke = platform::KeyStrokeFor(c, hwnd)) {
            // The modifiers, then the key: the key only once all its modifiers went out.
            std::vector<std::uint16_t> modifiers;
            for (const auto& [needed, key] : {std::pair{stroke->shift, kShift}, {stroke->ctrl, kCtrl},
                                              {stroke->alt, kAlt}}) {
                if (needed)
                    modifiers.push_back(key);
            }
            bool allDown = true;
            for (const std::uint16_t modifier : modifiers)
                allDown = allDown && KeyDown(modifier, hwnd);
            if (allDown)
                KeyDown(stroke->virtualKey, hwnd);
            platform::Sleep(50);
            KeyUp(stroke->virtualKey);
            for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
                KeyUp(*it);
        } else {
            // A character event is whole in itself: its release goes with its press.
            {
                std::lock_guard lock(g_inputMutex);
                SendIntoGame(hwnd, false, [c] {
                    if (!platform::SendCharacterEvent(c, false))
                        return false;
                    platform::SendCharacterEvent(c, true);
                    return true;
                });
            }
            platform::Sleep(50);
        }
    }
}

void ClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    ButtonDown(false, x, y, hwnd);
    platform::Sleep(100);
    ButtonUp(false, x, y);
}

void DoubleClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    ButtonDown(false, x, y, hwnd);
    ButtonUp(false, x, y);
    platform::Sleep(200);
    ButtonDown(false, x, y, hwnd);
    ButtonUp(false, x, y);
}

void RightClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    ButtonDown(true, x, y, hwnd);
    platform::Sleep(100);
    ButtonUp(true, x, y);
}

void RightClickMouseAndKey(std::int32_t x,
                           std::int32_t y,
                           std::int32_t extraClicks,
                           platform::WindowHandle hwnd,
                           std::uint16_t key) {
    for (std::int64_t click = 0; click <= extraClicks; ++click) {
        platform::BringToForeground(hwnd);
        ShortPreDelay();
        // The click belongs to its key (Shift loots): without the key, no click either.
        if (KeyDown(key, hwnd))
            ButtonDown(true, x, y, hwnd);
        platform::Sleep(100);
        ButtonUp(true, x, y);
        platform::Sleep(200);
        KeyUp(key);
    }
}

void ClickDown(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    ButtonDown(false, x, y, hwnd);
    platform::Sleep(100);
}

void ClickUp(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    {
        // A release whose press was not ours (or came before this process) goes only into the
        // game, as a press does.
        std::lock_guard lock(g_inputMutex);
        if (g_pressed[kLeftButtonKey]) {
            ButtonUp(false, x, y);
        } else if (Press(hwnd, kLeftButtonKey,
                         [=] { return platform::SendMouseButtonEvent(MouseButtonAction::LeftUp, x, y); })) {
            g_pressed[kLeftButtonKey] = false;
        }
    }
    platform::Sleep(100);
}

void PerformClickMode(ClickMode click, std::int32_t x, std::int32_t y, platform::WindowHandle hwnd) {
    switch (click) {
        case ClickMode::Left:
            ClickMouse(x, y, hwnd);
            break;
        case ClickMode::Right:
            RightClickMouse(x, y, hwnd);
            break;
        case ClickMode::Double:
            DoubleClickMouse(x, y, hwnd);
            break;
        case ClickMode::LeftDown:
            ClickDown(x, y, hwnd);
            break;
        case ClickMode::LeftUp:
            ClickUp(x, y, hwnd);
            break;
        case ClickMode::None:
        default:
            break;
    }
}

void MoveMouse(std::int32_t windowX, std::int32_t windowY, ClickMode click, platform::WindowHandle hwnd) {
    platform::BringToForeground(hwnd);
    LongPreDelay();
    const platform::Rect window = platform::GetWindowRect(hwnd);
    const int targetX = window.left + windowX + platform::Rand() % 3;
    const int targetY = window.top + windowY + platform::Rand() % 3;

    // Glide in small steps, re-reading the pointer after each so that the user's own motion and
    // the system's clamping count. Steps that keep leaving the pointer where it stood mean the
    // target lies where the pointer cannot go (off the screen, or outside a clip rectangle).
    // A read that shows an earlier placement of this move, neither the latest one nor where the
    // pointer stood at the read before (a clamped or held pointer reads the same twice), is an
    // echo: the pointer stands where it was placed last.
    platform::Point p = platform::GetPointerPosition();
    RecentPlacements recent;
    int stillSteps = 0;
    for (int steps = 0; (p.x != targetX || p.y != targetY) && steps < kMaxPointerSteps; ++steps) {
        const int stepX = StepToward(p.x, targetX);
        const int stepY = StepToward(p.y, targetY);
        const platform::Point placed{p.x + stepX, p.y + stepY};
        if (!MovePointerForGame(placed.x, placed.y, hwnd))
            break;
        platform::Point now = platform::GetPointerPosition();
        if (now != placed && now != p && recent.Contains(now))
            now = placed;
        recent.Add(placed);
        stillSteps = now == p ? stillSteps + 1 : 0;
        if (stillSteps == kMaxStillSteps)
            break;
        p = now;
    }

    PerformClickMode(click, targetX, targetY, hwnd);
}
