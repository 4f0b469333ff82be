// End-to-end: the game as a session may find it: minimised (from maximised, and from its normal
// place), and in its own light, sunlit and at dusk, with Dark Mode checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;

// The game minimised, then Start: the session restores it, sizes it and fishes. A game minimised
// from maximised (which the restore button brings back maximised) comes back in its normal place.
TEST_F(QuorvelEndToEnd, MinimisedGameIsRestoredAndFishes) {
    ASSERT_TRUE(calibration.ok);
    const HWND game = pond->Window();
    const RECT normal = WindowRectOf(game);
    const auto restoredInPlace = [&] {
        const RECT now = WindowRectOf(game);
        return !IsIconic(game) && !IsZoomed(game) && now.left == normal.left && now.top == normal.top &&
               now.right - now.left == 1024 && now.bottom - now.top == 768;
    };
    // Every state of the window the case sees from F2 on, with its time: a failure then tells a
    // window that never came back from one that went away again.
    std::string seen, last;
    std::chrono::steady_clock::time_point pressed;
    const auto look = [&] {
        const RECT now = WindowRectOf(game);
        const std::string state = std::to_string(now.left) + "," + std::to_string(now.top) + " " +
                                  std::to_string(now.right - now.left) + "x" + std::to_string(now.bottom - now.top) +
                                  (IsIconic(game) ? " minimised" : "") + (IsZoomed(game) ? " maximised" : "");
        if (state != last) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
            seen += "\n  at " + std::to_string(ms.count()) + " ms: " + state;
            last = state;
        }
        return restoredInPlace();
    };
    // F2 with the game minimised; true once it is back in its place and stays there while the
    // session's first cycle gets under way (its cast brings the game forward).
    const auto startAndSeeItBack = [&] {
        seen = last = "";
        pressed = std::chrono::steady_clock::now();
        const std::size_t scansFrom = app->LogLines().size();
        EXPECT_TRUE(HoldKeyUntil(VK_F2, [&] {
            look();
            return app->Status() == L"Running";
        }));
        const bool back = WaitFor(look);
        const bool underWay = WaitForACycleUnderWay(scansFrom);
        const bool stayed = look();
        EXPECT_TRUE(back && stayed) << "the game window, normal at " << normal.left << "," << normal.top
                                    << ", seen from F2 on:" << seen << "\n"
                                    << app->Describe();
        EXPECT_TRUE(underWay) << app->Describe();
        return back && stayed && underWay;
    };

    ShowWindow(game, SW_MAXIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsZoomed(game) != FALSE; }));
    ShowWindow(game, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(game) != FALSE; }));
    ASSERT_TRUE(startAndSeeItBack()) << "minimised from maximised";
    // A cycle is under way, so the stop shows until it has finished.
    app->Click(app->ByText(L"STOP - F3"));
    ASSERT_TRUE(WaitFor([&] { return app->Status() == kStopping; })) << app->Describe();
    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 60s)) << app->Describe();

    ShowWindow(game, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(game) != FALSE; }));
    const int caught = pond->Stat("caught");
    ASSERT_TRUE(startAndSeeItBack()) << "minimised from its normal place";
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") > caught; }, 180s)) << app->Describe();
    ASSERT_NO_FATAL_FAILURE(StopWithF3());
}

// The game's own light, Dark Mode checked: a sunlit cork that passes the mode's threshold while it
// rests is never taken for a splash, and the few blue-white droplets of a bite at dusk are seen.
// The calibration holds: the tooltip is the same in every scene.
TEST_F(QuorvelEndToEnd, DarkModeCatchesInSunlightAndAtDuskWithoutAnEarlyClick) {
    ASSERT_TRUE(calibration.ok);
    const HWND dark = app->ByText(L"Dark Mode");
    if (SendMessageW(dark, BM_GETCHECK, 0, 0) != BST_CHECKED)
        app->Click(dark);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(dark, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    for (const std::wstring scene : {L"sunlit", L"dusk"}) {
        SCOPED_TRACE(Narrow(scene));
        PondOptions options;
        options.scene = scene;
        options.biteMin = 9000;
        options.biteMax = 10000;
        ReplacePond(options, L"pond-stats-" + scene + L".txt");
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") >= 5 || pond->Stat("early") > 0; }, 300s))
            << app->Describe();
        ASSERT_NO_FATAL_FAILURE(StopWithF3());
        PrintStats((Narrow(scene) + " pond").c_str(), *pond);
        EXPECT_GE(pond->Stat("caught"), 5);
        EXPECT_EQ(pond->Stat("early"), 0) << "clicked before the bite";
    }
}

}  // namespace

}  // namespace e2e
