// "Listen for Splash" with the game as players hear it, under Wine through the test bed's
// PulseAudio: a night pond (its bites show no spray) turned down until its splash is at -45 dBFS
// of mean power, its landing silent, another player's splash 6 dB quieter a second before each of
// ours, and a drop of 14 dB in its volume mid-session (a call ducking the game). The behaviour's
// cases are on the simulated desktop (tests/fishing); this one shows it holds through Windows'
// sound path, in one short session.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/e2e_fixture_win.h"
#include "support/input_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using namespace test_support;

class QuorvelHearing : public QuorvelSuite {
  protected:
    static void SetUpTestSuite() {
        StartQuorvel(WorkDir(L"-hearing"));
        if (!app->Ready())
            return;
        PondOptions options;
        options.night = true;
        // Each cast's rival comes 1 s before its bite: the bite comes late enough for the sweep.
        options.biteMin = 9000;
        options.biteMax = 10000;
        // The drop comes during the second or third cast (a cast takes about 15 s here).
        options.sound = L"--volume -27 --silent-landing --rival -1000,6 --drop 30000,14";
        OpenPondBesideQuorvel(options, L"pond-stats-hearing.txt");
        if (pond->Ready())
            calibration = CalibrateAsUser(*app, *pond, PrintStep);
    }
    void SetUp() override {
        QuorvelSuite::SetUp();
        ASSERT_TRUE(pond && pond->Ready()) << "the pond never opened";
        ASSERT_TRUE(calibration.ok) << calibration.failure;
    }
};

TEST_F(QuorvelHearing, TheQuietGameWithARivalFirstAndADropInVolume) {
    const HWND listen = app->ByText(L"Listen for Splash");
    app->Click(listen);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(listen, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    // The calibration cast one line already.
    const int castsBefore = pond->Stat("casts"), caughtBefore = pond->Stat("caught");
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    constexpr int kCasts = 5;
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") - castsBefore > kCasts || pond->Stat("early") > 0; }, 300s))
        << app->Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [] { return app->Status() != L"Running"; })) << app->Describe();
    ASSERT_TRUE(WaitFor([] { return app->Status() == kNotRunning; }, 60s)) << app->Describe();
    const auto lines = app->LogLines();
    PrintStats("quiet night pond, a rival first, a drop in volume", *pond);
    EXPECT_EQ(pond->Stat("early"), 0) << app->Describe();
    // Every cast's bite but the one the drop may fall in.
    EXPECT_GE(pond->Stat("caught") - caughtBefore, kCasts - 1) << app->Describe();
    EXPECT_GE(LinesWith(lines, L"Clicked: the bite was heard."), kCasts - 1) << app->Describe();
    EXPECT_GE(LinesWith(lines, L"dB quieter than ours (") + LinesWith(lines, L"a louder one came after it, which was ours."),
              kCasts - 1)
        << app->Describe();
    app->Click(listen);
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(listen, BM_GETCHECK, 0, 0) != BST_CHECKED; }));
}

}  // namespace
}  // namespace e2e
