// Whole sessions against the practice pond on the simulated desktop: hundreds of cycles, every
// log line checked against the virtual clock, and the fish counted by the pond itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "heap_tuning.h"

#include "fake_game.h"
#include "fishing/session.h"
#include "pond/pond_sim.h"
#include "test_host.h"

namespace fishing_test {
namespace {

using Kind = sim::InjectedEvent::Kind;

class PondSessionTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        // A capture written through the encoder and read back, about as it costs under Wine.
        desktop.SetCaptureCost(150);
    }
};

// Hundreds of cycles stay affordable because a hand rests the pointer on each new bobber as the
// scanning line appears, so every sweep finds it at its first test (the sweep's own paths are
// tested above); the bite then comes about when the sweep's sixteen calls are over.
TEST_F(PondSessionTest, TwoHundredCyclesCatchFish) {
    pond::Options options;
    options.landMs = 0;
    options.biteRange = pond::BiteRange{.minMs = 4000, .maxMs = 6000};
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 900, 650});
    TestHost host;
    host.xText = std::to_wstring(pond::kIndicatorPosition.x);
    host.yText = L" " + std::to_wstring(pond::kIndicatorPosition.y) + L" ";
    host.color.red = options.indicator.r;
    host.color.green = options.indicator.g;
    host.color.blue = options.indicator.b;
    host.autoloot = true;
    host.onLog = [&](const std::string& text) {
        if (text.ends_with("Scanning for Fish\n")) {
            const auto hot = pond.HotAreaOnScreen();
            ASSERT_TRUE(hot.has_value()) << "the bobber has not landed";
            desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
        }
    };
    constexpr int kCycles = 205;
    host.stopAt = [](int check) { return check > kCycles; };
    // The watch skips ahead while nothing it could see changes, exactly as if it had made every
    // capture (the next test proves it), so the run costs the frames that differ, not all of them.
    desktop.SetPollingWarp(17000);
    const std::int64_t start = desktop.Now();
    fishing::RunSession(host);

    // Every line, byte for byte, against the clock reading it was written at.
    const std::regex cycleLine(R"(\[USEFUL INFO\] Current Cycle: (\d+), Cycle to Jump: (\d+)\n)");
    int cycle = 0, jumpAt = 40, cycles = 0, jumps = 0, scans = 0;
    bool expectScan = false;
    for (const auto& piece : host.log) {
        const std::string prefix = ExpectedPrefix(piece.time - start);
        ASSERT_TRUE(piece.text.starts_with(prefix)) << piece.text;
        const std::string body = piece.text.substr(prefix.size());
        if (expectScan) {
            ASSERT_EQ(body, "Scanning for Fish\n");
            ++scans;
            expectScan = false;
            continue;
        }
        ++cycles;
        ++cycle;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(body, m, cycleLine)) << body;
        if (cycle == 1 && cycles > 1) {
            jumpAt = std::stoi(m[2]);  // drawn anew after each jump
            EXPECT_GE(jumpAt, 20);
            EXPECT_LE(jumpAt, 40);
        }
        ASSERT_EQ(std::stoi(m[1]), cycle);
        ASSERT_EQ(std::stoi(m[2]), jumpAt);
        if (cycle == jumpAt) {
            ++jumps;
            cycle = 0;
        } else {
            expectScan = true;
        }
    }
    EXPECT_EQ(cycles, kCycles);
    EXPECT_GE(jumps, 5);

    int casts = 0, spaces = 0;
    for (const auto& e : EventsOf(Kind::Key)) {
        casts += e.virtualKey == fishing::kCastKey && !e.release;
        spaces += e.virtualKey == fishing::kJumpKey && !e.release;
    }
    EXPECT_EQ(casts, scans);
    EXPECT_EQ(spaces, 2 * jumps);

    const pond::Counters counters = pond.counters();
    EXPECT_EQ(counters.casts, scans);
    EXPECT_EQ(counters.landed, scans);
    EXPECT_EQ(counters.looted, counters.caught);  // autoloot holds Shift on every catch
    EXPECT_EQ(counters.early, 0);
    EXPECT_EQ(counters.bites, scans) << FormatCounters(counters);
    EXPECT_EQ(counters.caught, counters.bites) << FormatCounters(counters);
    RecordProperty("counters", FormatCounters(counters));
    EXPECT_EQ(host.calls.back(), "start enabled");
}

// What a whole session leaves behind, for comparing two runs.
struct SessionTrace {
    std::vector<sim::InjectedEvent> events;
    std::vector<TestHost::LogPiece> log;
    pond::Counters counters;
    std::int64_t end = 0;
    int captures = 0;
};

bool SameEvents(const std::vector<sim::InjectedEvent>& a, const std::vector<sim::InjectedEvent>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.kind == y.kind && x.time == y.time && x.virtualKey == y.virtualKey && x.release == y.release &&
               x.button == y.button && x.pointer == y.pointer && x.target == y.target;
    });
}

// The bench and the soak let the bite watch skip ahead while nothing changes; that must change
// nothing the session does or sees: every event at the same virtual time, the same log, the same
// fish. Slow captures (at 5 ms each watch would make thousands) make the sweep miss the early
// bites, so the runs also wait out escaped fish up to the watch's end.
TEST_F(PondSessionTest, SkippingAheadWhileTheWatchPollsChangesNothing) {
    const struct {
        std::uint32_t testMs, passMs;
    } costs[] = {{100, 100}, {60, 130}};
    for (const auto& cost : costs) {
        SessionTrace runs[2];
        for (int warp = 0; warp < 2; ++warp) {
            desktop.Reset(1920, 1080);
            desktop.SetCaptureCost(cost.testMs);
            desktop.SetBackToBackCaptureCost(cost.passMs);
            if (warp)
                desktop.SetPollingWarp(17000);
            const pond::SimPond pond = pond::AddSimPond(pond::Options{.seed = 11}, {100, 50, 1124, 818});
            TestHost host;
            host.xText = std::to_wstring(pond::kIndicatorPosition.x);
            host.yText = std::to_wstring(pond::kIndicatorPosition.y);
            host.color.red = pond::Options{}.indicator.r;
            host.color.green = pond::Options{}.indicator.g;
            host.color.blue = pond::Options{}.indicator.b;
            host.autoloot = true;
            host.stopAt = [](int check) { return check > 6; };
            fishing::RunSession(host);
            runs[warp] = {desktop.Events(), host.log, pond.counters(), desktop.Now(), desktop.CaptureCount()};
            // Handles differ from run to run; what matters is whether the event went to the pond.
            for (auto& e : runs[warp].events)
                e.target = e.target == pond.handle;
        }
        const SessionTrace &plain = runs[0], &skipping = runs[1];
        EXPECT_TRUE(SameEvents(plain.events, skipping.events)) << cost.testMs << "/" << cost.passMs;
        ASSERT_EQ(plain.log.size(), skipping.log.size());
        for (size_t i = 0; i < plain.log.size(); ++i) {
            EXPECT_EQ(plain.log[i].time, skipping.log[i].time);
            EXPECT_EQ(plain.log[i].text, skipping.log[i].text);
        }
        EXPECT_EQ(plain.counters, skipping.counters) << FormatCounters(plain.counters);
        EXPECT_EQ(plain.end, skipping.end);
        EXPECT_EQ(plain.captures, skipping.captures);
        // Both ways out of a watch were taken: a catch and a fish that got away.
        EXPECT_GT(plain.counters.caught, 0) << FormatCounters(plain.counters);
        EXPECT_GT(plain.counters.escaped, 0) << FormatCounters(plain.counters);
    }
}

}  // namespace
}  // namespace fishing_test

int main(int argc, char** argv) {
    fishing_test::KeepFramesInTheHeap();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
