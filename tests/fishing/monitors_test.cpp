// The game on any monitor: left of or above the main one (negative screen coordinates), right of
// it, and on monitors with another scaling. The session must find, size, capture, sweep, click
// and show its view there exactly as on the main monitor: everything it does, in the game
// window's own coordinates, is the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_game.h"
#include "fishing/session.h"
#include "pond/pond_sim.h"
#include "test_host.h"

namespace fishing_test {
namespace {

// What a session did, in the game window's coordinates where the screen's would differ.
struct WindowTrace {
    struct Event {
        sim::InjectedEvent::Kind kind;
        std::int64_t time;
        std::uint16_t virtualKey;
        bool release;
        platform::MouseButtonAction button;
        int dx, dy;                 // window coordinates already: they ride along in the click
        platform::Point pointer;    // relative to the window's top-left corner
        bool toTheGame;             // the window asked for or in front was the game
        friend bool operator==(const Event&, const Event&) = default;
    };
    std::vector<Event> events;
    std::vector<std::string> log;
    std::vector<fishing::SessionView> views;
    pond::Counters counters;
    platform::Rect windowAtEnd;
    int captures = 0;
};

class MonitorsTest : public SimGameTest {
  protected:
    // A short session against the pond, its window first 800 x 600 at `at` (the session sizes it)
    // on a desktop of `monitors`, the player's pointer resting over the window's middle.
    WindowTrace FishOn(const std::vector<sim::Monitor>& monitors, platform::Point at) {
        desktop.Reset();
        desktop.SetMonitors(monitors);
        desktop.SetCaptureCost(40);
        desktop.SetPollingWarp(17000);
        pond::Options options;
        options.landMs = 0;
        // Later than the slowest sweep's end, so every bite is watched from before it comes.
        options.biteRange = pond::BiteRange{.minMs = 9500, .maxMs = 10500};
        const pond::SimPond pond = pond::AddSimPond(options, {at.x, at.y, at.x + 800, at.y + 600});
        desktop.UserActivate(pond.handle);
        desktop.UserMovePointer({at.x + 400, at.y + 300});
        TestHost host;
        host.xText = std::to_wstring(pond::kIndicatorPosition.x);
        host.yText = std::to_wstring(pond::kIndicatorPosition.y);
        host.color = {options.indicator.r, options.indicator.g, options.indicator.b};
        host.autoloot = true;
        host.stopAt = [](int check) { return check > 6; };
        fishing::RunSession(host);

        WindowTrace trace;
        for (const sim::InjectedEvent& e : desktop.Events()) {
            trace.events.push_back({e.kind, e.time, e.virtualKey, e.release, e.button, e.dx, e.dy,
                                    {e.pointer.x - at.x, e.pointer.y - at.y}, e.target == pond.handle});
        }
        for (const TestHost::LogPiece& piece : host.log)
            trace.log.push_back(std::to_string(piece.time) + " " + piece.text);
        trace.views = host.views;
        trace.counters = pond.counters();
        const platform::Rect end = desktop.WindowRect(pond.handle);
        trace.windowAtEnd = {end.left - at.x, end.top - at.y, end.right - at.x, end.bottom - at.y};
        trace.captures = desktop.CaptureCount();
        return trace;
    }
};

TEST_F(MonitorsTest, TheGameOnAnyMonitorFishesAsOnTheMainOne) {
    const sim::Monitor main{{0, 0, 1920, 1080}};
    const WindowTrace onMain = FishOn({main}, {100, 50});
    // The main monitor's session itself fishes: sized, every cast found and every fish caught.
    EXPECT_EQ(onMain.windowAtEnd, (platform::Rect{0, 0, 1024, 768}));
    EXPECT_GE(onMain.counters.casts, 5);
    EXPECT_EQ(onMain.counters.landed, onMain.counters.casts);
    EXPECT_EQ(onMain.counters.caught, onMain.counters.bites) << pond::FormatCounters(onMain.counters);
    EXPECT_EQ(onMain.counters.looted, onMain.counters.caught);
    EXPECT_GE(onMain.counters.caught, onMain.counters.casts - 1) << pond::FormatCounters(onMain.counters);

    const struct {
        const char* where;
        std::vector<sim::Monitor> monitors;
        platform::Point at;
    } cases[] = {
        {"left of the main monitor", {main, {{-1280, 0, 0, 1024}}}, {-1200, 60}},
        {"above the main monitor", {main, {{0, -1080, 1920, 0}}}, {300, -1000}},
        {"left of and above it, at 150 %", {main, {{-2560, -1440, 0, 0}, 150}}, {-2400, -1300}},
        {"right of it, lower, at 125 %", {main, {{1920, 200, 4480, 1640}, 125}}, {2000, 300}},
        {"on the main monitor at 175 %", {{{0, 0, 1920, 1080}, 175}}, {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const WindowTrace there = FishOn(c.monitors, c.at);
        EXPECT_EQ(there.windowAtEnd, onMain.windowAtEnd);
        EXPECT_EQ(there.counters, onMain.counters) << pond::FormatCounters(there.counters);
        EXPECT_EQ(there.captures, onMain.captures);
        EXPECT_EQ(there.log, onMain.log);
        // The view (and the square the overlay outlines) in the game's pixels.
        EXPECT_TRUE(there.views == onMain.views);
        ASSERT_EQ(there.events.size(), onMain.events.size());
        for (std::size_t i = 0; i < there.events.size(); ++i)
            ASSERT_EQ(there.events[i], onMain.events[i]) << "event " << i;
    }
}

}  // namespace
}  // namespace fishing_test
