// The real capture under Wine: the frame file that the platform's encoder writes reads back
// through our image module with exactly the colours the screen showed, and the clipboard gets it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "bmp/bmp.h"
#include "capture/screenshot.h"
#include "platform/platform.h"
#include "platform/win32/win_handles.h"
#include "wine_helpers_win.h"

namespace fishing_test {
namespace {

constexpr int kLeft = 130, kTop = 90, kWidth = 640, kHeight = 480;

// Every pixel a different mix of the three channels, so a swapped or shifted channel shows.
int PatternRed(int x, int y) {
    return (x + 2 * y) & 255;
}
int PatternGreen(int, int y) {
    return (y * 7) & 255;
}
int PatternBlue(int x, int y) {
    return (x * 3 + y * 5) & 255;
}

// A borderless window that paints the pattern, on a thread of its own with its message loop.
class PatternWindow {
  public:
    PatternWindow() {
        thread_ = std::thread([this] { Run(); });
        WaitFor([this] { return window_.load() != nullptr; }, std::chrono::seconds(10));
    }
    ~PatternWindow() {
        if (HWND w = window_.load())
            PostMessageW(w, WM_CLOSE, 0, 0);
        thread_.join();
    }
    platform::WindowHandle handle() const { return win::FromHwnd(window_.load()); }

  private:
    static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(w, &ps);
                std::vector<std::uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        pixels[static_cast<size_t>(y) * kWidth + x] =
                            (PatternRed(x, y) << 16) | (PatternGreen(x, y) << 8) | PatternBlue(x, y);
                    }
                }
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                info.bmiHeader.biWidth = kWidth;
                info.bmiHeader.biHeight = -kHeight;  // top-down
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                info.bmiHeader.biCompression = BI_RGB;
                SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS);
                EndPaint(w, &ps);
                return 0;
            }
            case WM_DESTROY:
                PostQuitMessage(0);
                return 0;
        }
        return DefWindowProcW(w, message, wp, lp);
    }
    void Run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvelCapturePattern";
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Quorvel Capture Pattern", WS_POPUP | WS_VISIBLE,
                                 kLeft, kTop, kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        UpdateWindow(w);
        window_ = w;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    std::atomic<HWND> window_{nullptr};
    std::thread thread_;
};

TEST(CaptureUnderWine, FrameFileReadsBackWithTheScreensColours) {
    PatternWindow window;
    ASSERT_NE(window.handle(), platform::kNoWindow);
    platform::SetPointerPosition(5, 5);  // away from the window (it would not be copied anyway)
    const auto onScreen = [](int x, int y) {
        return platform::GetScreenPixel(kLeft + x, kTop + y) ==
               static_cast<std::uint32_t>(RGB(PatternRed(x, y), PatternGreen(x, y), PatternBlue(x, y)));
    };
    ASSERT_TRUE(WaitFor([&] { return onScreen(0, 0) && onScreen(kWidth - 1, kHeight - 1) && onScreen(317, 211); },
                        std::chrono::seconds(10)))
        << "the pattern never showed on the screen";

    std::remove(capture::kFrameFile);
    screenshot(window.handle());
    BMP frame;
    ASSERT_TRUE(frame.ReadFromFile(capture::kFrameFile));
    ASSERT_EQ(frame.TellWidth(), kWidth);
    ASSERT_EQ(frame.TellHeight(), kHeight);
    int wrong = 0;
    for (int x = 0; x < kWidth; ++x) {
        for (int y = 0; y < kHeight; ++y) {
            const RGBApixel p = frame.GetPixel(x, y);
            if (p.Red != PatternRed(x, y) || p.Green != PatternGreen(x, y) || p.Blue != PatternBlue(x, y)) {
                if (++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " reads " << int(p.Red) << "," << int(p.Green) << ","
                                  << int(p.Blue);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "bit depth " << frame.TellBitDepth();

    // The clipboard holds the same frame as a bitmap of the window's size.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_BITMAP);
    BITMAP info{};
    ASSERT_NE(data, nullptr);
    ASSERT_NE(GetObjectW(data, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, kWidth);
    EXPECT_EQ(info.bmHeight, kHeight);
    CloseClipboard();
}

}  // namespace
}  // namespace fishing_test
