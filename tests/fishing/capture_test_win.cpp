// The real capture under Wine: the frame file reads back through our image module with exactly
// the colours the screen showed, holds the very bytes the platform's GDI+ BMP encoder writes for
// the same bitmap, and the clipboard gives the last frame to whoever asks.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bmp/bmp.h"
#include "capture/game_frame.h"
#include "platform/platform.h"
#include "platform/win32/win_handles.h"
#include "support/files.h"
#include "support/screen_win.h"
#include "support/wait_win.h"

namespace fishing_test {
namespace {

using test_support::WaitFor;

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

// Waits until the pattern window shows on the screen, pointer out of the way.
::testing::AssertionResult PatternShows() {
    platform::SetPointerPosition(5, 5);  // away from the window (it would not be copied anyway)
    const auto onScreen = [](int x, int y) {
        return platform::GetScreenPixel(kLeft + x, kTop + y) ==
               static_cast<std::uint32_t>(RGB(PatternRed(x, y), PatternGreen(x, y), PatternBlue(x, y)));
    };
    if (WaitFor([&] { return onScreen(0, 0) && onScreen(kWidth - 1, kHeight - 1) && onScreen(317, 211); },
                std::chrono::seconds(10))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the pattern never showed on the screen";
}

// What the GDI+ BMP encoder writes for a screen-compatible bitmap copied from the same screen area.
std::string GdiplusFrameBytes(const RECT& area) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};
    const int width = area.right - area.left, height = area.bottom - area.top;
    {
        win::WindowDc screen;
        win::MemoryDc memory(screen.get());
        win::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), width, height));
        {
            win::SelectGuard select(memory.get(), bitmap.get());
            BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY);
        }
        const CLSID bmpEncoder = {0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(bitmap.get(), nullptr));
        image->Save(L"gdiplusFrame.bmp", &bmpEncoder, nullptr);
    }
    Gdiplus::GdiplusShutdown(token);
    std::string bytes = test_support::ReadWholeFile("gdiplusFrame.bmp");
    std::remove("gdiplusFrame.bmp");
    return bytes;
}

TEST(CaptureUnderWine, FrameFileReadsBackWithTheScreensColours) {
    PatternWindow window;
    ASSERT_NE(window.handle(), platform::kNoWindow);
    ASSERT_TRUE(PatternShows());

    std::remove(capture::kFrameFile);
    capture::CaptureFrame(window.handle(), platform::ClipboardOffer::Frame);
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


    // Byte for byte what the platform's encoder writes for the same screen area.
    const std::string ours = test_support::ReadWholeFile(capture::kFrameFile);
    const std::string encoders = GdiplusFrameBytes({kLeft, kTop, kLeft + kWidth, kTop + kHeight});
    ASSERT_FALSE(encoders.empty()) << "GDI+ wrote nothing";
    EXPECT_EQ(ours.size(), encoders.size());
    EXPECT_TRUE(ours == encoders) << "the frame file differs from the GDI+ encoder's";
}

// Two captures in a row: the clipboard gives the second frame, pixel for pixel, to whoever asks.
TEST(CaptureUnderWine, ClipboardGivesTheLastFrame) {
    PatternWindow window;
    ASSERT_NE(window.handle(), platform::kNoWindow);
    ASSERT_TRUE(PatternShows());

    capture::CaptureFrame(win::FromHwnd(GetDesktopWindow()), platform::ClipboardOffer::Frame);  // the whole screen first
    capture::CaptureFrame(window.handle(), platform::ClipboardOffer::Frame);
    const std::optional<test_support::Pixels> pasted = test_support::ReadClipboardBitmap();
    ASSERT_TRUE(pasted.has_value()) << "the clipboard holds no bitmap";
    ASSERT_EQ(pasted->width, kWidth);
    ASSERT_EQ(pasted->height, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            wrong += pasted->At(x, y) != test_support::Rgb(PatternRed(x, y), PatternGreen(x, y), PatternBlue(x, y));
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace fishing_test
