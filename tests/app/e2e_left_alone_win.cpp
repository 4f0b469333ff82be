// End-to-end: sessions left alone, the real Quorvel.exe against the practice pond.
//
// First the afternoon's (QuorvelEndToEnd): "Whisper Sound" and "Logout in minutes", a game that
// disconnected before the session, and the game window closing mid-sweep. Then a Quorvel of this
// suite's own, started and calibrated once as a player does it, for a game that disconnects
// mid-session and bags that fill up while "Logout in minutes" is on.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// "Whisper Sound" and "Logout in minutes" at one minute: a whisper forty seconds into the pond's
// life is said once in the log; after the minute Quorvel logs out of the game (the pond's chat line
// takes "/logout" and shows the login screen), types nothing after, and ends with its summary,
// whose casts and clicks are the pond's.
TEST_F(QuorvelEndToEnd, LogsOutAfterAMinuteAndSaysAWhisperOnce) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.biteMin = 9000;
    options.biteMax = 10000;
    options.whisperMs = 40000;
    ReplacePond(options, L"pond-stats-logout.txt");
    ASSERT_TRUE(pond && pond->Ready());
    const HWND whisper = app->ByText(L"Whisper Sound");
    const HWND logout = app->ByText(L"Logout in minutes: ");
    const HWND minutes = app->ByPlace(309, 455);
    app->Click(whisper);
    ASSERT_TRUE(WaitFor([&] { return Checked(whisper); }));
    app->Click(logout);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(minutes) != FALSE; }))
        << "Whisper Sound " << (Checked(whisper) ? "checked" : "unchecked") << ", Logout in minutes "
        << (Checked(logout) ? "checked" : "unchecked") << "\n"
        << app->Describe();
    app->TypeInto(minutes, L"1");
    ASSERT_TRUE(WaitFor([&] { return WindowText(minutes) == L"1"; }));
    const std::size_t before = app->LogLines().size();
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    EXPECT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 150s)) << app->Describe();
    const auto all = app->LogLines();
    const std::vector<std::wstring> lines = LinesAfter(all, before);
    ASSERT_GE(lines.size(), 2u) << app->Describe();
    EXPECT_EQ(LinesEndingWith(lines, L"A whisper came in."), 1) << app->Describe();
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(L"Logged out after 1 minutes.")) << app->Describe();
    const auto counts = SummaryCounts(lines.back());
    ASSERT_TRUE(counts.has_value()) << Narrow(lines.back());
    PrintStats("logout pond", *pond);
    EXPECT_EQ(pond->Stat("logout"), 1);
    EXPECT_EQ(pond->Stat("login_keys"), 0) << "typed into the login screen";
    EXPECT_EQ(pond->Stat("whispers"), 1);
    EXPECT_EQ((*counts)[0], pond->Stat("casts")) << Narrow(lines.back());
    EXPECT_EQ((*counts)[3], pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed")) << Narrow(lines.back());
    EXPECT_GE(pond->Stat("caught"), 1);

    app->Click(whisper);
    app->Click(logout);
    EXPECT_TRUE(WaitFor([&] { return !Checked(whisper) && !Checked(logout); }));
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

// The game disconnects before the session starts: each cast goes into the login screen's
// account-name field, no sweep finds a bobber, and after ten casts the session stops by itself.
TEST_F(QuorvelEndToEnd, ADisconnectStopsTheSessionAfterTenCasts) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.disconnectMs = 0;
    ReplacePond(options, L"pond-stats-disconnect.txt");
    ASSERT_TRUE(pond && pond->Ready());
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    EXPECT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 300s)) << app->Describe();
    const auto lines = app->LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(
        L"No bobber in 10 casts in a row: the session stopped. Is the character still at the water?"))
        << app->Describe();
    const auto counts = SummaryCounts(lines.back());
    ASSERT_TRUE(counts.has_value()) << Narrow(lines.back());
    EXPECT_EQ((*counts)[0], 10);
    EXPECT_EQ((*counts)[1], 0);
    EXPECT_EQ(pond->Stat("login_keys"), 10) << "keys after the session stopped, or casts lost";
    EXPECT_EQ(pond->Stat("casts"), 0);
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

// The game window closes during the sweep: the session ends before its next pointer move, key or
// click, and says why.
TEST_F(QuorvelEndToEnd, TheGameWindowClosingMidSweepEndsTheSession) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.landMs = 24 * 3600 * 1000;  // the bobber never lands: the sweeps go on
    options.closeMs = 20000;
    ReplacePond(options, L"pond-stats-close.txt");
    ASSERT_TRUE(pond && pond->Ready());
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 60s)) << app->Describe();
    POINT atClose{};
    GetCursorPos(&atClose);
    EXPECT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 30s)) << app->Describe();
    POINT atEnd{};
    GetCursorPos(&atEnd);
    EXPECT_EQ(atEnd.x, atClose.x) << "the pointer moved after the game was gone";
    EXPECT_EQ(atEnd.y, atClose.y) << "the pointer moved after the game was gone";
    const auto lines = app->LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(L"The game window closed: the session stopped.")) << app->Describe();
    EXPECT_TRUE(SummaryCounts(lines.back()).has_value()) << Narrow(lines.back());
    delete pond;
    pond = nullptr;
    StartPond();
    ASSERT_TRUE(pond && pond->Ready());
}

}  // namespace

namespace {

using namespace test_support;

class LeftAloneEndToEnd : public QuorvelSuite {
  protected:
    static void SetUpTestSuite() {
        StartQuorvel(WorkDir(L"-left-alone"));
        if (!app->Ready())
            return;
        OpenPond(PondOptions{});
        if (pond->Ready())
            calibration = CalibrateByPicking(*app, *pond, PrintStep);
    }
    void SetUp() override {
        QuorvelSuite::SetUp();
        ASSERT_TRUE(calibration.ok) << calibration.failure;
    }

    // Closes the pond there is and opens one with `options` beside Quorvel's window.
    static void OpenPond(const PondOptions& options) { OpenPondBesideQuorvel(options, L"pond-stats-left-alone.txt"); }

    // Starts a session with F2 and waits for it to end by itself; the log's lines of the session.
    static std::vector<std::wstring> SessionUntilItStops(std::chrono::seconds deadline) {
        const std::size_t before = app->LogLines().size();
        EXPECT_TRUE(HoldKeyUntil(VK_F2, [] { return app->Status() == L"Running"; })) << app->Describe();
        EXPECT_TRUE(WaitFor([] { return app->Status() == kNotRunning; }, deadline)) << app->Describe();
        return LinesAfter(app->LogLines(), before);
    }
};

// The game disconnects during the session's second cycle: nothing goes into its login screen,
// and the session ends within that cycle, saying why, with its summary.
TEST_F(LeftAloneEndToEnd, ADisconnectMidSessionPressesNothingIntoTheLoginScreen) {
    PondOptions options;
    // The pond's clock starts as it opens its window; the first cast follows by a few seconds,
    // its fish some 12 s later, and the second cast about a second after that.
    options.disconnectMs = 22000;
    OpenPond(options);
    ASSERT_TRUE(pond->Ready()) << "the pond never opened";
    const auto lines = SessionUntilItStops(120s);
    PrintStats("disconnect pond", *pond);
    ASSERT_GE(lines.size(), 2u) << app->Describe();
    EXPECT_EQ(pond->Stat("login_keys"), 0) << "typed into the login screen";
    EXPECT_GE(pond->Stat("casts"), 1) << "disconnected before the session fished";
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(
        L"The game no longer shows the world (a login screen, the character list or a loading screen): the session "
        L"stopped."))
        << app->Describe();
    // Within one cycle: the session cast no more than once after the pond's last cast.
    const int cycles = LinesEndingWith(lines, L"Scanning for Fish");
    EXPECT_LE(cycles, pond->Stat("casts") + 1) << app->Describe();
    EXPECT_TRUE(lines.back().starts_with(L"Session ")) << Narrow(lines.back());
}

// Bags of one fish with "Logout in minutes" on: the first catch is taken, the next two are not
// (the loot window stays open, the error line says so), and the session logs out at once rather
// than fishing on, saying why; nothing goes into the login screen after.
TEST_F(LeftAloneEndToEnd, FullBagsLogOutWithinTwoCatches) {
    PondOptions options;
    options.bags = 1;
    OpenPond(options);
    ASSERT_TRUE(pond->Ready()) << "the pond never opened";
    const HWND autoloot = app->ByText(L"Autoloot");
    ASSERT_EQ(SendMessageW(autoloot, BM_GETCHECK, 0, 0), BST_CHECKED) << "Autoloot is checked at start";
    const HWND logout = app->ByText(L"Logout in minutes: ");
    const HWND minutes = app->ByPlace(309, 455);
    app->Click(logout);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(minutes) != FALSE; }));
    app->TypeInto(minutes, L"30");
    ASSERT_TRUE(WaitFor([&] { return WindowText(minutes) == L"30"; }));
    const auto lines = SessionUntilItStops(240s);
    PrintStats("bags pond", *pond);
    ASSERT_GE(lines.size(), 2u) << app->Describe();
    EXPECT_EQ(pond->Stat("looted"), 1);
    EXPECT_EQ(pond->Stat("not_taken"), 2) << "not within two catches of the first fish not taken";
    EXPECT_EQ(pond->Stat("logout"), 1);
    EXPECT_EQ(pond->Stat("login_keys"), 0) << "typed into the login screen";
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(
        L"Bags are full: the game did not take the last two fish. Logged out of the game; the session stopped."))
        << app->Describe();
    EXPECT_TRUE(lines.back().starts_with(L"Session ")) << Narrow(lines.back());
    app->Click(logout);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(minutes); }));
}

}  // namespace
}  // namespace e2e
