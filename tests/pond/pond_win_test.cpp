// pond.exe as another process sees it: input through SendInput, pixels from the screen, the
// counters from the stats file (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win_handles.h"
#include "pond/pond.h"

namespace {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring PondExe() {
    return std::wstring(L"" QUORVEL_BINARY_DIR) + L"/src/pond/pond.exe";
}

// Runs pond.exe with `arguments` and ends it when the test is over.
class PondProcess {
  public:
    explicit PondProcess(const std::wstring& arguments, HANDLE errorOutput = nullptr) {
        std::wstring command = L"\"" + PondExe() + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (errorOutput) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdError = errorOutput;
        }
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, errorOutput != nullptr, 0, nullptr, nullptr, &si,
                           &pi)) {
            process_.reset(pi.hProcess);
            id_ = pi.dwProcessId;
            CloseHandle(pi.hThread);
        }
    }
    ~PondProcess() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    bool started() const { return static_cast<bool>(process_); }
    HANDLE handle() const { return process_.get(); }
    // The process's "World of Warcraft" window, once it shows.
    HWND Window() const {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, nullptr, pond::kWindowTitle)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == id_ && IsWindowVisible(found))
                return found;
        }
        return nullptr;
    }

  private:
    win::KernelHandle process_;
    DWORD id_ = 0;
};

COLORREF ScreenPixel(int x, int y) {
    win::WindowDc screen;
    return GetPixel(screen.get(), x, y);
}

void SendKey(WORD key, bool release) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

void SendMouse(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

// The window's whole outer rectangle as the screen shows it, one COLORREF per pixel, row by row.
std::vector<COLORREF> CaptureWindow(HWND window, RECT& outer) {
    GetWindowRect(window, &outer);
    const int w = outer.right - outer.left, h = outer.bottom - outer.top;
    win::WindowDc screen;
    win::MemoryDc memory(screen.get());
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    win::GdiObject<HBITMAP> bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap)
        return {};
    {
        win::SelectGuard selected(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, w, h, screen.get(), outer.left, outer.top, SRCCOPY);
        GdiFlush();
    }
    std::vector<COLORREF> pixels(static_cast<size_t>(w) * h);
    const auto* src = static_cast<const std::uint32_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = RGB((src[i] >> 16) & 0xFF, (src[i] >> 8) & 0xFF, src[i] & 0xFF);
    }
    return pixels;
}

TEST(PondExe, CastHoverAndALootedCatchThroughRealInput) {
    const std::string stats = "pond_stats_" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::remove(stats.c_str());
    const pond::Options options{.seed = 7, .indicator = {201, 17, 133}, .biteRange = pond::BiteRange{.minMs = 1500, .maxMs = 1500}};
    PondProcess pond(L"--seed 7 --pos 30,20 --indicator 201,17,133 --bite 1500,1500 --stats " +
                     std::wstring(stats.begin(), stats.end()));
    ASSERT_TRUE(pond.started());
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = pond.Window()) != nullptr; })) << "the pond window never showed";
    ASSERT_TRUE(WaitFor([&] { return ReadText(stats).find("casts=0\n") != std::string::npos; })) << ReadText(stats);

    // What the session does first: size the window, then bring it to the foreground.
    SetWindowPos(window, nullptr, 0, 0, 1024, 768, 0x0206);
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }));
    RECT outer{};
    GetWindowRect(window, &outer);
    ASSERT_EQ(outer.left, 30);
    ASSERT_EQ(outer.top, 20);
    const COLORREF indicator = RGB(201, 17, 133);
    const int ix = outer.left + pond::kIndicatorPosition.x, iy = outer.top + pond::kIndicatorPosition.y;

    SendKey(pond::kCastKey, false);
    SendKey(pond::kCastKey, true);
    ASSERT_TRUE(WaitFor([&] { return ReadText(stats).find("landed=1\n") != std::string::npos; })) << ReadText(stats);

    // The same seed lands the same way everywhere, so the model tells where the bobber floats.
    pond::Pond model(options);
    model.KeyDown(pond::kCastKey, 0);
    model.Advance(options.landMs);
    const pond::Rect hot = *model.HotArea();
    EXPECT_NE(ScreenPixel(ix, iy), indicator);
    SetCursorPos(outer.left + hot.left + 4, outer.top + hot.bottom - 3);
    const auto moved = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return ScreenPixel(ix, iy) == indicator; })) << "the tooltip never showed";
    std::printf(
        "indicator seen %lld ms after the pointer moved\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved).count()));

    // In a capture of the whole window the indicator colour shows in the tooltip only.
    RECT captured{};
    const std::vector<COLORREF> frame = CaptureWindow(window, captured);
    ASSERT_FALSE(frame.empty());
    const int width = captured.right - captured.left;
    EXPECT_EQ(frame[static_cast<size_t>(pond::kIndicatorPosition.y) * width + pond::kIndicatorPosition.x], indicator);
    for (size_t i = 0; i < frame.size(); ++i) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        const pond::Rect& t = pond::kTooltipRect;
        if (x >= t.left && x < t.right && y >= t.top && y < t.bottom)
            continue;
        ASSERT_NE(frame[i], indicator) << "at " << x << "," << y;
    }

    ASSERT_TRUE(WaitFor([&] { return ReadText(stats).find("bites=1\n") != std::string::npos; })) << ReadText(stats);
    SendKey(VK_SHIFT, false);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    SendKey(VK_SHIFT, true);
    ASSERT_TRUE(WaitFor([&] { return ReadText(stats).find("looted=1\n") != std::string::npos; })) << ReadText(stats);
    EXPECT_EQ(ReadText(stats),
              "casts=1\nlanded=1\nbites=1\ncaught=1\nlooted=1\nearly=0\nescaped=0\nmissed=0\njumps=0\n");
    std::remove(stats.c_str());
}

TEST(PondExe, ABadOptionEndsWithCode2AndSaysWhy) {
    const std::wstring path = L"pond_error_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DWORD code = 0;
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        win::KernelHandle error(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(error);
        PondProcess pond(L"--scene dusk", error.get());
        ASSERT_TRUE(pond.started());
        ASSERT_EQ(WaitForSingleObject(pond.handle(), 15000), WAIT_OBJECT_0);
        GetExitCodeProcess(pond.handle(), &code);
    }
    EXPECT_EQ(code, 2u);
    const std::string message = ReadText(std::string(path.begin(), path.end()));
    EXPECT_NE(message.find("bad value 'dusk' for --scene"), std::string::npos) << message;
    _wremove(path.c_str());
}

}  // namespace
