/*
 * Drives the program under test and a practice pond from outside, as separate processes, with
 * synthesised mouse and keyboard input, window messages and pixels read off the screen. Nearly
 * every step acts first and then polls for a visible effect through WaitFor, which also dispatches
 * this thread's own messages, so a viewer window opened here keeps painting meanwhile. Controls
 * are found by text or by layout position on each call instead of being remembered. The
 * calibration at the end joins it all: pond counters and log lines are counted before an action,
 * and a higher count afterwards proves that the action took effect.
 */
#include "app/driver_win.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "pond/pond.h"
#include "ui/layout_win.h"

namespace e2e {

// Empties this thread's message queue without blocking. Windows created by the driver live on this
// thread and are painted only while somebody calls this.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Tests the condition before looking at the clock, so it runs at least once even with a deadline
// of zero. Conditions may have side effects: several callers assign the thing they wait for inside
// the lambda. A slow condition can overrun the deadline, since the time is checked only between
// calls.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        PumpMessages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

// Copies char by char with no code page conversion, so only ASCII text comes out right.
std::wstring Widen(const std::string& text) {
    return {text.begin(), text.end()};
}

// Anything outside ASCII becomes a question mark, which keeps notes and failure texts printable
// but loses the original character.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

std::wstring BinaryDir() {
    return Widen(QUORVEL_BINARY_DIR);
}

// --- Processes ----------------------------------------------------------------------------------

Process::Process(const std::wstring& executable, const std::wstring& arguments, const std::wstring& workingDirectory) {
    // The path is quoted so that one with spaces stays a single argument. The string must be a
    // writable local, because CreateProcessW may modify the command line buffer it is given.
    std::wstring commandLine = L"\"" + executable + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &info)) {
        // Only the process handle is kept; the thread handle has to be closed here or it would
        // leak. When creation fails the handle stays empty, and Running then reports false.
        handle_.reset(info.hProcess);
        CloseHandle(info.hThread);
        id_ = info.dwProcessId;
    }
}

// Takes hold of a process that is already running. If it cannot be opened, the returned object
// holds no handle and counts as not running.
Process Process::Attach(DWORD processId) {
    Process process;
    process.handle_.reset(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
    if (process.handle_)
        process.id_ = processId;
    return process;
}

// Destroying the object ends the process it holds, and that includes one obtained through Attach.
Process::~Process() {
    Terminate();
}

// A process handle becomes signalled when the process ends, so a wait of zero milliseconds that
// times out means it is still alive.
bool Process::Running() const {
    return handle_ && WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT;
}

// True at once when there is no process to wait for, so a failed start looks the same as a
// finished run here.
bool Process::WaitForExit(std::chrono::milliseconds deadline) {
    return !handle_ || WaitFor([&] { return !Running(); }, deadline);
}

void Process::Terminate() {
    if (Running()) {
        // TerminateProcess returns before the process is really gone, so the wait of up to five
        // seconds lets its files and windows be released before the caller goes on.
        TerminateProcess(handle_.get(), 1);
        WaitForSingleObject(handle_.get(), 5000);
    }
}

namespace {

// Processor time of another process from the system's process list: the process's own times and,
// per thread, its user and kernel time. (Wine answers GetProcessTimes for another process with the
// caller's own times; the process list it fills from each thread's real accounting.)
struct ProcessTimes {
    // User plus kernel time, in the system's units of 100 nanoseconds, as are the thread times
    // below.
    std::uint64_t process = 0;
    std::map<DWORD, std::uint64_t> threads;  // by thread id
    std::uint32_t handles = 0;
    std::uint64_t workingSet = 0;  // bytes
};

// Takes a snapshot of all processes, then walks its records until the one with this id is found.
// Gives nothing when the query is unavailable or fails, or when the id is not listed.
std::optional<ProcessTimes> TimesFromProcessList(DWORD processId) {
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    // Looked up at run time and only once, on the first call. The cast through void* avoids a
    // warning about converting between unrelated function types.
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return std::nullopt;
    constexpr ULONG kSystemProcessInformation = 5;
    // The 64-bit layout: the process record, then one record per thread.
    constexpr std::size_t kProcessUserTime = 0x28, kProcessKernelTime = 0x30, kProcessId = 0x50, kHandleCount = 0x60,
                          kWorkingSet = 0x90;
    constexpr std::size_t kThreadsStart = 0x100, kThreadRecord = 0x50, kThreadKernel = 0x00, kThreadUser = 0x08,
                          kThreadId = 0x30;
    std::vector<std::uint8_t> buffer(1 << 20);
    ULONG needed = 0;
    LONG status;
    // The list can grow between two calls, so the size is retried in a loop. The buffer starts at
    // 1 MiB and at least doubles each time, or jumps to the size the system asked for if that is
    // larger.
    while ((status = query(kSystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
    }
    if (status < 0)
        return std::nullopt;
    // Copies eight bytes with memcpy instead of dereferencing a cast pointer, which keeps the
    // access valid whatever the alignment.
    const auto read = [&](std::size_t offset) {
        std::uint64_t value = 0;
        std::memcpy(&value, buffer.data() + offset, sizeof value);
        return value;
    };
    for (std::size_t at = 0;;) {
        ULONG next = 0, threads = 0;
        std::memcpy(&next, buffer.data() + at, sizeof next);
        std::memcpy(&threads, buffer.data() + at + 4, sizeof threads);
        if (read(at + kProcessId) == processId) {
            ProcessTimes times;
            for (ULONG t = 0; t < threads; ++t) {
                // Thread records follow the process record back to back. For the third thread, t =
                // 2, the record starts at 0x100 + 2 * 0x50 = 0x1A0 from the process record, and
                // its id is read at 0x1D0.
                const std::size_t record = at + kThreadsStart + t * kThreadRecord;
                times.threads[static_cast<DWORD>(read(record + kThreadId))] =
                    read(record + kThreadKernel) + read(record + kThreadUser);
            }
            times.process = read(at + kProcessUserTime) + read(at + kProcessKernelTime);
            // The handle count is a 32-bit field, so the cast keeps the low half of the eight
            // bytes read and drops the neighbouring field.
            times.handles = static_cast<std::uint32_t>(read(at + kHandleCount));
            times.workingSet = read(at + kWorkingSet);
            return times;
        }
        // Each record gives the distance to the next one, and a distance of zero marks the last.
        // Without this test the walk would stay on the last record for ever.
        if (next == 0)
            return std::nullopt;
        at += next;
    }
}

}  // namespace

// Both figures are zero when the process is not in the list, so a caller cannot tell that from a
// real zero.
std::pair<std::uint32_t, std::uint64_t> Process::HandlesAndWorkingSet() const {
    const auto times = TimesFromProcessList(id_);
    return times ? std::pair{times->handles, times->workingSet} : std::pair<std::uint32_t, std::uint64_t>{0, 0};
}

std::map<DWORD, std::uint64_t> Process::ThreadCpuTimes() const {
    const auto times = TimesFromProcessList(id_);
    return times ? times->threads : std::map<DWORD, std::uint64_t>{};
}

std::uint64_t Process::CpuTime() const {
    if (const auto times = TimesFromProcessList(id_)) {
        std::uint64_t threadSum = 0;
        for (const auto& [id, time] : times->threads)
            threadSum += time;
        // The thread sum and the process's own figure may disagree, so the larger is used. Thread
        // times of 30 and 20 beside a process figure of 40 give 50.
        return std::max(threadSum, times->process);
    }
    // Reached only when the process list gave nothing. The values are in the same 100-nanosecond
    // units, so results from both paths can be compared.
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(handle_.get(), &created, &exited, &kernel, &user))
        return 0;
    const auto value = [](FILETIME t) {
        // FILETIME splits a 64-bit number into two halves: a high part of 1 and a low part of 5
        // make 4294967301.
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

// --- Screen and input ---------------------------------------------------------------------------

Pixels CaptureScreen(const RECT& area) {
    // Copies the area, given in screen coordinates, into a bitmap whose memory can be read
    // directly. An empty area or a failed bitmap gives Pixels without any content, so callers
    // should look at the width before asking for a pixel.
    Pixels pixels;
    pixels.width = area.right - area.left;
    pixels.height = area.bottom - area.top;
    if (pixels.width <= 0 || pixels.height <= 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    // A negative height asks for rows stored from the top down, so row 0 in memory is the top row
    // of the area.
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    win::WindowDc screen;
    win::MemoryDc memory(screen.get());
    void* bits = nullptr;
    win::GdiObject<HBITMAP> bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    {
        win::SelectGuard select(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, pixels.width, pixels.height, screen.get(), area.left, area.top, SRCCOPY);
    }
    // GDI may batch drawing calls. The batch must be flushed before the bitmap's memory is read
    // directly, or the copy might not have happened yet.
    GdiFlush();
    const auto* source = static_cast<const std::uint32_t*>(bits);
    pixels.argb.assign(source, source + static_cast<std::size_t>(pixels.width) * pixels.height);
    // The top byte of a 32-bit screen pixel carries no colour and may hold anything. Clearing it
    // lets colours be compared with a plain equality test.
    for (auto& p : pixels.argb)
        p &= 0x00FFFFFF;
    return pixels;
}

std::optional<Pixels> ReadClipboardBitmap() {
    win::ClipboardSession clipboard;
    if (!clipboard.open())
        return std::nullopt;
    // The clipboard keeps ownership of this memory, so it is locked and unlocked here but never
    // freed.
    HANDLE data = GetClipboardData(CF_DIB);
    if (!data)
        return std::nullopt;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    if (!header)
        return std::nullopt;
    std::optional<Pixels> result;
    const int bitCount = header->biBitCount;
    // Other depths and compressed formats leave the result empty, which the caller sees in the
    // same way as a clipboard without a bitmap.
    if ((bitCount == 24 || bitCount == 32) &&
        (header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS)) {
        Pixels pixels;
        pixels.width = header->biWidth;
        pixels.height = std::abs(header->biHeight);
        // A positive height means that the bottom row is stored first. In a frame 4 rows high, y =
        // 0 is then read from stored row 3.
        const bool bottomUp = header->biHeight > 0;
        // With the 40-byte header, three 4-byte colour masks stand between header and pixels, 12
        // bytes in all. Larger headers contain the masks themselves, so nothing extra is skipped
        // for them.
        const std::size_t masks = header->biCompression == BI_BITFIELDS && header->biSize == 40 ? 12 : 0;
        const auto* base = reinterpret_cast<const std::uint8_t*>(header) + header->biSize + masks;
        // Each row is padded to a multiple of four bytes. A 24-bit row of 5 pixels has 120 bits:
        // (120 + 31) / 32 = 4 units, so 16 bytes for 15 bytes of colour.
        const std::size_t stride = ((static_cast<std::size_t>(pixels.width) * bitCount + 31) / 32) * 4;
        pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
        for (int y = 0; y < pixels.height; ++y) {
            const auto* row = base + stride * static_cast<std::size_t>(bottomUp ? pixels.height - 1 - y : y);
            for (int x = 0; x < pixels.width; ++x) {
                const auto* p = row + static_cast<std::size_t>(x) * (bitCount / 8);
                // The bytes of a pixel lie in the order blue, green, red, hence the reversed
                // indices.
                pixels.argb[static_cast<std::size_t>(y) * pixels.width + x] = Rgb(p[2], p[1], p[0]);
            }
        }
        result = std::move(pixels);
    }
    // Every path after the successful lock comes through here, so an early return added above
    // would leave the memory locked.
    GlobalUnlock(data);
    return result;
}

// Exact matches only, with no tolerance, listed row by row from the top and from left to right
// within a row.
std::vector<POINT> FindColour(const Pixels& pixels, std::uint32_t colour) {
    std::vector<POINT> found;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.At(x, y) == colour)
                found.push_back({x, y});
        }
    }
    return found;
}

void MovePointer(int x, int y) {
    SetCursorPos(x, y);
    // An absolute move as well, so that the window under the pointer hears of it.
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute moves use a scale from 0 to 65535 across the primary screen. At a width of 1920, x
    // = 0 maps to 0 and x = 1919 to 65535, which is why the divisor is the width less one.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    input.mi.dx = MulDiv(x, 65535, width - 1);
    input.mi.dy = MulDiv(y, 65535, height - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
    // Input is delivered asynchronously, so the position is read back until it matches. A pointer
    // that has not arrived after one second is not reported, and the caller goes on.
    WaitFor(
        [&] {
            POINT p;
            return GetCursorPos(&p) && p.x == x && p.y == y;
        },
        1s);
}

void ClickAt(int x, int y) {
    MovePointer(x, y);
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, so no other input can slip in between them.
    SendInput(2, inputs, sizeof inputs[0]);
}

// Clicks the middle of the window as it lies on the screen now. Whatever covers that point
// receives the click, so the window has to be in front.
void ClickWindow(HWND window) {
    const RECT r = WindowRectOf(window);
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

namespace {

void SendKey(WORD virtualKey, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// Virtual key codes of digits and letters equal the ASCII codes of the digits and capitals, so a
// small letter is shifted to its capital. No Shift key is sent, so L'b' and L'B' press the same
// key. Zero means that there is no key for the character.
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
        // Characters without a key are silently skipped.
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
    // The next repeat is timed from when the previous one was sent, so a slow condition makes
    // repeats rarer instead of letting them pile up.
    auto nextRepeat = std::chrono::steady_clock::now() + 500ms;
    KeyDown(virtualKey);
    bool held = false;
    // The condition is evaluated before the clock, so an effect that shows up just as time runs
    // out still counts as success.
    while (!(held = condition()) && std::chrono::steady_clock::now() < end) {
        PumpMessages();
        std::this_thread::sleep_for(5ms);
        if (std::chrono::steady_clock::now() >= nextRepeat) {
            KeyDown(virtualKey);
            nextRepeat = std::chrono::steady_clock::now() + 33ms;
        }
    }
    // The key is released on success and on timeout alike; a key left down would disturb all later
    // input.
    KeyUp(virtualKey);
    return held;
}

std::wstring WindowText(HWND window) {
    // The messages are sent directly because GetWindowTextW does not fetch the text of a control
    // in another process. Each send blocks until the window's own thread answers.
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One place more than the length, for the terminating null that WM_GETTEXT writes. The count
    // it returns leaves the null out, so the resize below trims it again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

RECT WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT RectIn(HWND window, HWND reference) {
    RECT r = WindowRectOf(window);
    // A RECT is laid out as two points, so both corners are converted in one call, from screen
    // coordinates to the client area of the reference window.
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

POINT ClientOrigin(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// Finds a visible top-level window by its exact title. The search state travels through the LPARAM
// because a lambda used as a Windows callback cannot capture; returning FALSE stops the
// enumeration at the first match.
HWND FindTopLevel(const std::wstring& title, HWND except) {
    struct Search {
        const std::wstring* title;
        HWND except;
        HWND found;
    } search{&title, except, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (window != s->except && IsWindowVisible(window) && WindowText(window) == *s->title) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// --- Quorvel ------------------------------------------------------------------------------------

namespace {

HWND MainWindowOf(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // The owner is compared first, so the text request goes only to windows of this
            // process and cannot get stuck on a window of another one.
            if (owner == s->processId && IsWindowVisible(window) && WindowText(window) == L"Quorvel") {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Turns both a carriage return with line feed and a lone carriage return into one line feed:
// "a\r\nb\rc" becomes "a\nb\nc". LogLines depends on it, since it splits at line feeds only.
std::wstring NormaliseLineBreaks(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

Quorvel::Quorvel(const std::wstring& executable, const std::wstring& workingDirectory)
    : process_(executable, L"", workingDirectory) {
    // The window is assigned inside the condition. It stays null if none has appeared after 30
    // seconds, and the constructor does not report that itself.
    WaitFor([&] { return (window_ = MainWindowOf(process_.Id())) != nullptr; }, 30s);
}

// Takes over an instance that is already running, identified by its main window. The process is
// attached through its id, so the rules of Process apply to it too, including its end on
// destruction.
Quorvel::Quorvel(HWND window) : window_(window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    process_ = Process::Attach(processId);
}

std::vector<Control> Quorvel::Controls() const {
    std::vector<Control> controls;
    struct Context {
        HWND main;
        std::vector<Control>* out;
    } context{window_, &controls};
    // The enumeration also visits nested children, so controls inside group boxes are listed. All
    // rectangles are relative to the main window's client area, whatever the direct parent. The
    // list is a snapshot and goes stale as soon as the program changes.
    EnumChildWindows(
        window_,
        [](HWND child, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Context*>(data);
            c->out->push_back({child, ClassName(child), WindowText(child), RectIn(child, c->main),
                               IsWindowEnabled(child) != FALSE, IsWindowVisible(child) != FALSE});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
    return controls;
}

HWND Quorvel::ByText(const std::wstring& text) const {
    for (const Control& c : Controls()) {
        if (c.text == text)
            return c.handle;
    }
    return nullptr;
}

namespace {
// Declared ahead because Describe uses it before its definition further down.
std::optional<MessageBoxSeen> FindMessageBox(HWND owner);
}  // namespace

HWND Quorvel::ByPlace(int x, int y) const {
    // A control inside a group box is placed at the box's scaled place plus its own, which may round
    // a pixel away from the scaled sum.
    const ui::LayoutScale& scale = ui::Layout();
    // Takes the coordinates of the unscaled layout and compares them with each control's top-left
    // corner. The first control found within the tolerance wins, and null means that none is
    // there.
    const POINT at = {scale.X(x), scale.Y(y)};
    for (const Control& c : Controls()) {
        if (std::abs(c.rect.left - at.x) <= 1 && std::abs(c.rect.top - at.y) <= 1)
            return c.handle;
    }
    return nullptr;
}

// Collects what a user would see into one indented text for failure reports: status, open message
// box, position boxes, Start button, foreground window and the end of the log.
std::string Quorvel::Describe() const {
    std::string out = "  status: \"" + Narrow(Status()) + "\"\n";
    if (const auto box = FindMessageBox(window_))
        out += "  message box: \"" + Narrow(box->text) + "\"\n";
    out += "  X box: \"" + Narrow(WindowText(ByPlace(71, 315))) + "\", Y box: \"" +
           Narrow(WindowText(ByPlace(133, 315))) + "\"\n";
    const HWND start = ByText(L"START - F2");
    out += std::string("  Start ") + (IsWindowEnabled(start) ? "enabled" : "disabled") + "\n";
    const HWND foreground = GetForegroundWindow();
    DWORD owner = 0;
    GetWindowThreadProcessId(foreground, &owner);
    out += "  foreground: \"" + Narrow(WindowText(foreground)) + "\" (class " + Narrow(ClassName(foreground)) + ", " +
           (owner == process_.Id() ? "Quorvel" : "process " + std::to_string(owner)) + ")\n";
    const auto lines = LogLines();
    out += "  last log lines:\n";
    // Starts at the sixth line from the end: with 10 lines i begins at 4, with 3 lines at 0.
    // Comparing first avoids subtracting below zero in an unsigned type.
    for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
        out += "    " + Narrow(lines[i]) + "\n";
    return out;
}

HWND Quorvel::Log() const {
    for (const Control& c : Controls()) {
        std::wstring name = c.className;
        // The class names of the rich edit control differ in version number and in capitals, so
        // the name is lowered and only its common part is searched for.
        std::transform(name.begin(), name.end(), name.begin(), ::towlower);
        if (name.find(L"richedit") != std::wstring::npos)
            return c.handle;
    }
    return nullptr;
}

std::wstring Quorvel::LogText() const {
    return NormaliseLineBreaks(WindowText(Log()));
}

std::vector<std::wstring> Quorvel::LogLines() const {
    std::vector<std::wstring> lines;
    std::wstringstream stream(LogText());
    std::wstring line;
    while (std::getline(stream, line)) {
        // Blank lines are dropped, so a position in this list is not a line number in the log
        // control.
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

HWND Quorvel::StatusLabel() const {
    return ByPlace(68, 526);
}

std::wstring Quorvel::Status() const {
    return WindowText(StatusLabel());
}

void Quorvel::Click(HWND control) {
    // The program is brought to the front first, since the click goes to whatever lies under the
    // pointer. If that does not succeed within two seconds, the click is sent all the same.
    SetForegroundWindow(window_);
    WaitFor([&] { return GetForegroundWindow() == window_; }, 2s);
    ClickWindow(control);
}

void Quorvel::TypeInto(HWND box, const std::wstring& text) {
    Click(box);
    WaitFor([&] { return GetForegroundWindow() == window_; }, 2s);
    // Empties the box as a user would: to the end of the text, then one Backspace for each
    // character, so three for "640". The keys go to whichever control has the focus, which is why
    // the click must come first.
    PressKey(VK_END);
    for (std::size_t i = WindowText(box).size(); i > 0; --i)
        PressKey(VK_BACK);
    TypeKeys(text);
}

void Quorvel::Paste(HWND box, const std::wstring& text) {
    // Replaces the whole text through a message; neither the clipboard nor the keyboard takes
    // part, unlike in TypeInto.
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

namespace {

std::optional<MessageBoxSeen> FindMessageBox(HWND owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            // Message boxes use the system's dialog class. Matching the owner as well keeps out
            // dialogs that belong to other windows.
            if (ClassName(window) == L"#32770" && GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return std::nullopt;
    MessageBoxSeen box;
    box.handle = search.found;
    box.title = WindowText(search.found);
    // The message itself is taken from the child control with the id 0xFFFF; the loop below
    // collects the captions of the visible buttons.
    box.text = WindowText(GetDlgItem(search.found, 0xFFFF));
    for (HWND child = GetWindow(search.found, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"Button" && IsWindowVisible(child))
            box.buttons.push_back(WindowText(child));
    }
    return box;
}

}  // namespace

std::optional<MessageBoxSeen> Quorvel::WaitForMessageBox(std::chrono::milliseconds deadline) const {
    std::optional<MessageBoxSeen> box;
    // A box can be found before its text is set, so the wait goes on until there is some. On a
    // timeout the result is the last state seen: nothing, or a box whose text is still empty.
    WaitFor([&] { return (box = FindMessageBox(window_)).has_value() && !box->text.empty(); }, deadline);
    return box;
}

bool Quorvel::MessageBoxOpen() const {
    return FindMessageBox(window_).has_value();
}

void Quorvel::DismissMessageBox(const MessageBoxSeen& box) {
    // The command is posted, not sent, so the driver does not block while the program handles it.
    // It then watches for up to five seconds for the window to disappear.
    PostMessageW(box.handle, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(box.handle); }, 5s);
}

bool Quorvel::ChooseFileMenuItem(const std::wstring& item) {
    // Must follow the order of the entries in the menu, because the position in this list becomes
    // the number of Down presses. An item not listed returns false before any input is sent.
    static const std::vector<std::wstring> items = {L"Update", L"Exit"};
    const auto at = std::find(items.begin(), items.end(), item);
    if (at == items.end())
        return false;
    HWND strip = ByPlace(0, 0);
    if (!strip)
        return false;
    SetForegroundWindow(window_);
    WaitFor([&] { return GetForegroundWindow() == window_; }, 2s);
    const RECT r = WindowRectOf(strip);
    ClickAt(r.left + 16, (r.top + r.bottom) / 2);  // "File"
    // The system's popup menus have this window class. Keys pressed before the menu is visible
    // would go to the main window instead.
    if (!WaitFor([] { return FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)); },
                 5s)) {
        return false;
    }
    // The first Down selects the first entry, so the loop includes the item itself: "Exit", at
    // index 1, takes two presses. True means that the keys were sent, not that the command has had
    // its effect.
    for (auto i = items.begin(); i <= at; ++i)
        PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    return true;
}

// --- The practice pond --------------------------------------------------------------------------

Pond::Pond(const std::wstring& executable,
           const PondOptions& options,
           const std::wstring& statsPath,
           const std::wstring& workingDirectory)
    : statsPath_(statsPath) {
    // The same three numbers go to the pond on its command line below, so this colour is the one
    // to look for in captured pixels.
    indicator_ = Rgb(options.indicator[0], options.indicator[1], options.indicator[2]);
    std::wstringstream arguments;
    arguments << L"--seed " << options.seed << L" --pos " << options.position.x << L"," << options.position.y
              << L" --stats \"" << statsPath << L"\" --scene " << options.scene << L" --indicator "
              << options.indicator[0] << L"," << options.indicator[1] << L"," << options.indicator[2] << L" --bite "
              << options.biteMin << L"," << options.biteMax << L" --land " << options.landMs;
    // Counters left from an earlier run must be gone before the new process starts, or they could
    // be taken for its own.
    DeleteFileW(statsPath.c_str());
    process_ = Process(executable, arguments.str(), workingDirectory);
    WaitFor(
        [&] {
            HWND window = FindTopLevel(L"World of Warcraft");
            DWORD owner = 0;
            if (window)
                GetWindowThreadProcessId(window, &owner);
            // Another window may carry the same title, so only one that belongs to the process
            // just started is accepted.
            if (window && owner == process_.Id())
                window_ = window;
            return window_ != nullptr;
        },
        30s);
}

// Reads the file afresh on each call. Lines have the form name=number, such as "landed=3"; lines
// without an equals sign are skipped, a value that is no number counts as 0, and a file that
// cannot be opened gives an empty map.
std::map<std::string, int> Pond::Stats() const {
    std::map<std::string, int> stats;
    std::ifstream in(Narrow(statsPath_));
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        stats[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    return stats;
}

int Pond::Stat(const std::string& name) const {
    const auto stats = Stats();
    const auto it = stats.find(name);
    // A counter not written yet reads as 0, so callers can compare before and after without a
    // special case for the first event.
    return it == stats.end() ? 0 : it->second;
}

void Pond::Close() {
    process_.Terminate();
    window_ = nullptr;
}

// --- The user's calibration ---------------------------------------------------------------------

namespace {

// A plain window that shows a captured frame at its natural size, as an image viewer would.
class FrameViewer {
  public:
    // Keeps its own copy of the frame for painting. The window is a popup without a border, so
    // frame pixel (x, y) appears on the screen at (at.x + x, at.y + y), and being topmost it
    // covers the game.
    FrameViewer(const Pixels& frame, POINT at) : frame_(frame) {
        // A window class can be registered only once per process, so the static initialiser runs
        // for the first viewer and later ones reuse the class.
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &FrameViewer::Proc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = L"QuorvelE2EFrameViewer";
            return RegisterClassExW(&windowClass) != 0;
        }();
        (void)registered;
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"QuorvelE2EFrameViewer", L"gameImage - viewer",
                                  WS_POPUP | WS_VISIBLE, at.x, at.y, frame_.width, frame_.height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
        PumpMessages();
    }
    ~FrameViewer() {
        if (window_)
            DestroyWindow(window_);
        PumpMessages();
    }
    HWND Window() const { return window_; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The object's address arrives with the creation message and is stored in the window for
        // later ones. Messages that come earlier find a null viewer and take the default handling.
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* viewer = reinterpret_cast<FrameViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT && viewer) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = viewer->frame_.width;
            // Negative because the captured rows are stored from the top down; a positive height
            // would show the frame upside down.
            info.bmiHeader.biHeight = -viewer->frame_.height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, viewer->frame_.width, viewer->frame_.height, 0, 0, 0, viewer->frame_.height,
                              viewer->frame_.argb.data(), &info, DIB_RGB_COLORS);
            EndPaint(window, &paint);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    Pixels frame_;
    HWND window_ = nullptr;
};

// The log keeps its earlier lines, so a single match proves nothing. Callers count before an
// action and wait for a higher number.
int CountLines(const Quorvel& app, const std::wstring& line) {
    const auto lines = app.LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Moves the pointer over the water until the game shows the bobber's tooltip where it always shows
// it, as a user looks for the bobber. True when the pointer rests on it.
bool PointAtBobber(const Pond& pond) {
    const RECT game = WindowRectOf(pond.Window());
    const RECT tooltip = {game.left + pond::kTooltipRect.left, game.top + pond::kTooltipRect.top,
                          game.left + pond::kTooltipRect.right, game.top + pond::kTooltipRect.bottom};
    // Any pixel of the indicator colour inside the tooltip's area counts as the tooltip being
    // shown.
    const auto tooltipShown = [&] { return !FindColour(CaptureScreen(tooltip), pond.Indicator()).empty(); };
    // Hot areas are at least 36 x 26 pixels: this grid touches every one in the landing area.
    for (int y = pond::kLandingArea.top + 10; y < pond::kLandingArea.bottom; y += 20) {
        // The steps of 30 across and 20 down are smaller than the smallest hot area of 36 by 26,
        // so none can lie between grid points. Each point gets 80 ms for the tooltip to appear.
        for (int x = pond::kLandingArea.left + 15; x < pond::kLandingArea.right; x += 30) {
            MovePointer(game.left + x, game.top + y);
            if (WaitFor(tooltipShown, 80ms))
                return true;
        }
    }
    return false;
}

}  // namespace

Calibration CalibrateAsUser(Quorvel& app, Pond& pond, const std::function<void(const std::string&)>& note) {
    Calibration result;
    const RECT game = WindowRectOf(pond.Window());
    std::optional<Pixels> frame;
    std::vector<POINT> indicatorPixels;
    // Up to five casts. A cast that fails to land or is not found goes to the next attempt, while
    // a missing screenshot or bitmap ends the calibration with a failure.
    for (int attempt = 1; attempt <= 5 && indicatorPixels.empty(); ++attempt) {
        note("cast and look for the bobber (attempt " + std::to_string(attempt) + ")");
        SetForegroundWindow(pond.Window());
        WaitFor([&] { return GetForegroundWindow() == pond.Window(); }, 2s);
        // Read before the key is pressed; read afterwards, a quick landing could already be
        // included and the wait would never see an increase.
        const int landed = pond.Stat("landed");
        PressKey('1');
        if (!WaitFor([&] { return pond.Stat("landed") > landed; }, 5s)) {
            note("no bobber landed (the foreground is \"" + Narrow(WindowText(GetForegroundWindow())) + "\")");
            continue;
        }
        if (!PointAtBobber(pond)) {
            note("the pointer found no bobber on the water");
            continue;
        }

        note("pointer on the bobber: F5");
        const int shots = CountLines(app, L"Screenshot Taken!");
        if (!HoldKeyUntil(VK_F5, [&] { return CountLines(app, L"Screenshot Taken!") > shots; })) {
            result.failure = "F5 took no screenshot";
            return result;
        }
        frame = ReadClipboardBitmap();
        if (!frame) {
            result.failure = "the clipboard holds no bitmap after F5";
            return result;
        }
        // Only recorded: a frame of another size does not stop the calibration here.
        result.clipboardHeldFrame = frame->width == game.right - game.left && frame->height == game.bottom - game.top;
        indicatorPixels = FindColour(*frame, pond.Indicator());
    }
    if (indicatorPixels.empty()) {
        result.failure = "no frame showed the bobber's tooltip";
        return result;
    }
    // The middle of the block of indicator colour.
    std::sort(indicatorPixels.begin(), indicatorPixels.end(),
              [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Taking the middle element of the sorted list gives a pixel that really has the colour, which
    // an averaged position would not guarantee. For a block 10 wide and 5 high at (100, 200),
    // element 25 is row 2, column 5: (105, 202).
    result.position = indicatorPixels[indicatorPixels.size() / 2];

    note("frame in a viewer; ink button; point at the indicator pixel; Enter");
    // Stays open until the function returns, so the frame is under the pointer while the colour is
    // picked. It sits exactly over the game, which makes a frame position plus the game's corner a
    // screen position.
    FrameViewer viewer(*frame, {game.left, game.top});
    const HWND inkButton = app.ByPlace(57, 265);
    const HWND swatch = app.ByPlace(85, 265);
    const int prompts = CountLines(app, L"Press the 'Enter' Key to Select the Color");
    app.Click(inkButton);
    if (!WaitFor([&] {
            // Both signs are needed: the new prompt shows that the picker started, and the
            // disabled button gives a state whose end can be recognised after Enter.
            return CountLines(app, L"Press the 'Enter' Key to Select the Color") > prompts &&
                   !IsWindowEnabled(inkButton);
        })) {
        result.failure = "the ink button started no picker";
        return result;
    }
    MovePointer(game.left + result.position.x, game.top + result.position.y);
    const RECT swatchRect = WindowRectOf(swatch);
    const auto swatchShows = [&](std::uint32_t colour) {
        const Pixels shown = CaptureScreen(swatchRect);
        return shown.width > 0 && shown.At(shown.width / 2, shown.height / 2) == colour;
    };
    // Enter must wait until the swatch shows the right colour, or it could confirm a colour
    // sampled before the pointer arrived. The middle pixel is tested, away from any border.
    if (!WaitFor([&] { return swatchShows(pond.Indicator()); })) {
        result.failure = "the swatch never showed the indicator colour";
        return result;
    }
    if (!HoldKeyUntil(VK_RETURN, [&] { return IsWindowEnabled(inkButton) != FALSE; })) {
        result.failure = "Enter did not end the picker";
        return result;
    }
    result.colour = pond.Indicator();

    note("type the position " + std::to_string(result.position.x) + "," + std::to_string(result.position.y));
    const HWND xBox = app.ByPlace(71, 315);
    const HWND yBox = app.ByPlace(133, 315);
    // A slip of the finger on the way: the boxes take digits only.
    app.TypeInto(xBox, L"-x." + std::to_wstring(result.position.x));
    app.TypeInto(yBox, std::to_wstring(result.position.y) + L"y");
    // Passes only if the stray characters were refused: typing "-x.105" must leave "105" in the
    // box.
    if (!WaitFor([&] {
            return WindowText(xBox) == std::to_wstring(result.position.x) &&
                   WindowText(yBox) == std::to_wstring(result.position.y);
        })) {
        result.failure =
            "the position boxes show \"" + Narrow(WindowText(xBox)) + "\" and \"" + Narrow(WindowText(yBox)) + "\"";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace e2e
