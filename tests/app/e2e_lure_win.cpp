// End-to-end: the real Quorvel.exe keeps a lure on against the practice pond, driven as a user
// drives them: File > Lure… set to a one-minute lure on key 2, then a session over about four
// of those minutes.
//
// Four real minutes would cost the test command four minutes, so the pond's lure minute and the
// session's minute both run at 5 s (the session's through QUORVEL_TEST_LURE_MINUTE_MS, which only
// tests set): what is checked is the order of things, lures against cycles and bobbers, which the
// scale leaves as it is.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;

constexpr int kMinuteMs = 5000;

// A folder of its own: the program runs beside the other end-to-end programs.
std::wstring LureWorkDir() {
    const std::wstring dir = BinaryDir() + L"\\tests\\app\\e2e-lure-work";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Types `text` into an edit box of Quorvel's Lure window as a user does: click, clear, type.
void TypeIntoBox(HWND window, HWND box, const std::wstring& text) {
    BringToFront(window);
    ClickWindow(box);
    WaitFor([&] { return GetForegroundWindow() == window; }, 2s);
    PressKey(VK_END);
    for (std::size_t i = WindowText(box).size(); i > 0; --i)
        PressKey(VK_BACK);
    TypeKeys(text);
}

TEST(QuorvelLure, AOneMinuteLureIsKeptOnBetweenCyclesForFourMinutes) {
    SetEnvironmentVariableW(L"QUORVEL_TEST_LURE_MINUTE_MS", std::to_wstring(kMinuteMs).c_str());
    Quorvel app(QuorvelExe(), LureWorkDir());
    ASSERT_TRUE(app.Ready()) << "Quorvel's main window never appeared";
    PondOptions options;
    const RECT main = WindowRectOf(app.Window());
    options.position = {main.right + 20, 40};
    // Short bites and a short watch keep the cycles short: a lure runs out in one cycle in two.
    options.biteMin = 1500;
    options.biteMax = 2500;
    options.lure = L"--lure 2,1 --lure-minute " + std::to_wstring(kMinuteMs) + L" --lure-cast 1000";
    Pond pond(options, LureWorkDir() + L"\\pond-stats-lure.txt", LureWorkDir());
    ASSERT_TRUE(pond.Ready()) << "the pond never opened";
    const Calibration calibration = CalibrateByPicking(app, pond, PrintStep);
    ASSERT_TRUE(calibration.ok) << calibration.failure << "\n" << app.Describe();

    // File > Lure…: check the box, one minute, key 2 (the first value), OK.
    ASSERT_TRUE(app.ChooseFileMenuItem(L"Lure\u2026"));
    HWND lure = nullptr, check = nullptr, minutes = nullptr, key = nullptr;
    // Found once it is shown: its controls are made after the window itself.
    ASSERT_TRUE(WaitFor(
        [&] {
            lure = FindWindowW(L"Quorvel.Lure", L"Lure");
            if (!lure || !IsWindowVisible(lure))
                return false;
            check = FindWindowExW(lure, nullptr, L"Button", L"Put a lure on every");
            minutes = FindWindowExW(lure, nullptr, L"Edit", nullptr);
            key = FindWindowExW(lure, minutes, L"Edit", nullptr);
            return check && minutes && key;
        },
        10s))
        << app.Describe();
    EXPECT_EQ(OwnerProcess(lure), app.Proc().Id());
    EXPECT_EQ(WindowText(minutes), L"10");
    EXPECT_EQ(WindowText(key), L"2");
    BringToFront(lure);
    ClickWindow(check);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(minutes) != FALSE; }));
    TypeIntoBox(lure, minutes, L"1");
    ASSERT_TRUE(WaitFor([&] { return WindowText(minutes) == L"1"; }));
    ClickWindow(FindWindowExW(lure, nullptr, L"Button", L"OK"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(lure); }, 10s)) << "OK did not close the Lure window";

    // A short watch: the fish need not be caught for the lure's order to show.
    const HWND waitCheck = app.ByText(L"Fishing Wait Time:");
    app.Click(waitCheck);
    const HWND waitBox = app.ByPlace(309, 428);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(waitBox) != FALSE; }));
    app.TypeInto(waitBox, L"4");
    ASSERT_TRUE(WaitFor([&] { return WindowText(waitBox) == L"4"; }));

    const std::size_t before = app.LogLines().size();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app.Status() == L"Running"; })) << app.Describe();
    // Four lures: the first before the first cast, then one each time a minute has run out.
    EXPECT_TRUE(WaitFor([&] { return LinesWith(app.LogLines(), L"Lure on: the next one in 1 minute.") >= 4; }, 120s))
        << app.Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [&] { return app.Status() != L"Running"; })) << app.Describe();
    ASSERT_TRUE(WaitFor([&] { return app.Status() == kNotRunning; }, 60s)) << app.Describe();
    std::printf("lure session: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    const auto all = app.LogLines();
    const std::vector<std::wstring> lines = LinesAfter(all, before);
    PrintStats("lure pond", pond);
    const int lures = LinesWith(lines, L"Lure on: the next one in 1 minute.");
    EXPECT_GE(lures, 4);
    EXPECT_EQ(pond.Stat("lure_on"), lures) << "a lure logged that did not go on, or one not logged";
    EXPECT_EQ(pond.Stat("lure_keys"), lures) << "a lure key that did nothing";
    EXPECT_EQ(LinesWith(lines, L"The lure did not go on"), 0) << app.Describe();
    EXPECT_EQ(pond.Stat("lure_ended_casts"), 0) << "a lure used while a bobber was out";
    EXPECT_EQ(pond.Stat("lure_early"), 0) << "a lure used while the last one held more than 10 s";
    EXPECT_EQ(pond.Stat("lure_replace_questions"), 0);
    EXPECT_LE(pond.Stat("most_unlured_in_a_row"), 1) << "more than one cast after an expiry went without a lure";
    // Each lure goes on between cycles: before the next cycle's line (and, as the pond counts, with
    // no bobber out).
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(L"Lure on") == std::wstring::npos)
            continue;
        ASSERT_LT(i + 1, lines.size());
        EXPECT_NE(lines[i + 1].find(L"[USEFUL INFO] Current Cycle: "), std::wstring::npos) << Narrow(lines[i + 1]);
    }
    EXPECT_GE(pond.Stat("casts"), lures);

    ASSERT_TRUE(app.ChooseFileMenuItem(L"Exit"));
    EXPECT_TRUE(app.Proc().WaitForExit(30s));
    SetEnvironmentVariableW(L"QUORVEL_TEST_LURE_MINUTE_MS", nullptr);
}

}  // namespace
}  // namespace e2e

int wmain(int argc, wchar_t** argv) {
    // Quorvel is aware of the display's scaling; so is its driver, which sees its windows in the
    // same pixels.
    SetProcessDPIAware();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
