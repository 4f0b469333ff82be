// The simulated desktop: the platform seam's second implementation, for fast, repeatable tests.
//
// It owns a virtual millisecond clock that only Sleep advances, a virtual screen, top-level
// windows (title, outer rectangle, client offset, z-order, content that draws them and takes
// their input), the pointer, key states, the foreground window and the clipboard. Every
// injected event is recorded with its virtual time so tests can check exact sequences.
//
// Screen pixels use the platform's layout 0x00BBGGRR (see Rgb below).
#pragma once

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sound.h"

namespace sim {

using platform::Point;
using platform::Rect;
using platform::WindowHandle;

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r & 0xFF) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           (static_cast<std::uint32_t>(b & 0xFF) << 16);
}
constexpr int RedOf(std::uint32_t c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }

// A rectangle of pixels (0x00BBGGRR), row by row from the top.
class Surface {
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint32_t Get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Set(int x, int y, std::uint32_t c) {
        if (Contains(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
    void Fill(std::uint32_t c);
    // Makes the surface width x height with every pixel `fill`, keeping the storage it already has.
    void Reset(int width, int height, std::uint32_t fill = 0);
    // Row y's pixels, left to right (y inside the surface).
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    // Fills the part of `r` that lies inside the surface.
    void FillRect(const Rect& r, std::uint32_t c);
    // Copies `src` with its top-left corner at (x, y), clipped to this surface.
    void Blit(const Surface& src, int x, int y);
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// One monitor of the desktop: where it lies in screen coordinates (the main monitor's top-left
// corner is (0, 0); one left of or above it has negative coordinates) and the scaling its user set.
// A program aware of each monitor's scaling, as Quorvel and the game are, sees every monitor in
// its own pixels: the scaling changes no coordinate, only what the program chooses to draw.
struct Monitor {
    Rect area;
    int scalePercent = 100;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

// What a simulated window's content sees when it is asked to draw or to react.
struct WindowState {
    WindowHandle handle = 0;
    Rect outer;             // screen coordinates
    Point clientOffset;     // client origin relative to the outer corner (frame width, title bar height)
    Point pointer;          // pointer position in window coordinates (relative to the outer corner)
    std::int64_t now = 0;   // virtual clock
    bool foreground = false;
    int scalePercent = 100;  // the scaling of the monitor that shows most of the window (or is nearest)
};

// Draws a simulated window and receives its input. Called with the desktop locked, on the
// thread that caused the call (a capture, an injected event, a Sleep).
class WindowContent {
public:
    virtual ~WindowContent() = default;
    // Paints the whole outer window. `surface` is the outer size and already shows a plain frame
    // and title bar; window coordinates equal surface coordinates.
    virtual void Paint(Surface& surface, const WindowState& state) = 0;
    virtual void OnKey(std::uint16_t /*virtualKey*/, bool /*release*/, const WindowState& /*state*/) {}
    // The character a key press made on the game's layout (after its OnKey), or a character event.
    virtual void OnCharacter(wchar_t /*character*/, const WindowState& /*state*/) {}
    virtual void OnMouseButton(platform::MouseButtonAction /*action*/, const WindowState& /*state*/) {}
    // The virtual clock moved forward to state.now.
    virtual void OnTime(const WindowState& /*state*/) {}

    // A number for what Paint would draw now: two equal answers promise identical drawings of a
    // window of the same size, so the desktop may reuse a frame instead of painting and writing it
    // again. None (the default) promises nothing, and every capture paints afresh.
    virtual std::optional<std::uint64_t> LookVersion(const WindowState& /*state*/) { return std::nullopt; }
    // The first virtual time after state.now at which LookVersion may change if nothing but the
    // clock moves (no input, the pointer still); kLookNeverChanges when it will not. The default
    // promises nothing.
    virtual std::int64_t NextLookChange(const WindowState& state) { return state.now; }
    static constexpr std::int64_t kLookNeverChanges = INT64_MAX;
};

// Something that plays on the simulated desktop's default output (a window's program, or another
// program). Calls come in order of time: `firstFrame` counts frames at `rate` from the clock's 0,
// and a call may skip frames it was not asked for (nobody listened then).
class SoundMaker {
public:
    virtual ~SoundMaker() = default;
    virtual void MixSound(float* out, int frames, int rate, int channels, std::int64_t firstFrame) = 0;
};

struct InjectedEvent {
    enum class Kind { Key, MouseButton, Foreground, PointerSet, Character };
    Kind kind = Kind::Key;
    std::int64_t time = 0;
    std::uint16_t virtualKey = 0;  // Key
    bool release = false;          // Key, Character
    wchar_t character = 0;         // Character
    platform::MouseButtonAction button = platform::MouseButtonAction::LeftDown;  // MouseButton
    int dx = 0, dy = 0;            // MouseButton: the values that rode along
    Point pointer;                 // pointer position after the event (screen)
    WindowHandle target = 0;       // Key/MouseButton: the foreground window; Foreground: the window asked for
};

// A bitmap handed to the simulated clipboard.
struct ClipboardBitmap {
    Surface image;
    int sequence = 0;  // counts every hand-over
};

class Desktop {
public:
    static Desktop& Get();

    // Back to a fresh desktop: one monitor of the size given, no windows, clock 0, pointer at
    // (0, 0), no keys down, empty clipboard, no events, capture cost 1 ms, the random sequence
    // restarted.
    void Reset(int screenWidth = 1920, int screenHeight = 1080);

    // --- monitors
    // The monitors, the main one first (its top-left corner must be (0, 0)); the others lie
    // anywhere around it, side by side or with gaps. The pointer goes only where a monitor is, the
    // screen shows only what lies on one, and a maximised window fills the monitor it is on.
    void SetMonitors(std::vector<Monitor> monitors);
    std::vector<Monitor> Monitors() const;
    // The rectangle around every monitor (what Windows calls the virtual screen).
    Rect VirtualScreen() const;

    // --- windows
    // Adds a window on top of the z-order (not made foreground). Returns its handle.
    WindowHandle AddWindow(const std::wstring& title, const Rect& outer, Point clientOffset,
                           std::shared_ptr<WindowContent> content);
    void RemoveWindow(WindowHandle window);
    void MoveWindow(WindowHandle window, const Rect& outer);
    void RaiseWindow(WindowHandle window);
    // A topmost window (a picture-in-picture video, an overlay) stays above every other one, even
    // the window in front.
    void SetTopmost(WindowHandle window, bool topmost);
    // The user minimises or maximises a window (its outer rectangle goes where Windows puts such
    // windows: -32000, -32000, or the whole of the monitor it is on); Restore brings the normal one
    // back.
    void MinimizeWindow(WindowHandle window);
    void MaximizeWindow(WindowHandle window);
    // A window whose size cannot be set (a game in exclusive fullscreen): SetSize succeeds and
    // changes nothing.
    void SetFixedSize(WindowHandle window, bool fixed);
    bool IsWindow(WindowHandle window) const;
    WindowHandle Foreground() const;
    std::optional<WindowState> StateOf(WindowHandle window) const;

    // --- clock
    std::int64_t Now() const;
    void Advance(std::uint32_t milliseconds);

    // --- pointer and keys (the user's side)
    Point Pointer() const;
    // Where the pointer really goes when anything places it: the screen clamps it, an optional
    // clip rectangle confines it, and an optional hook may change it further (the user's hand).
    void SetPointerClip(std::optional<Rect> clip);
    void SetPointerHook(std::function<Point(Point requested)> hook);
    // Called on every pointer read, so a test can move the pointer "by hand" mid-operation.
    void SetPointerReadHook(std::function<void()> hook);
    void UserMovePointer(Point p);
    void SetUserKeyDown(int virtualKey, bool down);
    // The user brings a window to the front (a click into it): always allowed. kNoWindow: nothing
    // is in front (Windows shows its lock screen or an elevation prompt).
    void UserActivate(WindowHandle window);
    // Windows' foreground lock: while on, a program's request to bring a window forward fails
    // (it is recorded, and nothing changes).
    void SetForegroundLock(bool locked);
    // While on, injected keys and buttons are not inserted (a window of higher integrity in
    // front, the secure desktop, a locked workstation).
    void SetInputBlocked(bool blocked);

    // --- records
    std::vector<InjectedEvent> Events() const;
    void ClearEvents();
    std::optional<ClipboardBitmap> Clipboard() const;
    int CaptureCount() const;
    void SetCaptureCost(std::uint32_t milliseconds);
    // Lets a caller that polls the window skip ahead in virtual time while nothing it could see
    // changes, so that long waits cost no real work. It describes the caller: one that, from its
    // first capture right after another (nothing done in between but reading the clock, the
    // pointer or a window's place), keeps capturing back to back, and decides the same way for the
    // same frame until `givesUpAfterMs` have passed since that capture (a bite watch with its wait
    // time). Once two such captures in a row have shown the same frame, a capture of a frame
    // that stays the same moves the clock to the first capture the caller would make that shows a
    // change, or to its last capture before it gives up, as if it had made every capture between
    // (each counts and costs the capture cost; at cost 0 the clock moves to the change itself).
    // Off (none) by default, and while a pointer-read hook is set.
    void SetPollingWarp(std::optional<std::uint32_t> givesUpAfterMs);
    // What a capture made right after another costs instead of the capture cost (none: the same):
    // the polling caller of SetPollingWarp does more with each of its frames than a single test.
    void SetBackToBackCaptureCost(std::optional<std::uint32_t> milliseconds);
    // What the file system does to the frame files that captures write (all of them while set).
    enum class FrameWriteFault {
        kNone,
        kRefused,            // the file cannot be opened for writing: it keeps what it held
        kPartial,            // the disk fills up half way: half a frame, reported as a failure
        kChangedAfterWrite,  // written whole and reported so, then emptied to half by another program
    };
    void SetFrameWriteFault(FrameWriteFault fault);
    // Captures whose frame the desktop could reuse (painted and written no more), for benchmarks.
    int ReusedFrameCount() const;
    std::vector<std::string> Commands() const;
    void SetDownloadHandler(std::function<bool(const std::wstring& url, const std::wstring& path)> handler);

    // --- sound
    // `owner` is the window whose program plays it (kNoWindow: another program's).
    void AddSoundMaker(WindowHandle owner, std::shared_ptr<SoundMaker> maker);
    // The best source the system offers a listener (the game's own sound by default), and the
    // output's format (48000 Hz, 2 channels by default).
    void SetSoundSystem(platform::SoundSource best);
    platform::SoundSource SoundSystem() const;
    void SetSoundFormat(int rate, int channels);
    // While gone (headphones unplugged), a listener hears nothing and is told once.
    void SetSoundDeviceGone(bool gone);
    bool SoundDeviceGone() const;
    // The default output's name ("Speakers" at first); a listener follows a change.
    void SetDefaultOutputName(const std::string& name);
    std::string DefaultOutputName() const;
    // While muted, what `owner`'s program plays is heard nowhere (its sound off in the background).
    void SetSoundMuted(WindowHandle owner, bool muted);
    // While deaf, the game's own sound (process loopback) carries nothing of what any program plays,
    // as when the game's sound is played by a process outside its tree.
    void SetProcessLoopbackDeaf(bool deaf);
    // What `source` carries of frames [firstFrame, firstFrame + frames), mixed into `out`
    // (interleaved at the output's format); every maker moves on, heard or not.
    void MixSound(platform::SoundSource source, WindowHandle game, std::int64_t firstFrame, int frames, float* out);
    int SoundRate() const;
    int SoundChannels() const;

    // --- screen
    // The main monitor's size.
    int ScreenWidth() const;
    int ScreenHeight() const;
    // What is visible in `area` (screen coordinates): windows by z-order over the desktop
    // background where a monitor shows them, black elsewhere, never the pointer.
    Surface Compose(const Rect& area) const;

    // --- the seam's operations (platform::* forwards here)
    std::vector<WindowHandle> Find(const std::wstring& title) const;  // top of the z-order first
    std::wstring ClassName(WindowHandle window) const;
    // The topmost window whose outer rectangle holds the pointer, or 0.
    WindowHandle WindowUnderPointer() const;
    // Gives a window a class name (windows have "" unless given one).
    void SetClassName(WindowHandle window, const std::wstring& className);
    void SetTitle(WindowHandle window, const std::wstring& title);
    Rect WindowRect(WindowHandle window) const;
    bool SetSize(WindowHandle window, int width, int height);
    bool Restore(WindowHandle window);
    bool BringToForeground(WindowHandle window);
    Point ReadPointer();
    bool PlacePointer(int x, int y);
    // False (and nothing recorded or delivered) while input is blocked.
    bool InjectKey(std::uint16_t virtualKey, bool release);
    bool InjectMouseButton(platform::MouseButtonAction action, int dx, int dy);
    // The keyboard layout the game window's thread has: the US one, or the German one (where "/"
    // is Shift+7). Only printable ASCII, Enter and a few German letters have keys.
    enum class Layout { Us, German };
    void SetKeyboardLayout(Layout layout);
    std::optional<platform::KeyStroke> KeyStrokeFor(wchar_t character) const;
    // False (and nothing recorded) while input is blocked.
    bool InjectCharacter(wchar_t character, bool release);
    // Releases of keys and buttons (the buttons by their key codes) sent as one batch.
    void InjectReleasesAtOnce(const std::uint16_t* keys, int count);
    int ReleaseBatches() const;
    // Whether the program keeps the computer and the display awake.
    void SetKeptAwake(bool awake);
    bool KeptAwake() const;
    // The notification sounds the program played.
    void PlaySound();
    int SoundsPlayed() const;
    // Held by the user or by injected input (a button down counts as its key down).
    bool IsKeyDown(int virtualKey) const;
    // Held now, and pressed since the last look (which the look clears), as the system keeps it.
    platform::KeyLook LookAtKey(int virtualKey);
    std::uint32_t ScreenPixel(int x, int y) const;
    platform::CaptureResult Capture(WindowHandle window, const std::wstring& path, bool offerOnClipboard);
    bool Download(const std::wstring& url, const std::wstring& path);
    int Run(const std::string& command);

    static constexpr std::uint32_t kBackground = Rgb(0x20, 0x40, 0x80);
    static constexpr std::uint32_t kFrameColor = Rgb(0xC0, 0xC0, 0xC0);
    static constexpr std::uint32_t kTitleColor = Rgb(0x00, 0x50, 0xA0);

private:
    Desktop() = default;
    struct Window {
        WindowHandle handle;
        std::wstring title;
        std::wstring className;
        Rect outer;
        Point clientOffset;
        std::shared_ptr<WindowContent> content;
        std::optional<Rect> normal;  // while minimised or maximised: the rectangle Restore brings back
        bool fixedSize = false;
        bool topmost = false;
    };
    // Which frame a capture would show: the desktop's own state and every overlapping window's
    // look. Equal keys mean equal frames; an empty key (a window that cannot tell) matches nothing.
    struct FrameKey {
        WindowHandle window = 0;
        Rect area;
        std::uint64_t layout = 0;
        std::vector<std::pair<WindowHandle, std::uint64_t>> looks;
        bool known = false;
        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };
    FrameKey FrameKeyLocked(WindowHandle window, const Rect& area) const;
    // The earliest next look change among the windows that overlap `area`.
    std::int64_t NextChangeLocked(const Rect& area) const;
    // Writes a capture's frame file and notes what the file looked like afterwards.
    platform::CaptureResult WriteFrameLocked(const Surface& frame, const std::string& file);
    // Moves the clock forward, letting the windows live through it (no caller activity).
    void AdvanceLocked(std::uint32_t milliseconds);
    // How far a capture of a polling caller may skip ahead (see SetPollingWarp): the captures
    // skipped and the milliseconds they take.
    struct Warp {
        int captures = 0;
        std::int64_t milliseconds = 0;
    };
    Warp PollingWarpLocked(const Rect& area, std::uint32_t cost) const;
    const Window* FindWindowLocked(WindowHandle h) const;
    Window* FindWindowLocked(WindowHandle h);
    WindowState StateLocked(const Window& w) const;
    Point ConfinePointerLocked(Point p) const;
    // What a key going down types with the modifiers now held, as the system translates it.
    std::optional<wchar_t> CharacterForKeyLocked(std::uint16_t virtualKey) const;
    // Composes into `out`, reusing its storage.
    Surface ComposeLocked(const Rect& area, Surface out = {}) const;
    void Record(InjectedEvent e);
    // Records a keyboard event (a key or a character) for the window in front and hands it to
    // that window's content.
    void DeliverKeyboardEventLocked(InjectedEvent e, const std::function<void(WindowContent&, const WindowState&)>& deliver);

    // The monitor that shows most of `r`, or the nearest one when none shows any of it.
    const Monitor& MonitorOfLocked(const Rect& r) const;
    bool OnAMonitorLocked(int x, int y) const;

    mutable std::recursive_mutex mutex_;
    std::vector<Monitor> monitors_{Monitor{{0, 0, 1920, 1080}}};
    std::vector<Window> windows_;  // bottom to top
    WindowHandle nextHandle_ = 0x100;
    WindowHandle foreground_ = 0;
    bool foregroundLocked_ = false;
    FrameWriteFault frameWriteFault_ = FrameWriteFault::kNone;
    bool inputBlocked_ = false;
    std::int64_t now_ = 0;
    Point pointer_;
    std::optional<Rect> pointerClip_;
    std::function<Point(Point)> pointerHook_;
    std::function<void()> pointerReadHook_;
    // Virtual-key codes of the mouse buttons: a button held down reads as its key held down.
    static constexpr int kLeftButtonKey = 0x01;
    static constexpr int kRightButtonKey = 0x02;
    bool keyInjected_[256] = {};
    bool keyUser_[256] = {};
    bool keyPressedSinceLook_[256] = {};
    int releaseBatches_ = 0;
    bool keptAwake_ = false;
    int soundsPlayed_ = 0;
    struct PlacedMaker {
        WindowHandle owner;
        std::shared_ptr<SoundMaker> maker;
    };
    std::vector<PlacedMaker> soundMakers_;
    std::vector<float> soundScratch_;
    platform::SoundSource soundSystem_ = platform::SoundSource::GameProcess;
    int soundRate_ = 48000;
    int soundChannels_ = 2;
    bool soundDeviceGone_ = false;
    std::string defaultOutputName_ = "Speakers";
    std::vector<WindowHandle> soundMuted_;
    bool processLoopbackDeaf_ = false;
    Layout keyboardLayout_ = Layout::Us;
    std::vector<InjectedEvent> events_;
    std::optional<ClipboardBitmap> clipboard_;
    std::optional<Surface> lastFrameImage_;  // what the last capture composed, for reuse
    mutable Surface paintScratch_;  // each window is painted here before it goes onto a composition
    int clipboardSequence_ = 0;
    int captureCount_ = 0;
    std::uint32_t captureCost_ = 1;
    // Bumped by everything a caller does to the desktop (not by reads, nor by a capture's own
    // cost), and, in `layout_`, by whatever moves, adds, removes or restacks windows.
    std::uint64_t activity_ = 0;
    std::uint64_t layout_ = 0;
    // The last capture: its frame's key (the frame itself is lastFrameImage_), the activity count
    // right after it, the file written for it and how many captures in a row came back to back.
    FrameKey lastFrame_;
    std::uint64_t activityAfterCapture_ = 0;
    std::filesystem::path lastFramePath_;
    std::filesystem::file_time_type lastFrameWritten_{};
    std::uintmax_t lastFrameSize_ = 0;
    int backToBack_ = 0;             // captures in a row made right after the one before
    std::int64_t backToBackFrom_ = 0;  // when the first of them began
    std::optional<std::uint32_t> pollingGivesUpAfter_;
    std::optional<std::uint32_t> backToBackCost_;
    int reusedFrames_ = 0;
    std::vector<std::string> commands_;
    std::function<bool(const std::wstring&, const std::wstring&)> downloadHandler_;
};

// Writes `image` as a frame file (platform/frame_file.h), as a capture on Windows writes it.
// False when the file cannot be written.
bool WriteBmp32(const Surface& image, const std::string& path);

// File names cross the seam as wide strings; on Linux they are stored as UTF-8.
std::string NarrowPath(const std::wstring& path);

}  // namespace sim
