// Keys, mouse buttons, pointer moves, text entry and the login sequence, as the game receives
// them. Every operation brings the game window to the foreground, waits a random pause and
// blocks the caller until its last event has been sent and its last pause has passed.
//
// Keys and buttons go only into the game: a press goes out only while the game window is in
// front (Windows may refuse to bring it forward while the player works in another program), and
// is otherwise held back, with its release. A release whose press went out is always sent, so
// nothing stays down. Pointer moves go out only while the game is in front too: the pointer is
// the player's while they work in another program. The timing and the random draws are the same
// whether or not input was held back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

// Presses, clicks and pointer moves held back so far in this process, by reason (they only grow).
struct HeldBackInput {
    std::uint64_t notInFront = 0;  // the game window was not the foreground window
    std::uint64_t refused = 0;     // the system did not insert the event
    std::uint64_t noWindowInFront = 0;  // no window in front at all (the lock screen, an elevation prompt)
    std::uint64_t gameGone = 0;  // the window is no longer the game's (closed, or retitled)
    friend bool operator==(const HeldBackInput&, const HeldBackInput&) = default;
};
HeldBackInput HeldBackInputSoFar();

// Tells whether a window is still the game's; a press or pointer move for one that is not is held
// back. Set by the session for its length; without one every window is taken as the game's.
void SetGameCheck(std::function<bool(platform::WindowHandle)> stillTheGame);

// Tells whether the game may take a key or button press now (it still shows the world the session
// fishes in, not a login screen); asked before every press, never before a release or a pointer
// move, and only once the press would otherwise go out (the game is the window and is in front).
// A press it refuses is held back and counted as the game's going. Set by the session for its
// length; without one every press may go.
void SetPressCheck(std::function<bool(platform::WindowHandle)> mayPress);

// Releases every key and mouse button that this program pressed and has not released yet; safe
// from any thread, and at any moment of another thread's key press or click.
void ReleaseHeldInput();
// The same, for good: from then on no press goes out (the program is ending).
void ReleaseHeldInputForGood();
// The same from a process that is failing (an unhandled fault): it takes no lock, since the
// failing thread may hold it, allocates nothing and sends every release with one call.
void ReleaseHeldInputAfterCrash();
// Lets presses go out again after a release for good (tests only).
void AllowInputAgainForTesting();

// Click modes: the button action that follows a pointer move.
enum class ClickMode { None, Left, Right, Double, LeftDown, LeftUp };

// Presses and releases `key` 1 + extraPresses times.
void PressKey(std::uint16_t key, std::int32_t extraPresses, platform::WindowHandle hwnd);
void PressTwoKeys(std::uint16_t key, std::uint16_t key2, std::int32_t extraPresses, platform::WindowHandle hwnd);

// The click operations act where the pointer stands; x and y only ride along in the button events.
void ClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void DoubleClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void RightClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
// A right click with `key` held, 1 + extraClicks times.
void RightClickMouseAndKey(std::int32_t x,
                           std::int32_t y,
                           std::int32_t extraClicks,
                           platform::WindowHandle hwnd,
                           std::uint16_t key);
void ClickDown(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void ClickUp(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);

// Puts the pointer at screen point (x, y) if the game window is in front; otherwise holds the
// move back like a press. True when the pointer was moved.
bool MovePointerForGame(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);

// Glides the pointer to window point (windowX, windowY) plus 0..2 pixels of jitter, then performs
// `click` there. The glide stops where it is when the game leaves the front.
void MoveMouse(std::int32_t windowX, std::int32_t windowY, ClickMode click, platform::WindowHandle hwnd);

// Performs `click` at screen point (x, y); any value outside the enumeration does nothing.
void PerformClickMode(ClickMode click, std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);

void SendText(std::string text, platform::WindowHandle hwnd);
// Types what `text` says, as the player's own keyboard layout types it: each character by its key
// with the Shift, Ctrl and Alt it needs on the game window's layout, or as a character event where
// no key of the layout makes it. The same pauses, in-front and held-key rules as PressKey.
void TypeText(const std::wstring& text, platform::WindowHandle hwnd);
// Picks character `characterNumber` (1 to 10) from the game's list, then parks the pointer.
void CharacterSelect(std::int32_t characterNumber, platform::WindowHandle hwnd);
void Login(std::string username, std::string password, std::int32_t charList, platform::WindowHandle hwnd);
