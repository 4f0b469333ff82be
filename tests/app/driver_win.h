// Drives the real Quorvel.exe and pond.exe as a user (or an accessibility tool) would: it finds
// windows by their texts and places, reads texts and states, injects keys and clicks with
// SendInput, sends messages to controls and reads the screen. The end-to-end tests and the demo
// share it.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win_handles.h"

namespace e2e {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `deadline` passes, dispatching this thread's window messages
// meanwhile (the driver's own viewer window lives on it).
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);

// Dispatches pending window messages of this thread.
void PumpMessages();

// --- Processes ----------------------------------------------------------------------------------

class Process {
  public:
    Process() = default;
    // Starts `executable` with `arguments` in `workingDirectory`.
    Process(const std::wstring& executable, const std::wstring& arguments, const std::wstring& workingDirectory);
    // Takes over a running process by its id (one that another process started).
    static Process Attach(DWORD processId);
    ~Process();
    Process(Process&&) = default;
    Process& operator=(Process&&) = default;

    bool Running() const;
    bool WaitForExit(std::chrono::milliseconds deadline);
    void Terminate();
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return handle_.get(); }
    // Processor time (user + kernel) the process has used, in 100 ns units: in all, and per thread
    // (by thread id) as the system's process list tells.
    std::uint64_t CpuTime() const;
    std::map<DWORD, std::uint64_t> ThreadCpuTimes() const;
    // Kernel handles and working set (bytes) as the system's process list tells; Wine answers
    // GetProcessHandleCount for another process with 0 but fills the list.
    std::pair<std::uint32_t, std::uint64_t> HandlesAndWorkingSet() const;

  private:
    win::KernelHandle handle_;
    DWORD id_ = 0;
};

// --- Screen and input ---------------------------------------------------------------------------

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0x00RRGGBB, rows from the top
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

Pixels CaptureScreen(const RECT& area);
// The bitmap on the clipboard (as a device-independent bitmap), if there is one.
std::optional<Pixels> ReadClipboardBitmap();
// Points that have exactly `colour`.
std::vector<POINT> FindColour(const Pixels& pixels, std::uint32_t colour);

void MovePointer(int x, int y);
void ClickAt(int x, int y);
void ClickWindow(HWND window);  // in the middle of the control
void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
void PressKey(WORD virtualKey);
// Types text with the keys of a US keyboard: digits, letters, '-', '.' and the space.
void TypeKeys(const std::wstring& text);
// Holds a key until `condition` holds (or the deadline passes), then lets it go.
bool HoldKeyUntil(WORD virtualKey, const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
RECT WindowRectOf(HWND window);
// The window's rectangle in the client coordinates of `reference`.
RECT RectIn(HWND window, HWND reference);
POINT ClientOrigin(HWND window);

// --- Quorvel ------------------------------------------------------------------------------------

// Every descendant window of a top-level window, with what a tool sees of it.
struct Control {
    HWND handle = nullptr;
    std::wstring className;
    std::wstring text;
    RECT rect{};  // in the main window's client coordinates
    bool enabled = false;
    bool visible = false;
};

// A message box: its title, its text and its buttons' texts.
struct MessageBoxSeen {
    HWND handle = nullptr;
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;
};

class Quorvel {
  public:
    // Starts Quorvel.exe in `workingDirectory` and waits for its main window.
    Quorvel(const std::wstring& executable, const std::wstring& workingDirectory);
    // Takes over the instance whose main window is `window` (one that another instance started).
    explicit Quorvel(HWND window);

    bool Ready() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    Process& Proc() { return process_; }

    std::vector<Control> Controls() const;
    // The control with this text, or the one at this designed place (client coordinates of the main
    // window at the design's 6 x 13 cell, scaled by the layout font's cell as the window is).
    HWND ByText(const std::wstring& text) const;
    HWND ByPlace(int x, int y) const;

    // What the window shows, for a report when a step does not take: the status, any message box,
    // the position boxes, Start's state, the foreground window and the last lines of the log.
    std::string Describe() const;

    HWND Log() const;
    std::wstring LogText() const;  // line breaks as "\n"
    std::vector<std::wstring> LogLines() const;
    std::wstring Status() const;  // the status label's text
    HWND StatusLabel() const;

    // Clicks a control as a user: brings the window forward and clicks the control's middle.
    void Click(HWND control);
    // Clicks into a number box and types `text` key by key (the box's key filter applies).
    void TypeInto(HWND box, const std::wstring& text);
    // Replaces a box's whole text as pasting would (no key filter).
    void Paste(HWND box, const std::wstring& text);

    // The message box that the main window owns, once one is open.
    std::optional<MessageBoxSeen> WaitForMessageBox(std::chrono::milliseconds deadline = 10s) const;
    bool MessageBoxOpen() const;
    void DismissMessageBox(const MessageBoxSeen& box);

    // Chooses an item of the File menu by its text.
    bool ChooseFileMenuItem(const std::wstring& item);

  private:
    Process process_;
    HWND window_ = nullptr;
};

// Finds a visible top-level window with this title, other than `except`.
HWND FindTopLevel(const std::wstring& title, HWND except = nullptr);

// --- The practice pond --------------------------------------------------------------------------

struct PondOptions {
    std::uint32_t seed = 7;
    POINT position{440, 40};
    std::wstring scene = L"dark";
    int indicator[3] = {255, 209, 0};
    // A sweep takes 5 to 9 s under Wine (each test about 30 ms, more on a busy machine): a bite that
    // comes later lets it reach any landing place first, so every catch can be watched.
    int biteMin = 10000;
    int biteMax = 12000;
    int landMs = 300;
};

class Pond {
  public:
    Pond(const std::wstring& executable,
         const PondOptions& options,
         const std::wstring& statsPath,
         const std::wstring& workingDirectory);

    bool Ready() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    std::uint32_t Indicator() const { return indicator_; }
    std::map<std::string, int> Stats() const;
    int Stat(const std::string& name) const;
    void Close();

  private:
    Process process_;
    HWND window_ = nullptr;
    std::wstring statsPath_;
    std::uint32_t indicator_ = 0;
};

// --- The user's calibration ---------------------------------------------------------------------

struct Calibration {
    bool ok = false;
    std::string failure;
    POINT position{};  // the bobber colour position, in frame pixels
    std::uint32_t colour = 0;
    bool clipboardHeldFrame = false;
};

// Casts, finds the bobber with the pointer, takes the screenshot with F5, shows the frame from the
// clipboard in a viewer over the game, picks the indicator colour from it with the ink button and
// Enter, and types the position into the boxes.
Calibration CalibrateAsUser(Quorvel& app, Pond& pond, const std::function<void(const std::string&)>& note);

// Paths of the build tree as Windows sees them (drive Z:).
std::wstring BinaryDir();
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace e2e
