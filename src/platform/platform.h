// The platform seam: every operation that the portable code needs from the operating system.
//
// Two implementations exist and one is chosen at link time:
//   platform/win32/  the real Windows API (links as quorvel_platform_win32)
//   platform/sim/    a simulated desktop with a virtual clock (links as quorvel_platform_sim)
//
// Only portable types cross this seam. Results that the program never examines are still
// returned where the underlying call has one, so tests can look at them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A top-level window, as an opaque number; 0 names no window.
using WindowHandle = std::uintptr_t;
constexpr WindowHandle kNoWindow = 0;

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Screen rectangle; right and bottom are exclusive, as the window manager reports them.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Colour of a screen pixel laid out as 0x00BBGGRR, or this marker when it cannot be read.
constexpr std::uint32_t kInvalidColor = 0xFFFFFFFFu;

// What one mouse button event does: press or release the left or the right button.
enum class MouseButtonAction { LeftDown, LeftUp, RightDown, RightUp };

// --- Windows -----------------------------------------------------------------------------------

// The top-level windows whose title is exactly `title`, top of the z-order first.
std::vector<WindowHandle> FindTopLevelWindows(const std::wstring& title);

// The window's class name ("" for an invalid handle).
std::wstring WindowClassName(WindowHandle window);

// The window's outer rectangle in screen coordinates, frame and title bar included.
// An invalid handle gives an empty rectangle (all zero).
Rect GetWindowRect(WindowHandle window);

// Sets the window's outer size; the window keeps its place and its stacking (nor is its owner restacked).
bool SetWindowSize(WindowHandle window, int width, int height);

// Brings a minimised or maximised window back to its normal place and size, as its restore
// button does; a normal window is left as it is. True when it was minimised or maximised.
bool RestoreWindow(WindowHandle window);

// Asks for the window to be brought to the foreground so that it receives the keyboard input.
// Windows refuses this whenever the foreground lock applies (another program is in use): the
// result says whether it happened, and IsInFront is what decides where input would go.
bool BringToForeground(WindowHandle window);

// True when the window's top-level root is the foreground window now, so that a key or button
// sent now goes to it and to nothing else.
bool IsInFront(WindowHandle window);

// True when the window's top-level root is the window under the pointer now, so that a mouse
// button pressed now goes to it (whatever is in front).
bool IsUnderPointer(WindowHandle window);

// False while no window of the user's desktop is in front: Windows then shows its lock screen or
// an elevation prompt on a desktop of its own.
bool SomeWindowIsInFront();

// --- Pointer and input -------------------------------------------------------------------------

Point GetPointerPosition();
bool SetPointerPosition(int x, int y);

// One keyboard event as SendInput sends it: virtual-key code alone (scan code 0), press or release.
// False when the system did not insert it (input blocked: a window of higher integrity in front,
// the secure desktop of an elevation prompt, a locked workstation).
bool SendKeyEvent(std::uint16_t virtualKey, bool release);

// How the keyboard layout of the window's thread types a character: its key and the Shift, Ctrl
// and Alt it needs (what VkKeyScanEx answers for that layout); none when no key of it does.
struct KeyStroke {
    std::uint16_t virtualKey = 0;
    bool shift = false, ctrl = false, alt = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};
std::optional<KeyStroke> KeyStrokeFor(wchar_t character, WindowHandle window);

// One keyboard event that carries a character rather than a key (KEYEVENTF_UNICODE), for one that
// no key of the layout makes. False when the system did not insert it.
bool SendCharacterEvent(wchar_t character, bool release);

// One mouse button event. dx and dy ride along in the event but move nothing: the button acts
// where the pointer is. False when the system did not insert it, as for keys.
bool SendMouseButtonEvent(MouseButtonAction action, int dx, int dy);

// Releases the keys given (virtual-key codes; those of the mouse buttons release the buttons)
// with one call into the system, taking no lock and allocating nothing: for a failing process.
void SendReleasesAtOnce(const std::uint16_t* keys, int count);

// True while the key (a virtual-key code; the mouse buttons have theirs) is held down, whichever
// window has the keyboard.
bool IsKeyDown(int virtualKey);

// One look at a key, whichever window has the keyboard: held now, and pressed at some moment since
// the last look at it (a press too short for the looks to catch it down). The second may also be
// taken by another program that looks at the same key, so it only adds to `down`.
struct KeyLook {
    bool down = false;
    bool pressedSinceLastLook = false;
};
KeyLook LookAtKey(int virtualKey);

// --- Screen ------------------------------------------------------------------------------------

// One screen pixel as 0x00BBGGRR, or kInvalidColor.
std::uint32_t GetScreenPixel(int x, int y);

// What a capture did to its file: whether the file now holds the new frame, whole, and when not,
// why (the system's message in UTF-8, or what went wrong before the file).
struct CaptureResult {
    bool written = false;
    std::string error;
};

// Whether a capture also puts its frame on the clipboard: the screenshot command offers it; the
// session's many captures leave whatever the player copied where it is.
enum class ClipboardOffer { None, Frame };

// Copies what is visible on the screen under the window's outer rectangle (other windows
// included, never the pointer), writes it to `path` as a frame file (platform/frame_file.h)
// and, when asked, puts it on the clipboard as a bitmap. A file that could not be written whole
// holds no frame at all afterwards (never part of one, never an older one), as far as the
// system lets.
CaptureResult CaptureWindowToBmp(WindowHandle window, const std::wstring& path, ClipboardOffer offer);

// --- Time and chance ---------------------------------------------------------------------------

// Blocks the calling thread for `milliseconds`.
void Sleep(std::uint32_t milliseconds);

// Milliseconds since the process started (a steady clock, never processor time).
std::int64_t Clock();

// The classic Windows runtime generator: seed 1, never reseeded, values 0 to 32767.
// The same sequence on every platform and shared by every thread of the process.
int Rand();

// While `awake`, neither the computer nor the display goes to sleep (a sleeping display shows no
// frames); afterwards they may again. For the calling thread, which must be the one that asked.
void KeepSystemAwake(bool awake);

// Plays the system's notification sound and returns at once (it plays on by itself).
void PlayNotificationSound();

// --- Network and commands ----------------------------------------------------------------------

// Fetches `url` into the file `path`, fresh from the server (never from a cache). True when the platform call succeeded; the content must
// still be checked (an HTTP error page can arrive as a "successful" download).
bool DownloadUrlToFile(const std::wstring& url, const std::wstring& path);

// Runs `command` through the command interpreter and returns its result.
int RunCommand(const std::string& command);

}  // namespace platform
