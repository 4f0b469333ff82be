// End-to-end: "Listen for Splash" through the test bed's PulseAudio, beside another player's
// splashes and music. (The quiet game, its rival and a drop in its volume: e2e_hearing_win.cpp.)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// "Listen for Splash" through the test bed's PulseAudio: a night pond, whose bites show no spray,
// gives five fish in five casts by ear, and the log names what it listens to; with another
// player's splashes, then music, on the same output, nothing is ever taken for a bite.
TEST_F(QuorvelEndToEnd, ListenForSplashCatchesAtNightAndTakesNothingElseForABite) {
    ASSERT_TRUE(calibration.ok);
    const HWND listen = app->ByText(L"Listen for Splash");
    app->Click(listen);
    ASSERT_TRUE(WaitFor([&] { return Checked(listen); }));
    struct Case {
        const wchar_t* noise;
        int casts;
    };
    for (const Case c : {Case{L"", 5}, Case{L"other", 3}, Case{L"music", 3}}) {
        SCOPED_TRACE(Narrow(std::wstring(L"noise ") + c.noise));
        PondOptions options;
        options.night = true;
        options.noise = c.noise;
        // What is heard is the case, not the sweep: every bobber lands across the sweep's first row,
        // found within a second or two of the cast, and bites come soon after.
        options.firstRow = true;
        options.biteMin = 3500;
        options.biteMax = 4500;
        ReplacePond(options, L"pond-stats-night.txt");
        const std::size_t before = app->LogLines().size();
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") > c.casts || pond->Stat("early") > 0; }, 300s))
            << app->Describe();
        ASSERT_NO_FATAL_FAILURE(StopWithF3());
        const auto all = app->LogLines();
        const std::vector<std::wstring> lines = LinesAfter(all, before);
        PrintStats(("night pond, noise '" + Narrow(c.noise) + "'").c_str(), *pond);
        EXPECT_EQ(pond->Stat("early"), 0) << app->Describe();
        EXPECT_GE(pond->Stat("caught"), c.casts) << app->Describe();
        EXPECT_EQ(LinesEndingWith(lines, L"Listening for the splash: Monitor of Speakers, everything the default "
                                         L"output plays."),
                  1)
            << app->Describe();
        EXPECT_GE(LinesEndingWith(lines, L"Clicked: the bite was heard."), c.casts) << app->Describe();
        // The session takes the sound in as it comes, the sweep included: none of it is ever dropped.
        EXPECT_EQ(LinesEndingWith(lines, L"the computer is too busy; close what you can."), 0) << app->Describe();
    }
    app->Click(listen);
    EXPECT_TRUE(WaitFor([&] { return !Checked(listen); }));
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

}  // namespace

}  // namespace e2e
