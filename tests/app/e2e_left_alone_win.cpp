// End-to-end: a session left alone, the real Quorvel.exe against the practice pond. The game
// disconnects mid-session, and the bags fill up while "Logout in minutes" is on. Quorvel is
// started and calibrated once, as a player does it, for both.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/calibration_win.h"
#include "app/practice_pond_win.h"
#include "app/quorvel_win.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;
using namespace std::chrono_literals;

std::wstring WorkDir() {
    const wchar_t* name = _wgetenv(L"QUORVEL_E2E_WORK");
    const std::wstring dir = BinaryDir() + L"\\tests\\app\\" + (name && *name ? name : L"e2e-work") + L"-left-alone";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::vector<std::wstring> LinesAfter(const std::vector<std::wstring>& all, std::size_t from) {
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

int LinesEndingWith(const std::vector<std::wstring>& lines, const std::wstring& ending) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.ends_with(ending); }));
}

void PrintStats(const char* what, const Pond& pond) {
    std::printf("%s:", what);
    for (const auto& [key, value] : pond.Stats())
        std::printf(" %s=%d", key.c_str(), value);
    std::printf("\n");
}

class LeftAloneEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        app = new Quorvel(QuorvelExe(), WorkDir());
        if (!app->Ready())
            return;
        OpenPond(PondOptions{});
        if (pond->Ready())
            calibrated =
                CalibrateByPicking(*app, *pond, [](const std::string& step) { std::printf("  %s\n", step.c_str()); });
    }
    static void TearDownTestSuite() {
        delete pond;
        pond = nullptr;
        delete app;
        app = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(app && app->Ready()) << "Quorvel's main window never appeared";
        ASSERT_TRUE(calibrated.ok) << calibrated.failure;
    }

    // Closes the pond there is and opens one with `options` beside Quorvel's window.
    static void OpenPond(PondOptions options) {
        delete pond;
        pond = nullptr;
        WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 30s);
        options.position = {WindowRectOf(app->Window()).right + 20, 40};
        pond = new Pond(options, WorkDir() + L"\\pond-stats-left-alone.txt", WorkDir());
    }

    // Starts a session with F2 and waits for it to end by itself; the log's lines of the session.
    static std::vector<std::wstring> SessionUntilItStops(std::chrono::seconds deadline) {
        const std::size_t before = app->LogLines().size();
        EXPECT_TRUE(HoldKeyUntil(VK_F2, [] { return app->Status() == L"Running"; })) << app->Describe();
        EXPECT_TRUE(WaitFor([] { return app->Status() == L"Not Running"; }, deadline)) << app->Describe();
        return LinesAfter(app->LogLines(), before);
    }

    static Quorvel* app;
    static Pond* pond;
    static Calibration calibrated;
};

Quorvel* LeftAloneEndToEnd::app = nullptr;
Pond* LeftAloneEndToEnd::pond = nullptr;
Calibration LeftAloneEndToEnd::calibrated;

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
