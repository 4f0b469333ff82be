// End-to-end: a session as F2 starts it and F3 stops it: the status and buttons it shows on the
// way, its lines in the log, its summary against what the pond counted, and the player's
// clipboard left alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;

// Text drawn in dark orange, allowing for smoothed edges of the glyphs.
bool IsDarkOrangeInk(std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r >= 200 && g >= 100 && g <= 180 && b <= 80;
}

TEST_F(QuorvelEndToEnd, StoppingShowsTheWholeStatusText) {
    ASSERT_TRUE(calibration.ok);
    const HWND stop = app->ByText(L"STOP - F3");
    const std::size_t scansFrom = app->LogLines().size();
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; })) << app->Describe();
    ASSERT_TRUE(WaitForACycleUnderWay(scansFrom)) << app->Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [&] { return app->Status() == kStopping; })) << app->Describe();
    const HWND label = app->StatusLabel();
    const std::wstring text = kStopping;
    const LONG whole = TextExtent(text).cx;
    const LONG lastWord = TextExtent(text.substr(0, text.rfind(L' ') + 1)).cx;
    const auto width = [&] { return WindowRectOf(label).right - WindowRectOf(label).left; };
    EXPECT_GE(width(), whole) << "the status label cuts its text";
    // What the user sees: the ink of the last word, "Fish!", where the text puts it.
    EXPECT_TRUE(WaitFor([&] {
        const Pixels shown = CaptureScreen(WindowRectOf(label));
        for (int y = 0; y < shown.height; ++y) {
            for (int x = lastWord; x < std::min<LONG>(whole, shown.width); ++x) {
                if (IsDarkOrangeInk(shown.At(x, y)))
                    return true;
            }
        }
        return false;
    })) << "the last word of \""
        << Narrow(text) << "\" is not on the screen";
    EXPECT_FALSE(IsWindowEnabled(stop));

    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 90s)) << app->Describe();
    EXPECT_FALSE(IsWindowEnabled(stop));
    EXPECT_LT(width(), whole) << "the label keeps the size of its longer text";
    EXPECT_GE(width(), TextExtent(kNotRunning).cx);
}

TEST_F(QuorvelEndToEnd, F2FishesUntilF3) {
    ASSERT_TRUE(calibration.ok);
    const HWND start = app->ByText(L"START - F2");
    const HWND stop = app->ByText(L"STOP - F3");
    const HWND screenShot = app->ByText(L"SCREENSHOT - F5");
    const int castsBefore = pond->Stat("casts");
    const int caughtBefore = pond->Stat("caught");
    const int lootedBefore = pond->Stat("looted");
    const std::size_t linesBefore = app->LogLines().size();
    // What the player copied before Start is still theirs after the session: its many captures
    // never touch the clipboard.
    const std::wstring copied = L"the player's own line, copied before Start";
    ASSERT_TRUE(PutClipboardText(copied));

    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app->StatusLabel(), kGreen); })) << "\"Running\" in green";
    EXPECT_FALSE(IsWindowEnabled(start));
    EXPECT_FALSE(IsWindowEnabled(screenShot));
    EXPECT_TRUE(IsWindowEnabled(stop));

    const bool fished = WaitFor(
        [&] { return pond->Stat("caught") - caughtBefore >= 3 && pond->Stat("looted") - lootedBefore >= 3; }, 300s);
    PrintStats("pond", *pond);
    EXPECT_TRUE(fished) << "fewer than 3 fish caught and looted";

    // The stopping state is looked at below: F3 while a cycle is under way, not in the pause after
    // the last catch.
    ASSERT_TRUE(WaitForACycleUnderWay(app->LogLines().size())) << app->Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [&] { return app->Status() == kStopping; })) << app->Describe();
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app->StatusLabel(), kDarkOrange); })) << "stopping in dark orange";
    EXPECT_FALSE(IsWindowEnabled(start));
    EXPECT_FALSE(IsWindowEnabled(stop));

    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 60s));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(start) && IsWindowEnabled(screenShot); }));
    EXPECT_FALSE(IsWindowEnabled(stop));
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app->StatusLabel(), kRed); }));

    // The session's lines, and one cast for each fishing cycle's scanning line: none after the stop.
    // The last line sums the session up, with the casts and clicks the pond counted.
    auto lines = app->LogLines();
    ASSERT_GE(lines.size(), linesBefore + 2);
    const std::wregex summaryLine(L"Session \\d+:\\d\\d:\\d\\d: (\\d+) casts, (\\d+) bobbers found, (\\d+) splashes "
                                  L"seen, (\\d+) clicks, \\d+ clicks an hour\\.");
    std::wsmatch summary;
    ASSERT_TRUE(std::regex_match(lines.back(), summary, summaryLine)) << Narrow(lines.back());
    const int summaryCasts = std::stoi(summary[1]), summaryClicks = std::stoi(summary[4]);
    lines.pop_back();
    const std::wregex cycleLine(L"\\d+:\\d+:\\d+: \\[USEFUL INFO\\] Current Cycle: \\d+, Cycle to Jump: \\d+");
    const std::wregex scanningLine(L"\\d+:\\d+:\\d+: Scanning for Fish");
    // A cast that caught nothing says why.
    const std::wregex failedLine(L"\\d+:\\d+:\\d+: (The sweep ended without the bobber: the bobber pixel never showed "
                                 L"the bobber colour\\.|The watch ended without a bite within the wait time\\.)");
    int scanning = 0;
    int cycles = 0;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        SCOPED_TRACE(Narrow(lines[i]));
        const bool isCycle = std::regex_match(lines[i], cycleLine);
        const bool isScanning = std::regex_match(lines[i], scanningLine);
        EXPECT_TRUE(isCycle || isScanning || std::regex_match(lines[i], failedLine));
        cycles += isCycle;
        scanning += isScanning;
    }
    EXPECT_GE(scanning, 3);
    EXPECT_GE(cycles, scanning);
    ASSERT_GE(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines[linesBefore].substr(0, 6), L"0:0:0:");
    EXPECT_NE(lines[linesBefore].find(L"Current Cycle: 1, Cycle to Jump: "), std::wstring::npos);
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") - castsBefore == scanning; }, 5s))
        << "casts " << pond->Stat("casts") - castsBefore << " for " << scanning << " fishing cycles";
    EXPECT_EQ(summaryCasts, scanning);
    const auto counted = pond->Stats();
    const int pondClicks = counted.at("caught") + counted.at("early") + counted.at("missed") - caughtBefore;
    EXPECT_GE(summaryClicks, pond->Stat("caught") - caughtBefore);
    EXPECT_LE(summaryClicks, pondClicks) << "clicks the pond never felt";
    EXPECT_EQ(ReadClipboardText(), std::optional<std::wstring>(copied)) << "the session replaced the player's clipboard";
}

}  // namespace

}  // namespace e2e
