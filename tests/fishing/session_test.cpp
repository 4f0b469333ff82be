// The session loop on the simulated desktop with a scripted game window.
#include <gtest/gtest.h>

#include <regex>

#include "fake_game.h"
#include "fishing/session.h"
#include "platform/rand_state.h"
#include "test_host.h"

namespace fishing_test {
namespace {

using Kind = sim::InjectedEvent::Kind;

class SessionTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.MoveWindow(hwnd, {100, 50, 900, 650});  // the session sizes it
        host.color.red = kBobberR;
        host.color.green = kBobberG;
        host.color.blue = kBobberB;
    }
    int KeyPresses(std::uint16_t key) const {
        int n = 0;
        for (const auto& e : EventsOf(Kind::Key))
            n += e.virtualKey == key && !e.release;
        return n;
    }
    // Quick cycles: the bobber colour shows all the time, and the watch gives up at once.
    void UseQuickCycles() {
        game->alwaysIndicator = true;
        host.waitText = L"0";
    }

    TestHost host;
};

const std::vector<std::string> kEndSteps = {"not running", "screenshot enabled", "start enabled"};

constexpr char kEmptySummary[] = "Session 0:00:00: 0 casts, 0 bobbers found, 0 splashes seen, 0 clicks, 0 clicks an hour.\n";

TEST_F(SessionTest, StopPendingBeforeTheFirstCycleWritesOnlyTheSummary) {
    fishing::RunSession(host);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"x", "y", "wait", "autoloot", "whisper", "not running", "screenshot enabled",
                                                    "start enabled"}));
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.summary, kEmptySummary);
    EXPECT_EQ(desktop.WindowRect(hwnd), (Rect{100, 50, 1124, 818}));
    EXPECT_EQ(KeyPresses(fishing::kCastKey), 0);
    EXPECT_EQ(desktop.CaptureCount(), 0);
}

TEST_F(SessionTest, PositionTextThatIsNoNumberEndsTheSessionNormally) {
    struct Case {
        const wchar_t* x;
        const wchar_t* y;
        std::vector<std::string> calls;
    } cases[] = {
        {L"12a", L"700", {"x"}},
        {L"600", L"", {"x", "y"}},
        {L"99999999999", L"700", {"x"}},
    };
    for (const Case& c : cases) {
        TestHost failing;
        failing.xText = c.x;
        failing.yText = c.y;
        failing.stopAt = [](int) { return false; };  // only the failure can end it
        fishing::RunSession(failing);
        std::vector<std::string> expected = c.calls;
        expected.insert(expected.end(), kEndSteps.begin(), kEndSteps.end());
        EXPECT_EQ(failing.calls, expected);
        EXPECT_TRUE(failing.log.empty());
        EXPECT_EQ(failing.summary, kEmptySummary);
    }
    EXPECT_EQ(desktop.WindowRect(hwnd), (Rect{100, 50, 1124, 818}));
}

TEST_F(SessionTest, ElapsedTimePrefix) {
    // Each line carries its own clock reading: the scanning line comes after the cast key's
    // pauses (at most 199 ms), so it can show the next second.
    struct Case {
        std::int64_t at;
        const char* prefix;
        const char* scanningPrefix;
    } cases[] = {
        {59000, "0:0:59: ", "0:0:59: "},     {59999, "0:0:59: ", "0:1:0: "},      {60000, "0:1:0: ", "0:1:0: "},
        {3599000, "0:59:59: ", "0:59:59: "}, {3600000, "1:0:0: ", "1:0:0: "},     {3661000, "1:1:1: ", "1:1:1: "},
        {90061000, "25:1:1: ", "25:1:1: "},  {259200000, "72:0:0: ", "72:0:0: "},
    };
    UseQuickCycles();
    for (const Case& c : cases) {
        // Each session starts at the current virtual time; its first cycle line comes at start + at.
        TestHost timed = host;
        const std::int64_t start = desktop.Now();
        timed.stopAt = [&](int check) {
            if (check == 1)
                desktop.Advance(static_cast<std::uint32_t>(start + c.at - desktop.Now()));
            return check > 1;
        };
        fishing::RunSession(timed);
        ASSERT_EQ(timed.log.size(), 3u);
        EXPECT_TRUE(
            timed.log[0].text.starts_with(std::string(c.prefix) + "[USEFUL INFO] Current Cycle: 1, Cycle to Jump: "))
            << timed.log[0].text;
        EXPECT_EQ(timed.log[1].text, std::string(c.scanningPrefix) + "Scanning for Fish\n");
        EXPECT_TRUE(timed.log[2].text.ends_with(fishing::kNoBiteLine)) << timed.log[2].text;
    }
}

TEST_F(SessionTest, JumpsOnTheChosenCycleAndCountsAgainFromOne) {
    // A generator state whose first draw chooses the earliest jump, 20, keeps the session short.
    std::uint32_t seed = 1;
    while (RandMirror(seed).Next() % 21 != 0)
        ++seed;
    platform::ResetRandForTesting(seed);
    const int firstJump = 20;
    UseQuickCycles();
    host.stopAt = [](int check) { return check > 22; };
    fishing::RunSession(host);

    const std::int64_t start = 0;
    std::vector<std::string> expected;
    std::size_t piece = 0;
    const auto next = [&](const std::string& body) {
        ASSERT_LT(piece, host.log.size());
        EXPECT_EQ(host.log[piece].text, ExpectedPrefix(host.log[piece].time - start) + body);
        ++piece;
    };
    for (int cycle = 1; cycle < firstJump; ++cycle) {
        next("[USEFUL INFO] Current Cycle: " + std::to_string(cycle) + ", Cycle to Jump: 20\n");
        next("Scanning for Fish\n");
        next(fishing::kNoBiteLine);
    }
    next("[USEFUL INFO] Current Cycle: 20, Cycle to Jump: 20\n");  // the jump cycle: no scanning line
    const std::int64_t jumpLine = host.log[piece - 1].time;
    ASSERT_LT(piece, host.log.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(host.log[piece].text, m, std::regex(R"(Cycle to Jump: (\d+)\n$)")));
    const std::string secondJump = m[1];
    EXPECT_GE(std::stoi(secondJump), 20);
    EXPECT_LE(std::stoi(secondJump), 40);
    next("[USEFUL INFO] Current Cycle: 1, Cycle to Jump: " + secondJump + "\n");
    const std::int64_t afterJumpLine = host.log[piece - 1].time;
    next("Scanning for Fish\n");
    next(fishing::kNoBiteLine);
    next("[USEFUL INFO] Current Cycle: 2, Cycle to Jump: " + secondJump + "\n");
    next("Scanning for Fish\n");
    next(fishing::kNoBiteLine);
    EXPECT_EQ(piece, host.log.size());

    // 21 casts and one jump of two Space presses, made between the jump line and the next line.
    EXPECT_EQ(KeyPresses(fishing::kCastKey), 21);
    EXPECT_EQ(KeyPresses(fishing::kJumpKey), 2);
    for (const auto& e : EventsOf(Kind::Key)) {
        if (e.virtualKey == fishing::kJumpKey) {
            EXPECT_GT(e.time, jumpLine);
            EXPECT_LT(e.time, afterJumpLine);
        }
    }
    // The jump's pause: from the second Space release to the next cycle line, 900 to 1699 ms.
    std::int64_t lastSpace = 0;
    for (const auto& e : EventsOf(Kind::Key)) {
        if (e.virtualKey == fishing::kJumpKey && e.release)
            lastSpace = e.time;
    }
    EXPECT_GE(afterJumpLine - lastSpace, 900);
    EXPECT_LE(afterJumpLine - lastSpace, 1699);
    EXPECT_EQ(host.calls.back(), "start enabled");
}

// File Explorer titles a folder window with the folder's name: one open on the game's folder is
// never taken for the game, wherever it stands in the z-order.
TEST_F(SessionTest, AFolderWindowWithTheGamesTitleIsNeverTheGame) {
    for (const wchar_t* folderClass : {L"CabinetWClass", L"ExploreWClass"}) {
        const auto folder =
            desktop.AddWindow(fishing::kGameWindowTitle, {0, 0, 800, 600}, {8, 31}, std::make_shared<FakeGame>());
        desktop.SetClassName(folder, folderClass);
        EXPECT_EQ(fishing::FindGameWindow(), hwnd) << "the folder lies on top";
        desktop.RemoveWindow(folder);
    }
    const auto folder =
        desktop.AddWindow(fishing::kGameWindowTitle, {0, 0, 800, 600}, {8, 31}, std::make_shared<FakeGame>());
    desktop.SetClassName(folder, L"CabinetWClass");
    desktop.RemoveWindow(hwnd);
    EXPECT_EQ(fishing::FindGameWindow(), platform::kNoWindow);
    desktop.UserActivate(folder);
    host.stopAt = [](int check) { return check > 1; };  // one cycle
    fishing::RunSession(host);
    EXPECT_TRUE(EventsOf(Kind::Key).empty()) << "keys went to the folder window";
}

TEST_F(SessionTest, StopDuringTheWatchWaitsForTheCatchAndThePause) {
    host.waitText = L"17";
    game->alwaysIndicator = true;
    desktop.UserMovePointer(Screen(500, 200));
    constexpr std::uint32_t kWhite = sim::Rgb(255, 255, 255);
    game->dots = {{{510, 210}, kWhite}, {{511, 210}, kWhite}, {{510, 211}, kWhite}};
    game->dotsFrom = 9000;  // long after the sweep
    bool stop = false;
    desktop.SetPointerReadHook([&] { stop = true; });  // pressed while the watch runs
    host.stopAt = [&](int) { return stop; };
    fishing::RunSession(host);

    EXPECT_EQ(KeyPresses(fishing::kCastKey), 1);
    ASSERT_EQ(game->rightClicks.size(), 1u);
    std::int64_t rightUp = -1;
    for (const auto& e : EventsOf(Kind::MouseButton)) {
        if (e.button == platform::MouseButtonAction::RightUp)
            rightUp = e.time;
    }
    EXPECT_EQ(host.endTime, rightUp + 700);
    EXPECT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"x", "y", "wait", "autoloot", "whisper", "not running", "screenshot enabled",
                                                    "start enabled"}));
}

TEST_F(SessionTest, ColoursAndModeAreReadAgainEveryCycle) {
    // A grey splash reaches only the dark threshold: caught while "Dark Mode" is checked, not after.
    desktop.UserMovePointer(Screen(500, 200));
    game->alwaysIndicator = true;
    constexpr std::uint32_t kGrey = sim::Rgb(200, 200, 200);
    game->dots = {{{505, 205}, kGrey}, {{506, 205}, kGrey}, {{505, 206}, kGrey}};
    game->dotsAfterCastMs = 4000;  // once the watch has begun (the sweep's pauses take over 2 s)
    host.waitText = L"3";
    host.stopAt = [&](int check) {
        if (check == 2)
            host.mode = fishing::SplashMode::Bright;
        return check > 2;
    };
    fishing::RunSession(host);
    EXPECT_EQ(KeyPresses(fishing::kCastKey), 2);
    EXPECT_EQ(game->rightClicks.size(), 1u);
}

}  // namespace
}  // namespace fishing_test
