// pond.exe as another process sees it: input through SendInput, pixels from the screen, the
// counters from the stats file (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/win32/win_handles.h"
#include "pond/pond.h"
#include "pond/pond_text.h"
#include "support/build_paths_win.h"
#include "support/files.h"
#include "support/input_win.h"
#include "support/pond_win.h"
#include "support/process_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace {

using namespace test_support;

TEST(PondExe, CastHoverAndALootedCatchThroughRealInput) {
    const std::string stats = "pond_stats_" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::remove(stats.c_str());
    const pond::Options options{.seed = 7, .indicator = {201, 17, 133}, .biteRange = pond::BiteRange{.minMs = 1500, .maxMs = 1500}};
    ChildProcess pond(PondExe(), L"--seed 7 --pos 30,20 --indicator 201,17,133 --bite 1500,1500 --stats " + Widen(stats));
    ASSERT_TRUE(pond.Started());
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindPondWindow(pond.Id())) != nullptr; }))
        << "the pond window never showed";
    const auto statsText = [&] { return ReadWholeFile(stats); };
    ASSERT_TRUE(WaitFor([&] { return statsText().find("casts=0\n") != std::string::npos; })) << statsText();

    // What the session does first: size the window, then bring it to the foreground.
    SetWindowPos(window, nullptr, 0, 0, 1024, 768, 0x0206);
    ASSERT_TRUE(BringToFront(window, 15s));
    const RECT outer = WindowRectOf(window);
    ASSERT_EQ(outer.left, 30);
    ASSERT_EQ(outer.top, 20);
    const std::uint32_t indicator = Rgb(201, 17, 133);
    const int ix = outer.left + pond::kIndicatorPosition.x, iy = outer.top + pond::kIndicatorPosition.y;

    PressKey(pond::kCastKey);
    ASSERT_TRUE(WaitFor([&] { return statsText().find("landed=1\n") != std::string::npos; })) << statsText();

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
    const Pixels frame = CaptureScreen(WindowRectOf(window));
    ASSERT_GT(frame.width, 0);
    EXPECT_EQ(frame.At(pond::kIndicatorPosition.x, pond::kIndicatorPosition.y), indicator);
    for (const POINT p : FindColour(frame, indicator)) {
        const pond::Rect& t = pond::kTooltipRect;
        ASSERT_TRUE(p.x >= t.left && p.x < t.right && p.y >= t.top && p.y < t.bottom) << "at " << p.x << "," << p.y;
    }

    ASSERT_TRUE(WaitFor([&] { return statsText().find("bites=1\n") != std::string::npos; })) << statsText();
    KeyDown(VK_SHIFT);
    SendMouseButton(MOUSEEVENTF_RIGHTDOWN);
    SendMouseButton(MOUSEEVENTF_RIGHTUP);
    KeyUp(VK_SHIFT);
    ASSERT_TRUE(WaitFor([&] { return statsText().find("looted=1\n") != std::string::npos; })) << statsText();
    EXPECT_EQ(statsText(),
              "casts=1\nlanded=1\nbites=1\ncaught=1\nlooted=1\nearly=0\nescaped=0\nmissed=0\njumps=0\n"
              "whispers=0\nlogout=0\nlogin_keys=0\nnot_taken=0\n");
    std::remove(stats.c_str());
}

// The chat as a player uses it, through real keys: the whisper line in its exact colour, a line
// sent, "/logout" typed on the keyboard's own keys, then the login screen takes the keys.
TEST(PondExe, WhisperChatAndLogoutThroughRealInput) {
    const std::string stats = "pond_chat_" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::remove(stats.c_str());
    ChildProcess pond(PondExe(), L"--pos 30,20 --whisper 0 --stats " + Widen(stats));
    ASSERT_TRUE(pond.Started());
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindPondWindow(pond.Id())) != nullptr; }));
    ASSERT_TRUE(BringToFront(window, 15s));
    const auto statsText = [&] { return ReadWholeFile(stats); };
    const auto whisperPixels = [&] { return FindColour(CaptureScreen(WindowRectOf(window)), Rgb(255, 128, 255)).size(); };
    EXPECT_TRUE(WaitFor([&] { return whisperPixels() == 4u * pond::LitCells(pond::kWhisperText); }))
        << whisperPixels() << " pixels of the whisper colour";

    for (const WORD key : {WORD(VK_RETURN), WORD('H'), WORD('I'), WORD(VK_RETURN)})
        PressKey(key);
    EXPECT_TRUE(WaitFor([&] { return statsText().find("chat=hi\n") != std::string::npos; })) << statsText();
    for (const WORD key : {WORD(VK_RETURN), WORD(VK_OEM_2), WORD('L'), WORD('O'), WORD('G'), WORD('O'), WORD('U'), WORD('T'),
                           WORD(VK_RETURN)})
        PressKey(key);
    EXPECT_TRUE(WaitFor([&] { return statsText().find("logout=1\n") != std::string::npos; })) << statsText();
    PressKey(pond::kCastKey);
    EXPECT_TRUE(WaitFor([&] { return statsText().find("login_keys=1\n") != std::string::npos; })) << statsText();
    EXPECT_NE(statsText().find("casts=0\n"), std::string::npos) << statsText();
    std::remove(stats.c_str());
}

// At its closing time the pond's window closes and the process ends as after a click on its X.
TEST(PondExe, TheWindowClosesAtItsTime) {
    ChildProcess pond(PondExe(), L"--pos 30,20 --close 500");
    ASSERT_TRUE(pond.Started());
    ASSERT_TRUE(pond.WaitForExit(60s)) << "the pond never closed";
    EXPECT_EQ(pond.ExitCode(), std::optional<DWORD>(0));
}

TEST(PondExe, ABadOptionEndsWithCode2AndSaysWhy) {
    const std::wstring path = L"pond_error_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    std::optional<DWORD> code;
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        win::KernelHandle error(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(error);
        ChildProcess pond(PondExe(), L"--scene murky", L"", error.get());
        ASSERT_TRUE(pond.Started());
        ASSERT_TRUE(pond.WaitForExit(15s));
        code = pond.ExitCode();
    }
    EXPECT_EQ(code, std::optional<DWORD>(2));
    const std::string message = ReadWholeFile(path);
    EXPECT_NE(message.find("bad value 'murky' for --scene"), std::string::npos) << message;
    _wremove(path.c_str());
}

}  // namespace
