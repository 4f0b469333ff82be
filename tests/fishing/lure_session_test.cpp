// Sessions that keep a lure on, against the practice pond on the simulated desktop: the cast bar
// read as the pond draws it, lures put on between cycles and counted from when they went on, a
// bobber still out waited for, and lures that do not go on tried again once a minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_game.h"
#include "fishing/lure.h"
#include "fishing/session.h"
#include "pond/pond.h"
#include "pond/pond_sim.h"
#include "pond_host.h"

namespace fishing_test {
namespace {

using Kind = sim::InjectedEvent::Kind;

constexpr std::int64_t kMinute = 60000;

// The reader against every way the pond draws its bar, in every scene (sunlit water is orange
// itself): what was there before the key never counts.
TEST(CastBarTest, ReadsTheBarAsThePondDrawsIt) {
    using fishing::CastBar;
    for (const pond::Scene scene :
         {pond::Scene::Dark, pond::Scene::Bright, pond::Scene::Dusk, pond::Scene::Sunlit, pond::Scene::Pale}) {
        SCOPED_TRACE(pond::SceneName(scene));
        pond::Pond model(pond::Options{.scene = scene});
        const BMP before = FrameOf(model);
        const auto read = [&](const BMP& frame) { return fishing::ReadCastBar(frame, 0, &before, 0); };
        EXPECT_EQ(read(before), CastBar::Nothing);
        EXPECT_EQ(fishing::ReadCastBar(before, 0, nullptr, 0), CastBar::Nothing);

        model.KeyDown(pond::LureOptions{}.key, 1000);
        model.Advance(1010);
        EXPECT_EQ(read(FrameOf(model)), CastBar::Casting) << "the bar's first step";
        model.Advance(2500);
        EXPECT_EQ(read(FrameOf(model)), CastBar::Casting);
        model.Advance(4000);  // the cast's end: the green flash
        EXPECT_EQ(read(FrameOf(model)), CastBar::Green);
        EXPECT_EQ(model.counters().lure.on, 1);
        model.Advance(4500);
        EXPECT_EQ(read(FrameOf(model)), CastBar::Nothing);

        // The fishing channel shows green while the bobber is out, also without a frame before.
        model.KeyDown(pond::kCastKey, 5000);
        EXPECT_EQ(fishing::ReadCastBar(FrameOf(model), 0, nullptr, 0), CastBar::Green);

        // A jump stops a lure's cast: red.
        pond::Pond jumper(pond::Options{.scene = scene});
        jumper.KeyDown(pond::LureOptions{}.key, 1000);
        jumper.KeyDown(pond::kJumpKey, 2000);
        EXPECT_EQ(read(FrameOf(jumper)), CastBar::Stopped);
        EXPECT_EQ(jumper.counters().lure.on, 0);
    }
}

TEST(CastBarTest, LureKeysAreOneDigitOrLetter) {
    EXPECT_EQ(fishing::LureKeyFromText(L"2"), 0x32);
    EXPECT_EQ(fishing::LureKeyFromText(L"q"), 'Q');
    EXPECT_EQ(fishing::LureKeyFromText(L"Z"), 'Z');
    for (const wchar_t* bad : {L"", L"22", L" ", L"-", L"\u00e9", L"F1"})
        EXPECT_FALSE(fishing::LureKeyFromText(bad)) << static_cast<int>(bad[0]);
}

class LureSessionTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        desktop.SetCaptureCost(150);
        desktop.SetPollingWarp(17000);
    }

    // A session with a lure of `minutes` on key 2 against `pond`, stopped at its first stop check
    // after `length` ms; a hand rests the pointer on each new bobber as the scanning line appears.
    void Fish(const pond::SimPond& pond, int minutes, std::int64_t length) {
        SetUpForThePond(host, pond, desktop);
        host.autoloot = true;
        host.lure = fishing::LureSettings{.minutes = minutes, .key = 0x32};
        const std::int64_t start = desktop.Now();
        host.stopAt = [&, start](int) { return desktop.Now() - start >= length; };
        sessionStart = start;
        fishing::RunSession(host);
    }

    // When the session pressed the lure key, from the session's start.
    std::vector<std::int64_t> LureKeyTimes() const {
        std::vector<std::int64_t> times;
        for (const auto& e : EventsOf(Kind::Key)) {
            if (e.virtualKey == 0x32 && !e.release)
                times.push_back(e.time - sessionStart);
        }
        return times;
    }
    std::vector<std::int64_t> LogTimes(const std::string& part) const {
        std::vector<std::int64_t> times;
        for (const auto& piece : host.log) {
            if (piece.text.find(part) != std::string::npos)
                times.push_back(piece.time - sessionStart);
        }
        return times;
    }

    TestHost host;
    std::int64_t sessionStart = 0;
};

// Five minutes with a one-minute lure: every lure goes on between cycles, none while a bobber is
// out or while the last one holds, each a minute after the last went on (never a minute after its
// key: the cast takes seconds), and at most one cast after each runs out goes without.
TEST_F(LureSessionTest, AOneMinuteLureIsKeptOnBetweenCycles) {
    pond::Options options;
    options.landMs = 0;
    options.biteRange = pond::BiteRange{.minMs = 4000, .maxMs = 6000};
    options.lure.minutes = 1;
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
    Fish(pond, 1, 5 * kMinute);

    const pond::Counters counters = pond.counters();
    const pond::LureCounters& lure = counters.lure;
    SCOPED_TRACE(pond::FormatCounters(counters));
    EXPECT_EQ(lure.endedCasts, 0);
    EXPECT_EQ(lure.replaceQuestions, 0);
    EXPECT_EQ(lure.early, 0);
    EXPECT_GE(lure.on, 5);
    EXPECT_EQ(lure.keys, lure.on);
    EXPECT_LE(lure.mostUnluredInARow, 1);
    EXPECT_LT(lure.castsUnlured, lure.on);  // the first cast has its lure
    EXPECT_GT(counters.caught, 20);

    const std::vector<std::int64_t> keys = LureKeyTimes();
    const std::vector<std::int64_t> on = LogTimes("Lure on: the next one in 1 minute.\n");
    ASSERT_EQ(on.size(), keys.size());
    EXPECT_LT(keys.front(), 1000) << "before the first cast";
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_GE(keys[i], on[i - 1] + kMinute) << i;
        EXPECT_LT(keys[i], on[i - 1] + kMinute + 20000) << "at the end of the cycle it ran out in";
    }
    // The lure key always comes between a catch's pause and the next cycle line.
    for (std::size_t i = 0; i + 1 < host.log.size(); ++i) {
        if (host.log[i].text.find("Lure on") != std::string::npos) {
            EXPECT_NE(host.log[i + 1].text.find("Current Cycle"), std::string::npos) << i;
        }
    }
}

// A watch that gives up leaves its bobber out: the lure waits for the fishing channel to end.
TEST_F(LureSessionTest, ALureWaitsForABobberStillOut) {
    pond::Options options;
    options.landMs = 0;
    options.biteRange = pond::BiteRange{.minMs = 4000, .maxMs = 6000};
    options.lure.minutes = 1;
    options.biteRange = pond::BiteRange{.minMs = 9000, .maxMs = 10000};
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
    host.waitText = L"1";                  // every watch gives up before the bite
    desktop.SetPollingWarp(std::nullopt);  // it skips ahead as if the watch waited 17 s
    Fish(pond, 1, 3 * kMinute);

    const pond::Counters counters = pond.counters();
    SCOPED_TRACE(pond::FormatCounters(counters));
    EXPECT_EQ(counters.caught, 0);
    EXPECT_EQ(counters.lure.endedCasts, 0);
    EXPECT_GE(counters.lure.on, 3);
    EXPECT_EQ(counters.lure.early, 0);
}

// A stop asked for while the lure waits for a bobber still out ends the session there: no lure
// key, no further cast.
TEST_F(LureSessionTest, AStopWhileTheLureWaitsForABobberEndsTheSession) {
    pond::Options options;
    options.landMs = 0;
    options.biteRange = pond::BiteRange{.minMs = 9000, .maxMs = 10000};
    options.lure.minutes = 1;
    options.lure.minuteMs = 2000;
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
    host.waitText = L"1";
    desktop.SetPollingWarp(std::nullopt);
    SetUpForThePond(host, pond, desktop);
    host.lure = fishing::LureSettings{.minutes = 1, .key = 0x32, .minuteMs = 2000};
    std::int64_t cycleEnd = -1;
    // The first cycle's end: the first stop check after the first lure and cast.
    int checks = 0;
    host.stopAt = [&](int) {
        ++checks;
        if (checks == 3)
            cycleEnd = desktop.Now();
        return cycleEnd >= 0 && desktop.Now() >= cycleEnd + 1000;
    };
    sessionStart = desktop.Now();
    fishing::RunSession(host);

    const pond::Counters counters = pond.counters();
    SCOPED_TRACE(pond::FormatCounters(counters));
    ASSERT_GE(cycleEnd, 0);
    EXPECT_EQ(counters.casts, 1);
    EXPECT_EQ(counters.lure.keys, 1) << "only the first lure";
    EXPECT_EQ(counters.lure.endedCasts, 0);
    EXPECT_NE(pond.content->bobberState(), pond::Pond::BobberState::None) << "the bobber was still out at the end";
    EXPECT_LT(host.endTime, pond.content->biteTime());
}

// Nothing on the key the session presses: said in the log, tried again a minute later, not sooner,
// and the fishing goes on meanwhile.
TEST_F(LureSessionTest, ALureThatDoesNotGoOnIsTriedAgainOnceAMinute) {
    pond::Options options;
    options.landMs = 0;
    options.biteRange = pond::BiteRange{.minMs = 4000, .maxMs = 6000};
    options.lure.key = '3';
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
    Fish(pond, 10, 3 * kMinute + 30000);

    const std::vector<std::int64_t> keys = LureKeyTimes();
    const std::vector<std::int64_t> notOn = LogTimes("The lure did not go on: nothing was cast after its key 2");
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(notOn.size(), keys.size());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_GE(keys[i] - keys[i - 1], kMinute) << i;
        EXPECT_LT(keys[i] - keys[i - 1], kMinute + 20000) << i;
    }
    EXPECT_TRUE(LogTimes("Lure on").empty());
    EXPECT_GT(pond.counters().caught, 15);
}

// A lure put on by hand just before Start: the session's key meets the replace question, which it
// never answers, so the old lure keeps its time; the next try after it ran out puts one on.
TEST_F(LureSessionTest, ALureThatStillHoldsIsNeverReplaced) {
    pond::Options options;
    options.landMs = 0;
    options.biteRange = pond::BiteRange{.minMs = 4000, .maxMs = 6000};
    options.lure.minutes = 2;
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
    ASSERT_TRUE(desktop.BringToForeground(pond.handle));
    ASSERT_TRUE(desktop.InjectKey(0x32, false));
    ASSERT_TRUE(desktop.InjectKey(0x32, true));
    platform::Sleep(4000);
    ASSERT_EQ(pond.counters().lure.on, 1);
    Fish(pond, 2, 4 * kMinute);

    const pond::LureCounters lure = pond.counters().lure;
    EXPECT_GE(lure.replaceQuestions, 1);
    EXPECT_EQ(lure.on, 2) << "the hand's, then the session's";
    const std::vector<std::int64_t> notOn = LogTimes("The lure did not go on");
    const std::vector<std::int64_t> on = LogTimes("Lure on: the next one in 2 minutes.\n");
    ASSERT_EQ(on.size(), 1u);
    ASSERT_FALSE(notOn.empty());
    EXPECT_LT(notOn.back(), on.front());
    EXPECT_GE(on.front(), 2 * kMinute - 4000) << "not before the hand's lure ran out";
}

}  // namespace
}  // namespace fishing_test
