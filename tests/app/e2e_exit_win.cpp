// End-to-end, the afternoon's end: session endings and File > Exit right after one, the idle cost
// after every tool has run, and F4's restart.
#include <windows.h>

#include <gtest/gtest.h>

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

// How many times a case repeats what it checks, from the environment (a longer measurement sets
// more), `otherwise` when unset.
int RepeatsFromEnvironment(const wchar_t* name, int otherwise) {
    const wchar_t* text = _wgetenv(name);
    const int repeats = text && *text ? _wtoi(text) : otherwise;
    return repeats > 0 ? repeats : otherwise;
}

// Whether a case of this suite after the running one is still to run in this program.
bool LaterCasesRun() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestSuite* suite = unit.current_test_suite();
    bool later = false;
    for (int i = 0; suite && i < suite->total_test_count(); ++i) {
        const ::testing::TestInfo* info = suite->GetTestInfo(i);
        if (later && info->should_run())
            return true;
        later = later || info == unit.current_test_info();
    }
    return false;
}

// Sessions that end, listening and not, and File > Exit right after one, never fault. The test
// bed's prefix checks Quorvel's heap on every free, so memory that a session thread's end touches
// after it was freed faults at once; a fault ends the process, whose exit code says so, and winedbg
// prints where in the log. QUORVEL_SESSION_ENDINGS (sessions before each exit) and
// QUORVEL_EXITS_AFTER_SESSION (File > Exit, each followed by a fresh Quorvel calibrated again) make
// a longer run of it.
TEST_F(QuorvelEndToEnd, SessionEndingsAndFileExitRightAfterOneNeverFault) {
    ASSERT_TRUE(calibration.ok);
    ASSERT_TRUE(pond && pond->Ready());
    const int endings = RepeatsFromEnvironment(L"QUORVEL_SESSION_ENDINGS", 1);
    const int exits = RepeatsFromEnvironment(L"QUORVEL_EXITS_AFTER_SESSION", 1);
    const auto setListening = [](bool on) {
        const HWND listen = app->ByText(L"Listen for Splash");
        if (Checked(listen) != on)
            app->Click(listen);
        ASSERT_TRUE(WaitFor([&] { return Checked(listen) == on; }, 5s)) << app->Describe();
    };
    // A session whose first cycle is under way (its search and watch then run on the session
    // thread), stopped with F3 and waited for to its end.
    const auto sessionToItsEnd = [](bool listening) {
        const std::size_t from = app->LogLines().size();
        ASSERT_TRUE(BringToFront(app->Window()));
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [] { return app->Status() == L"Running"; })) << app->Describe();
        ASSERT_TRUE(WaitForACycleUnderWay(from)) << app->Describe();
        StopWithF3();
        ASSERT_FALSE(app->Proc().WaitForExit(0ms))
            << "Quorvel ended with a session (listening: " << listening << "), exit code "
            << app->Proc().ExitCode().value_or(0);
    };
    for (int round = 1; round <= exits; ++round) {
        SCOPED_TRACE("exit " + std::to_string(round) + " of " + std::to_string(exits));
        for (int session = 1; session <= endings; ++session) {
            SCOPED_TRACE("session " + std::to_string(session) + " of " + std::to_string(endings));
            const bool listening = session % 2 == 1;
            setListening(listening);
            sessionToItsEnd(listening);
            if (HasFatalFailure())
                return;
        }
        // The session right before the exit listens when the ones before it did not.
        const bool lastListening = endings % 2 == 0;
        setListening(lastListening);
        sessionToItsEnd(lastListening);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(app->ChooseFileMenuItem(L"Exit"));
        ASSERT_TRUE(app->Proc().WaitForExit(20s)) << "File > Exit left the process running";
        EXPECT_EQ(app->Proc().ExitCode().value_or(1), 0u) << "Quorvel did not end cleanly after File > Exit";
        // A fresh Quorvel, calibrated again (nothing is kept between runs), for the next round and
        // the cases after this one.
        delete app;
        app = new Quorvel(QuorvelExe(), WorkDir());
        ASSERT_TRUE(app->Ready()) << "Quorvel's main window never appeared";
        if (round == exits && !LaterCasesRun()) {
            calibration = Calibration{};  // the fresh one is not calibrated
            break;
        }
        calibration = CalibrateAsUser(*app, *pond, PrintStep);
        ASSERT_TRUE(calibration.ok) << calibration.failure;
    }
}

// After the screenshot, the colour picker, the overlay shown and closed, and sessions started and
// stopped, whatever those started has ended or waits: idle costs what it cost when fresh.
TEST_F(QuorvelEndToEnd, IdleAfterEveryToolHasRunCostsUnderOnePercentOfACore) {
    ASSERT_TRUE(calibration.ok);
    EXPECT_LT(IdleShareOfACore(*app), 0.01);
}

// F4 held for two seconds restarts Quorvel once: the new instance, which finds F4 still down,
// does not take it for a press of its own.
TEST_F(QuorvelEndToEnd, RestartBringsUpAFreshInstanceAndExitEndsIt) {
    const HWND oldWindow = app->Window();
    ASSERT_TRUE(BringToFront(oldWindow));
    HoldKeyFor(VK_F4, 2s);
    EXPECT_TRUE(app->Proc().WaitForExit(20s)) << "the old instance is still running";
    if (calibration.ok && pond) {
        // The last frame the old instance captured (of the game window) outlives it on the clipboard.
        const RECT game = WindowRectOf(pond->Window());
        const auto frame = ReadClipboardBitmap();
        ASSERT_TRUE(frame.has_value()) << "the clipboard lost the last frame with the old instance";
        EXPECT_EQ(frame->width, game.right - game.left);
        EXPECT_EQ(frame->height, game.bottom - game.top);
    }
    HWND fresh = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (fresh = FindTopLevel(L"Quorvel", oldWindow)) != nullptr; }, 30s));
    delete app;
    app = new Quorvel(fresh);
    ExpectFirstDisplay(*app);
    if (pond) {
        // A press after the held F4 shows that the new instance's poller has looked past it.
        ASSERT_TRUE(BringToFront(fresh));
        HoldKeyFor(VK_F5, 60ms);
        EXPECT_TRUE(WaitFor([&] { return LinesStartingWith(*app, L"Screenshot Taken!") > 0; })) << app->Describe();
        EXPECT_FALSE(app->Proc().WaitForExit(0ms)) << "the new instance restarted again";
        EXPECT_EQ(FindTopLevel(L"Quorvel", fresh), nullptr) << "more than one new instance";
    }

    ASSERT_TRUE(app->ChooseFileMenuItem(L"Exit"));
    EXPECT_TRUE(app->Proc().WaitForExit(20s)) << "File > Exit left the process running";
}

}  // namespace

}  // namespace e2e
