// Sessions against the practice pond on the simulated desktop, on the terms of a real Windows
// desktop rather than Wine's: Windows' foreground lock and another program that takes the
// foreground (or an input block) at the cast, during the sweep and at the catch; every way out
// while keys are down; a game window minimised, maximised or in exclusive fullscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <regex>
#include <stdexcept>

#include "fake_game.h"
#include "fishing/session.h"
#include "fishing/whisper.h"
#include "input/input.h"
#include "pond/pond_sim.h"
#include "test_host.h"

namespace fishing_test {
namespace {

constexpr int kShiftKey = 0x10;
constexpr int kRightButtonKey = 0x02;

// A program the player works in beside the game: it counts every key and button it receives.
class OtherProgram : public sim::WindowContent {
  public:
    void Paint(sim::Surface& surface, const sim::WindowState&) override { surface.Fill(0x00303030); }
    // It never changes by itself, so frames that show part of it can be reused.
    std::optional<std::uint64_t> LookVersion(const sim::WindowState&) override { return 0; }
    std::int64_t NextLookChange(const sim::WindowState&) override { return kLookNeverChanges; }
    void OnKey(std::uint16_t, bool release, const sim::WindowState&) override { ++(release ? releases : keys); }
    void OnMouseButton(platform::MouseButtonAction action, const sim::WindowState&) override {
        const bool release =
            action == platform::MouseButtonAction::LeftUp || action == platform::MouseButtonAction::RightUp;
        ++(release ? releases : buttons);
    }
    int keys = 0;      // presses
    int buttons = 0;   // presses
    int releases = 0;  // of keys and buttons
};

class RealDesktopTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        desktop.SetCaptureCost(40);
        // The watch skips ahead while nothing it could see changes, exactly as if it had made
        // every capture (PondSessionTest.SkippingAheadWhileTheWatchPollsChangesNothing).
        desktop.SetPollingWarp(17000);
        pond::Options options;
        options.landMs = 0;
        // Bites a second or so after the sweep's fixed pauses have found the bobber.
        options.biteRange = pond::BiteRange{.minMs = 3000, .maxMs = 3500};
        pond_ = pond::AddSimPond(options, {100, 50, 900, 650});
        other_ = std::make_shared<OtherProgram>();
        otherWindow_ = desktop.AddWindow(L"Chat", {1000, 100, 1600, 700}, {8, 31}, other_);
        host_ = TestHost{};
        waitLooks_ = 0;
        pointerWhenPlayerCameBack_.reset();
        host_.xText = std::to_wstring(pond::kIndicatorPosition.x);
        host_.yText = std::to_wstring(pond::kIndicatorPosition.y);
        host_.color = {options.indicator.r, options.indicator.g, options.indicator.b};
        host_.autoloot = true;
        // Two cycles. While the session waits for the game to come back, the player comes back
        // at its third look (a look is a stop test that no new cycle came before).
        host_.stopAt = [this, cycles = -1](int) mutable {
            const int now = CycleLines();
            if (now >= 2 || waitLooks_ > 1000)  // the second: a session that waits for ever
                return true;
            if (now == cycles && ++waitLooks_ == 3) {
                pointerWhenPlayerCameBack_ = desktop.Pointer();
                PlayerComesBack();
            }
            cycles = now;
            return false;
        };
    }

    // The hand of the tests before: it rests the pointer on each new bobber as the sweep starts.
    void RestPointerOnBobber() {
        if (const auto hot = pond_.HotAreaOnScreen())
            desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
    }
    // The player clicks into the other program, and Windows then keeps it in front.
    void PlayerTurnsAway() {
        desktop.UserActivate(otherWindow_);
        desktop.SetForegroundLock(true);
    }
    void PlayerComesBack() {
        desktop.UserActivate(pond_.handle);
        desktop.SetForegroundLock(false);
        desktop.SetInputBlocked(false);
    }
    int CycleLines() const {
        int count = 0;
        for (const auto& piece : host_.log)
            count += piece.text.find("Current Cycle: ") != std::string::npos;
        return count;
    }
    int LinesOf(const std::string& line) const {
        int count = 0;
        for (const auto& piece : host_.log)
            count += piece.text.ends_with(line);
        return count;
    }

    pond::SimPond pond_;
    std::shared_ptr<OtherProgram> other_;
    platform::WindowHandle otherWindow_ = 0;
    TestHost host_;
    int waitLooks_ = 0;
    std::optional<platform::Point> pointerWhenPlayerCameBack_;
};

TEST_F(RealDesktopTest, InputIsHeldBackWhileTheGameIsNotInFrontAndFishingGoesOnAfter) {
    enum class When { Cast, Sweep, Catch };
    struct Case {
        const char* what;
        When when;
        bool blocked;  // input refused by the system rather than another window in front
    };
    const Case cases[] = {
        {"another program in front at the cast", When::Cast, false},
        {"another program in front during the sweep", When::Sweep, false},
        {"another program in front at the catch", When::Catch, false},
        {"input blocked at the cast", When::Cast, true},
        {"input blocked at the catch", When::Catch, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();  // each case on a fresh desktop and folder
        SetUp();
        bool turnedAway = false;
        const auto turnAway = [&] {
            if (turnedAway)
                return;
            turnedAway = true;
            if (c.blocked)
                desktop.SetInputBlocked(true);
            else
                PlayerTurnsAway();
        };
        host_.onLog = [&](const std::string& text) {
            if (text.find("Current Cycle: 1,") != std::string::npos && c.when == When::Cast)
                turnAway();
            if (text.find("Current Cycle: 2,") != std::string::npos)
                PlayerComesBack();
            if (text.ends_with("Scanning for Fish\n")) {
                RestPointerOnBobber();
                if (c.when == When::Sweep)
                    turnAway();
            }
        };
        // The catch: the moment the bite shows, in the first cycle. (Only there: a hook makes the
        // watch look at every frame rather than skip ahead.)
        if (c.when == When::Catch) {
            desktop.SetPointerReadHook([&] {
                if (!turnedAway && pond_.counters().bites > 0)
                    turnAway();
            });
        }

        fishing::RunSession(host_);
        desktop.SetPointerReadHook(nullptr);

        EXPECT_TRUE(turnedAway);
        EXPECT_EQ(other_->keys, 0);
        EXPECT_EQ(other_->buttons, 0);
        EXPECT_EQ(other_->releases, 0);
        EXPECT_EQ(LinesOf(fishing::kNotInFrontLine), c.blocked ? 0 : 1) << host_.LogText();
        EXPECT_EQ(LinesOf(fishing::kInputRefusedLine), c.blocked ? 1 : 0) << host_.LogText();
        // Without the game in front the session waits for it rather than cycle on; input refused
        // with the game in front is tried again at once.
        EXPECT_EQ(waitLooks_ >= 3, !c.blocked) << waitLooks_;
        const pond::Counters counters = pond_.counters();
        EXPECT_EQ(counters.casts, c.when == When::Cast ? 1 : 2) << FormatCounters(counters);
        EXPECT_EQ(counters.caught, 1) << "the second cycle fishes: " << FormatCounters(counters);
        EXPECT_EQ(counters.looted, 1);
        EXPECT_FALSE(desktop.IsKeyDown(kShiftKey));
        EXPECT_FALSE(desktop.IsKeyDown(kRightButtonKey));
    }
}

// The player turns to their own program during the sweep and puts the pointer there: the sweep
// stops where it is and the session waits for the game without moving the pointer, however long
// the player works; back in the game, the next cycle fishes.
TEST_F(RealDesktopTest, ThePointerStaysWithThePlayerWhileTheGameIsAway) {
    const platform::Point playersSpot{1300, 400};
    bool turnedAway = false;
    host_.onLog = [&](const std::string& text) {
        if (text.ends_with("Scanning for Fish\n") && !turnedAway) {
            turnedAway = true;
            PlayerTurnsAway();
            desktop.UserMovePointer(playersSpot);
        }
        if (text.ends_with("Scanning for Fish\n") && turnedAway && pointerWhenPlayerCameBack_)
            RestPointerOnBobber();
    };
    fishing::RunSession(host_);
    ASSERT_TRUE(pointerWhenPlayerCameBack_.has_value()) << host_.LogText();
    EXPECT_EQ(*pointerWhenPlayerCameBack_, playersSpot);
    EXPECT_EQ(LinesOf(fishing::kNotInFrontLine), 1) << host_.LogText();
    EXPECT_EQ(other_->keys + other_->buttons + other_->releases, 0);
    EXPECT_EQ(pond_.counters().caught, 1) << FormatCounters(pond_.counters());
}

// A small window of another program over the bobber (a video in picture-in-picture, a chat overlay)
// while the game stays in front: a mouse button goes to the window under the pointer, so the catch
// is held back, never clicked into it; once it is gone the next cycle catches.
TEST_F(RealDesktopTest, AWindowOverTheBobberNeverGetsTheClick) {
    auto cover = std::make_shared<OtherProgram>();
    platform::WindowHandle coverWindow = 0;
    host_.onLog = [&](const std::string& text) {
        if (text.find("Current Cycle: 2,") != std::string::npos && coverWindow) {
            desktop.RemoveWindow(coverWindow);
            coverWindow = 0;
        }
        if (text.ends_with("Scanning for Fish\n")) {
            RestPointerOnBobber();
            if (pond_.counters().casts == 1) {
                // Over the pointer only: the splash around it stays in sight.
                const platform::Point at = desktop.Pointer();
                coverWindow = desktop.AddWindow(L"Video", {at.x - 3, at.y - 3, at.x + 3, at.y + 3}, {0, 0}, cover);
                desktop.SetTopmost(coverWindow, true);
            }
        }
    };
    fishing::RunSession(host_);
    EXPECT_EQ(cover->buttons + cover->releases + cover->keys, 0);
    EXPECT_EQ(LinesOf(fishing::kNotInFrontLine), 1) << host_.LogText();
    EXPECT_EQ(pond_.counters().casts, 2) << FormatCounters(pond_.counters());
    EXPECT_EQ(pond_.counters().caught, 1) << FormatCounters(pond_.counters());
    EXPECT_FALSE(desktop.IsKeyDown(kShiftKey));
}

// The lock screen or an elevation prompt: no window is in front at all. The cycle's keys are held
// back and the log says why in those words (clicking into the game would not help); the next cycle,
// back at the desktop, fishes.
TEST_F(RealDesktopTest, TheLockScreenIsNamedAsSuch) {
    host_.onLog = [&](const std::string& text) {
        if (text.find("Current Cycle: 1,") != std::string::npos) {
            desktop.UserActivate(platform::kNoWindow);
            desktop.SetForegroundLock(true);
        }
        if (text.find("Current Cycle: 2,") != std::string::npos)
            PlayerComesBack();
        if (text.ends_with("Scanning for Fish\n"))
            RestPointerOnBobber();
    };
    fishing::RunSession(host_);
    EXPECT_EQ(LinesOf(fishing::kNoWindowInFrontLine), 1) << host_.LogText();
    EXPECT_EQ(LinesOf(fishing::kNotInFrontLine), 0) << host_.LogText();
    EXPECT_EQ(other_->keys + other_->buttons, 0);
    EXPECT_EQ(pond_.counters().casts, 1) << FormatCounters(pond_.counters());
    EXPECT_EQ(pond_.counters().caught, 1) << FormatCounters(pond_.counters());
}

// A shift-click that loses the foreground while Shift and the button are down: their releases go
// out all the same (to whatever is in front now), so nothing stays down; no press goes there.
TEST_F(RealDesktopTest, AReleaseIsNeverHeldBackOnceItsPressWentOut) {
    desktop.UserActivate(pond_.handle);
    bool turned = false;
    desktop.SetPointerReadHook(nullptr);
    // Another program takes the foreground while Shift is down (the 100 ms of the button press).
    struct Thief : sim::WindowContent {
        std::function<void()> onTime;
        void Paint(sim::Surface&, const sim::WindowState&) override {}
        void OnTime(const sim::WindowState&) override { onTime(); }
    };
    auto thief = std::make_shared<Thief>();
    thief->onTime = [&] {
        if (!turned && desktop.IsKeyDown(kShiftKey)) {
            turned = true;
            PlayerTurnsAway();
        }
    };
    desktop.AddWindow(L"clock", {0, 0, 1, 1}, {0, 0}, thief);
    desktop.UserMovePointer({300, 300});  // over the game
    RightClickMouseAndKey(10, 10, 0, pond_.handle, kShiftKey);
    EXPECT_TRUE(turned);
    EXPECT_FALSE(desktop.IsKeyDown(kShiftKey));
    EXPECT_FALSE(desktop.IsKeyDown(kRightButtonKey));
    EXPECT_EQ(other_->keys, 0);
    EXPECT_EQ(other_->buttons, 0);
    EXPECT_EQ(other_->releases, 2) << "the button's and Shift's";
}

// Every way out while Shift and the right button are down: the session ending in the middle
// of a catch, the program ending (its exits release everything from the window's thread, for
// good) and the program failing (a fault lets go of everything at once, without the input lock).
TEST_F(RealDesktopTest, NothingStaysHeldOnAnyWayOut) {
    enum class WayOut { SessionEnds, ProgramEnds, ProgramFaults };
    for (const WayOut way : {WayOut::SessionEnds, WayOut::ProgramEnds, WayOut::ProgramFaults}) {
        SCOPED_TRACE(way == WayOut::SessionEnds ? "the session ends"
                     : way == WayOut::ProgramEnds ? "the program ends"
                                                  : "the program faults");
        TearDown();  // each case on a fresh desktop and folder
        SetUp();
        struct Watcher : sim::WindowContent {
            std::function<void()> onTime;
            void Paint(sim::Surface&, const sim::WindowState&) override {}
            void OnTime(const sim::WindowState&) override { onTime(); }
        };
        auto watcher = std::make_shared<Watcher>();
        bool tookWayOut = false;
        bool bothWereDown = false;
        std::size_t eventsAtTheWayOut = 0;
        watcher->onTime = [&] {
            if (tookWayOut || !desktop.IsKeyDown(kShiftKey) || !desktop.IsKeyDown(kRightButtonKey))
                return;
            tookWayOut = bothWereDown = true;
            if (way == WayOut::SessionEnds)
                throw std::runtime_error("the session ends here");
            // The program ends (or fails) on another thread while the session's thread goes on.
            if (way == WayOut::ProgramEnds)
                ReleaseHeldInputForGood();
            else
                ReleaseHeldInputAfterCrash();
            EXPECT_FALSE(desktop.IsKeyDown(kShiftKey));
            EXPECT_FALSE(desktop.IsKeyDown(kRightButtonKey));
            eventsAtTheWayOut = desktop.Events().size();
        };
        desktop.AddWindow(L"clock", {0, 0, 1, 1}, {0, 0}, watcher);
        host_.onLog = [&](const std::string& text) {
            if (text.ends_with("Scanning for Fish\n"))
                RestPointerOnBobber();
        };
        host_.stopAt = [](int check) { return check > 2; };
        fishing::RunSession(host_);
        AllowInputAgainForTesting();
        EXPECT_TRUE(bothWereDown);
        EXPECT_FALSE(desktop.IsKeyDown(kShiftKey));
        EXPECT_FALSE(desktop.IsKeyDown(kRightButtonKey));
        EXPECT_EQ(host_.calls.back(), "start enabled") << "the session ended as sessions end";
        if (way == WayOut::SessionEnds)
            continue;
        // After the last release no press goes out, though the session cast once more.
        const auto events = desktop.Events();
        for (std::size_t i = eventsAtTheWayOut; i < events.size(); ++i) {
            const sim::InjectedEvent& e = events[i];
            EXPECT_FALSE(e.kind == sim::InjectedEvent::Kind::Key && !e.release) << "a key pressed after the exit";
            EXPECT_FALSE(e.kind == sim::InjectedEvent::Kind::MouseButton &&
                         (e.button == platform::MouseButtonAction::LeftDown ||
                          e.button == platform::MouseButtonAction::RightDown))
                << "a button pressed after the exit";
        }
        EXPECT_EQ(pond_.counters().casts, 1);
        if (way == WayOut::ProgramFaults) {
            EXPECT_EQ(desktop.ReleaseBatches(), 1) << "the releases of a failing process go out in one call";
        }
    }
}

// A minimised or maximised game is restored before it is sized, and fishes; one that keeps another
// size (exclusive fullscreen) is named once in the log.
TEST_F(RealDesktopTest, GameWindowIsRestoredBeforeItIsSized) {
    enum class Shown { Minimised, Maximised, Fullscreen };
    for (const Shown shown : {Shown::Minimised, Shown::Maximised, Shown::Fullscreen}) {
        SCOPED_TRACE(static_cast<int>(shown));
        TearDown();
        SetUp();
        const platform::Rect normal = desktop.WindowRect(pond_.handle);
        if (shown == Shown::Minimised)
            desktop.MinimizeWindow(pond_.handle);
        if (shown == Shown::Maximised)
            desktop.MaximizeWindow(pond_.handle);
        if (shown == Shown::Fullscreen) {
            desktop.MoveWindow(pond_.handle, {0, 0, 1920, 1080});
            desktop.SetFixedSize(pond_.handle, true);
        }
        host_.onLog = [&](const std::string& text) {
            if (text.ends_with("Scanning for Fish\n"))
                RestPointerOnBobber();
        };
        host_.stopAt = [](int check) { return check > 1; };
        fishing::RunSession(host_);

        const platform::Rect now = desktop.WindowRect(pond_.handle);
        if (shown == Shown::Fullscreen) {
            EXPECT_EQ(LinesOf(fishing::kNotWindowedLine), 1) << host_.LogText();
            EXPECT_EQ(now.Width(), 1920);
        } else {
            EXPECT_EQ(LinesOf(fishing::kNotWindowedLine), 0) << host_.LogText();
            EXPECT_EQ(now, (platform::Rect{normal.left, normal.top, normal.left + 1024, normal.top + 768}));
            EXPECT_EQ(pond_.counters().caught, 1) << FormatCounters(pond_.counters());
        }
    }
}

// The game window closes, or takes another title, during the sweep: the session ends before its
// next key, click or pointer move, says why, and sums itself up.
TEST_F(RealDesktopTest, TheSessionStopsWhenTheGameWindowIsGone) {
    for (const bool closes : {true, false}) {
        SCOPED_TRACE(closes ? "the window closes" : "the window takes another title");
        TearDown();
        SetUp();
        host_.stopAt = [](int) { return false; };  // only the game's going can end it
        std::size_t eventsWhenGone = 0;
        bool gone = false;
        int rowsSeen = 0;
        desktop.SetPointerReadHook([&] {
            // Mid-sweep: the pointer is read at the start of each glide.
            if (gone || pond_.counters().casts == 0 || ++rowsSeen < 3)
                return;
            gone = true;
            if (closes)
                desktop.RemoveWindow(pond_.handle);
            else
                desktop.SetTitle(pond_.handle, L"World of Warcraft - Login");
            eventsWhenGone = desktop.Events().size();
        });
        fishing::RunSession(host_);
        desktop.SetPointerReadHook(nullptr);
        ASSERT_TRUE(gone);
        const auto events = desktop.Events();
        for (std::size_t i = eventsWhenGone; i < events.size(); ++i)
            EXPECT_EQ(events[i].kind, sim::InjectedEvent::Kind::Foreground) << "input after the game was gone";
        EXPECT_EQ(LinesOf(fishing::kGameClosedLine), 1) << host_.LogText();
        EXPECT_EQ(CycleLines(), 1);
        EXPECT_NE(host_.summary.find(": 1 casts, "), std::string::npos) << host_.summary;
        EXPECT_EQ(host_.calls.back(), "start enabled");
    }
}

// Casts that find no bobber (the character died, was moved or disconnected): after ten in a row
// that went out the session stops and calls the player; one held back in between neither counts
// nor breaks the row.
TEST_F(RealDesktopTest, TenCastsWithoutABobberStopTheSessionAndCallThePlayer) {
    TearDown();
    SetUp();
    desktop.RemoveWindow(pond_.handle);
    pond::Options never;
    never.landMs = 24 * 3600 * 1000;  // the bobber never lands
    pond_ = pond::AddSimPond(never, {100, 50, 900, 650});
    host_.stopAt = [](int) { return false; };
    int cycles = 0;
    bool awakeDuring = false;
    host_.onLog = [&](const std::string& text) {
        awakeDuring = awakeDuring || desktop.KeptAwake();
        // The fourth cycle's cast is held back: the player is in another program for a moment.
        if (text.find("Current Cycle: ") != std::string::npos && ++cycles == 4)
            PlayerTurnsAway();
    };
    host_.stopAt = [&](int) {
        if (desktop.Foreground() != pond_.handle)
            PlayerComesBack();  // at the session's first look while it waits
        return cycles > 30;     // a session that never stops by itself
    };
    fishing::RunSession(host_);
    EXPECT_EQ(LinesOf(fishing::kNoBobberLine), 1) << host_.LogText();
    EXPECT_EQ(host_.flashes, 1);
    EXPECT_EQ(desktop.SoundsPlayed(), 1);
    EXPECT_EQ(pond_.counters().casts, 10) << "ten casts went out, one was held back";
    EXPECT_NE(host_.summary.find(": 10 casts, 0 bobbers found,"), std::string::npos) << host_.summary;
    EXPECT_TRUE(awakeDuring) << "the computer may sleep during a session";
    EXPECT_FALSE(desktop.KeptAwake()) << "the computer is kept awake after the session";
}

// The summary's counts are the session's own, and match what the pond saw.
TEST_F(RealDesktopTest, TheSummaryCountsWhatTheSessionDid) {
    host_.onLog = [&](const std::string& text) {
        if (text.ends_with("Scanning for Fish\n"))
            RestPointerOnBobber();
    };
    host_.stopAt = [&](int) { return CycleLines() >= 3; };
    fishing::RunSession(host_);
    const pond::Counters counters = pond_.counters();
    ASSERT_EQ(counters.casts, 3) << FormatCounters(counters);
    ASSERT_EQ(counters.caught, 3) << FormatCounters(counters);
    const std::regex summary(R"(Session 0:00:(\d\d): 3 casts, 3 bobbers found, 3 splashes seen, 3 clicks, (\d+) clicks an hour\.\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(host_.summary, m, summary)) << host_.summary;
    const double seconds = static_cast<double>(host_.endTime) / 1000.0;
    EXPECT_NEAR(std::stod(m[2]), 3 * 3600 / seconds, 1.0);
}

// "Logout in minutes": after a minute the session stops casting, logs out as a player does (Enter,
// "/logout" on the player's own layout, Enter) and ends, not waiting for a watch to run out.
TEST_F(RealDesktopTest, LogsOutWhenItsMinutesHavePassed) {
    for (const auto layout : {sim::Desktop::Layout::Us, sim::Desktop::Layout::German}) {
        TearDown();
        SetUp();
        desktop.SetKeyboardLayout(layout);
        host_.logoutMinutes = 1;
        host_.stopAt = [](int) { return false; };  // only the logout ends it
        host_.onLog = [&](const std::string& text) {
            if (text.ends_with("Scanning for Fish\n"))
                RestPointerOnBobber();
        };
        const std::int64_t start = desktop.Now();
        fishing::RunSession(host_);

        ASSERT_FALSE(host_.log.empty());
        const auto& last = host_.log.back();
        EXPECT_TRUE(last.text.ends_with("Logged out after 1 minutes.\n")) << host_.LogText();
        EXPECT_GE(last.time - start, 60000);
        EXPECT_LT(last.time - start, 66000) << "it waited for a watch to run out";
        // The last keys: Enter, the command, Enter; nothing after.
        std::vector<std::uint16_t> keys;
        for (const auto& e : desktop.Events()) {
            if (e.kind == sim::InjectedEvent::Kind::Key && !e.release)
                keys.push_back(e.virtualKey);
        }
        const std::vector<std::uint16_t> slash =
            layout == sim::Desktop::Layout::Us ? std::vector<std::uint16_t>{0xBF} : std::vector<std::uint16_t>{0x10, '7'};
        std::vector<std::uint16_t> expected{0x0D};
        expected.insert(expected.end(), slash.begin(), slash.end());
        for (char c : std::string("LOGOUT"))
            expected.push_back(static_cast<std::uint16_t>(c));
        expected.push_back(0x0D);
        ASSERT_GE(keys.size(), expected.size());
        EXPECT_EQ(std::vector<std::uint16_t>(keys.end() - static_cast<std::ptrdiff_t>(expected.size()), keys.end()),
                  expected);
        EXPECT_FALSE(desktop.IsKeyDown(0x10));
        // The game logged out, and nothing was typed into its login screen after.
        const pond::Counters counters = pond_.counters();
        EXPECT_EQ(counters.logouts, 1) << FormatCounters(counters);
        EXPECT_EQ(counters.loginKeys, 0) << FormatCounters(counters);
        EXPECT_TRUE(counters.chats.empty()) << FormatCounters(counters);
        EXPECT_GE(counters.caught, 5) << FormatCounters(counters);
        const int clicks = counters.caught + counters.early + counters.missed;
        EXPECT_NE(host_.summary.find(": " + std::to_string(counters.casts) + " casts, "), std::string::npos)
            << host_.summary << FormatCounters(counters);
        EXPECT_NE(host_.summary.find(", " + std::to_string(clicks) + " clicks, "), std::string::npos)
            << host_.summary << FormatCounters(counters);
    }
}

// The game disconnects: its login screen shows no bobber, so the session stops after ten casts,
// each of which went into the account-name field, and nothing after.
TEST_F(RealDesktopTest, ADisconnectStopsTheSessionAfterTenCasts) {
    desktop.RemoveWindow(pond_.handle);
    pond_ = pond::AddSimPond(pond::Options{.disconnectAtMs = desktop.Now() + 1}, {100, 50, 900, 650});
    host_.stopAt = [](int) { return false; };
    fishing::RunSession(host_);
    EXPECT_EQ(LinesOf(fishing::kNoBobberLine), 1) << host_.LogText();
    const pond::Counters counters = pond_.counters();
    EXPECT_EQ(counters.casts, 0) << FormatCounters(counters);
    EXPECT_EQ(counters.loginKeys, 10) << FormatCounters(counters);
    EXPECT_NE(host_.summary.find(": 10 casts, 0 bobbers found,"), std::string::npos) << host_.summary;
    EXPECT_EQ(desktop.SoundsPlayed(), 1);
    EXPECT_EQ(host_.flashes, 1);
}

// "Whisper Sound": a whisper in the chat calls the player once, with one log line at the time it
// came, however many frames show it; the session goes on fishing. Unchecked, nothing is said.
TEST_F(RealDesktopTest, AWhisperCallsThePlayerOnce) {
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        TearDown();
        SetUp();
        desktop.RemoveWindow(pond_.handle);
        pond::Options options{.landMs = 0, .biteRange = pond::BiteRange{.minMs = 3000, .maxMs = 3500}};
        options.whisperAtMs = desktop.Now() + 5000;
        pond_ = pond::AddSimPond(options, {100, 50, 900, 650});
        host_.whisperSound = checked;
        host_.onLog = [&](const std::string& text) {
            if (text.ends_with("Scanning for Fish\n"))
                RestPointerOnBobber();
        };
        host_.stopAt = [&](int) { return CycleLines() >= 4; };
        const std::int64_t start = desktop.Now();
        fishing::RunSession(host_);
        const pond::Counters counters = pond_.counters();
        EXPECT_EQ(counters.whispers, 1);
        EXPECT_EQ(counters.caught, 4) << FormatCounters(counters);
        EXPECT_EQ(LinesOf(fishing::kWhisperLine), checked ? 1 : 0) << host_.LogText();
        EXPECT_EQ(desktop.SoundsPlayed(), checked ? 1 : 0);
        EXPECT_EQ(host_.flashes, checked ? 1 : 0);
        for (const auto& piece : host_.log) {
            if (piece.text.ends_with(fishing::kWhisperLine)) {
                EXPECT_GE(piece.time - start, 5000);
                EXPECT_LT(piece.time - start, 6000) << "said long after it came";
                EXPECT_TRUE(piece.text.starts_with(ExpectedPrefix(piece.time - start))) << piece.text;
            }
        }
    }
}

// The steps the overlay shows, one entry for each run of views of the same step.
std::vector<fishing::SessionStep> StepsOf(const std::vector<fishing::SessionView>& views) {
    std::vector<fishing::SessionStep> steps;
    for (const fishing::SessionView& view : views) {
        if (steps.empty() || steps.back() != view.step)
            steps.push_back(view.step);
    }
    return steps;
}

// The overlay learns every step of every cycle with the counts as they stand, and the square the
// watch looks at, centred on the pointer as the watch found it.
TEST_F(RealDesktopTest, TheOverlayIsToldEveryStepWithItsCountsAndTheWatchSquare) {
    using Step = fishing::SessionStep;
    host_.onLog = [&](const std::string& text) {
        if (text.ends_with("Scanning for Fish\n"))
            RestPointerOnBobber();
    };
    host_.logoutMinutes = 30;
    host_.stopAt = [&](int) { return CycleLines() >= 3; };
    int squaresChecked = 0;
    host_.onView = [&](const fishing::SessionView& view) {
        EXPECT_EQ(view.watchSquare.has_value(), view.step == Step::Watching);
        EXPECT_FALSE(view.listening) << "nothing listens yet";
        if (!view.watchSquare)
            return;
        const platform::Rect window = desktop.WindowRect(pond_.handle);
        const platform::Point pointer = desktop.Pointer();
        const platform::Rect expected{pointer.x - window.left - 50, pointer.y - window.top - 50,
                                      pointer.x - window.left + 51, pointer.y - window.top + 51};
        EXPECT_EQ(*view.watchSquare, expected);
        ++squaresChecked;
    };
    const std::int64_t start = desktop.Now();
    fishing::RunSession(host_);

    const std::vector<Step> cycle = {Step::Casting, Step::Searching, Step::Watching, Step::Biting, Step::Clicked};
    std::vector<Step> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.push_back(Step::Ended);
    EXPECT_EQ(StepsOf(host_.views), expected);
    EXPECT_GE(squaresChecked, 3);
    // The counts as they were at each step: the cast counts once it went out, the click once it
    // did.
    int castsSeen = 0, fishSeen = 0;
    const fishing::SessionView end = host_.views.back();
    host_.views.pop_back();
    EXPECT_EQ(end.startedAt, start);
    EXPECT_EQ(end.endedAt, host_.endTime);
    for (const fishing::SessionView& view : host_.views) {
        EXPECT_EQ(view.startedAt, start);
        ASSERT_TRUE(view.logoutAt.has_value());
        EXPECT_EQ(*view.logoutAt, start + 30 * 60000);
        if (view.step == Step::Casting) {
            EXPECT_EQ(view.casts, castsSeen);
            EXPECT_EQ(view.clicks, fishSeen);
        }
        castsSeen = view.casts;
        fishSeen = view.clicks;
    }
    const pond::Counters counters = pond_.counters();
    EXPECT_EQ(castsSeen, counters.casts);
    EXPECT_EQ(fishSeen, counters.caught) << FormatCounters(counters);
    EXPECT_EQ(fishSeen, 3);
    EXPECT_EQ(end.casts, castsSeen);
    EXPECT_EQ(end.clicks, fishSeen);
    EXPECT_EQ(end.bobbers, 3);
    EXPECT_EQ(end.splashes, 3);
}

// While the player works in another program the overlay says that the session waits for the game,
// and fishing goes on once the game is back.
TEST_F(RealDesktopTest, TheOverlayShowsTheSessionWaitingForTheGame) {
    host_.onLog = [&](const std::string& text) {
        if (text.find("Current Cycle: 1,") != std::string::npos)
            PlayerTurnsAway();
        if (text.ends_with("Scanning for Fish\n"))
            RestPointerOnBobber();
    };
    fishing::RunSession(host_);
    const std::vector<fishing::SessionStep> steps = StepsOf(host_.views);
    const auto waiting = std::find(steps.begin(), steps.end(), fishing::SessionStep::WaitingForGame);
    ASSERT_NE(waiting, steps.end());
    ASSERT_NE(waiting + 1, steps.end());
    EXPECT_EQ(waiting[1], fishing::SessionStep::Casting);
    EXPECT_EQ(steps.back(), fishing::SessionStep::Ended);
    EXPECT_EQ(steps.end()[-2], fishing::SessionStep::Clicked);
}

}  // namespace
}  // namespace fishing_test
