// What the live view learns from a session against the practice pond on the simulated desktop,
// and what a panel of the program's own over the game does to the bite watch where frames cannot
// leave it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "fake_game.h"
#include "fishing/session.h"
#include "pond/pond_sim.h"
#include "test_host.h"

namespace fishing_test {
namespace {

// The pond with a stand-in for the overlay's panel over it as a capture sees it: dark, with rows
// of near-white text. Clicks at the panel go to the pond, as they go through the real one.
class PondUnderPanel : public sim::WindowContent {
  public:
    PondUnderPanel(std::shared_ptr<pond::SimPondContent> pond, platform::Rect panel)
        : pond_(std::move(pond)), panel_(panel) {}
    void Paint(sim::Surface& surface, const sim::WindowState& state) override {
        pond_->Paint(surface, state);
        for (int y = panel_.top; y < panel_.bottom; ++y) {
            for (int x = panel_.left; x < panel_.right; ++x) {
                const bool text = y % 4 == 0 && x % 3 == 0 && y > panel_.top + 5 && y < panel_.bottom - 5;
                surface.Set(x, y, text ? sim::Rgb(236, 236, 236) : sim::Rgb(24, 24, 24));
            }
        }
    }
    void OnKey(std::uint16_t key, bool release, const sim::WindowState& state) override {
        pond_->OnKey(key, release, state);
    }
    void OnCharacter(wchar_t c, const sim::WindowState& state) override { pond_->OnCharacter(c, state); }
    void OnMouseButton(platform::MouseButtonAction action, const sim::WindowState& state) override {
        pond_->OnMouseButton(action, state);
    }
    void OnTime(const sim::WindowState& state) override { pond_->OnTime(state); }
    std::optional<std::uint64_t> LookVersion(const sim::WindowState& state) override {
        return pond_->LookVersion(state);
    }
    std::int64_t NextLookChange(const sim::WindowState& state) override { return pond_->NextLookChange(state); }

  private:
    std::shared_ptr<pond::SimPondContent> pond_;
    platform::Rect panel_;
};

class LiveViewSessionTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        desktop.SetPollingWarp(17000);
        pond::Options options;
        options.landMs = 0;
        options.biteRange = pond::BiteRange{.minMs = 3000, .maxMs = 3500};
        options_ = options;
        host_ = TestHost{};
        host_.xText = std::to_wstring(pond::kIndicatorPosition.x);
        host_.yText = std::to_wstring(pond::kIndicatorPosition.y);
        host_.color = {options.indicator.r, options.indicator.g, options.indicator.b};
        host_.autoloot = true;
        host_.onLog = [&](const std::string& text) {
            if (text.ends_with("Scanning for Fish\n"))
                RestPointerOnBobber();
        };
    }
    void AddPond() { pond_ = pond::AddSimPond(options_, {100, 50, 1124, 818}); }
    void RestPointerOnBobber() {
        if (const auto hot = pond_.HotAreaOnScreen())
            desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
    }
    int Watches() const {
        int watches = 0;
        for (std::size_t i = 0; i < host_.views.size(); ++i)
            watches += host_.views[i].step == fishing::SessionStep::Watching &&
                       (i == 0 || host_.views[i - 1].step != fishing::SessionStep::Watching);
        return watches;
    }

    pond::Options options_;
    pond::SimPond pond_;
    TestHost host_;
};

// The player lays the pointer on the panel as each watch begins: its text comes into the watched
// square. Where the host says where its panel is, the watch judges none of it and no click goes
// out in 20 watches; without, the text is taken for a splash (the fixture shows the fault).
TEST_F(LiveViewSessionTest, APointerLaidOnThePanelDuringWatchesCausesNoClick) {
    options_.biteRange = pond::BiteRange{.minMs = 600000, .maxMs = 600001};  // no bite of its own
    const platform::Rect panel{16, 39, 216, 139};  // window coordinates, where the overlay puts it
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "the host tells where its panel is" : "the host tells nothing");
        TearDown();
        SetUp();
        pond_.content = std::make_shared<pond::SimPondContent>(options_);
        pond_.handle = desktop.AddWindow(fishing::kGameWindowTitle, {100, 50, 1124, 818}, {8, 31},
                                         std::make_shared<PondUnderPanel>(pond_.content, panel));
        const platform::Rect outer = desktop.WindowRect(pond_.handle);
        host_.waitText = L"1";
        host_.ownPlaces = told ? std::vector<platform::Rect>{panel} : std::vector<platform::Rect>{};
        bool laid = false;
        host_.onView = [&](const fishing::SessionView& view) {
            if (view.step != fishing::SessionStep::Watching) {
                laid = false;
                return;
            }
            if (!laid)
                desktop.UserMovePointer({outer.left + 116, outer.top + 89});
            laid = true;
        };
        const int tries = told ? 20 : 3;
        host_.stopAt = [&](int) { return Watches() >= tries; };
        fishing::RunSession(host_);
        const pond::Counters counters = pond_.counters();
        const int clicks = counters.caught + counters.early + counters.missed;
        EXPECT_EQ(Watches(), tries);
        if (told) {
            EXPECT_EQ(clicks, 0) << host_.summary;
            EXPECT_NE(host_.summary.find(", 0 clicks,"), std::string::npos) << host_.summary;
        } else {
            EXPECT_GT(clicks, 0) << "the fixture no longer shows the fault: " << host_.summary;
        }
    }
}

// The view learns the bite as it is found, the click as it goes out, and after the end the
// session's summary: the counts the log's last line gives.
TEST_F(LiveViewSessionTest, TheViewShowsTheBiteAndTheClickAsTheyHappenAndTheSummaryAfter) {
    AddPond();
    std::int64_t bitingAt = -1, clickedAt = -1;
    host_.onView = [&](const fishing::SessionView& view) {
        if (view.step == fishing::SessionStep::Biting && bitingAt < 0)
            bitingAt = desktop.Now();
        if (view.step == fishing::SessionStep::Clicked && clickedAt < 0)
            clickedAt = desktop.Now();
    };
    host_.stopAt = [&](int) { return std::count_if(host_.views.begin(), host_.views.end(), [](const auto& v) {
                                  return v.step == fishing::SessionStep::Clicked;
                              }) >= 2; };
    fishing::RunSession(host_);
    const pond::Counters counters = pond_.counters();
    ASSERT_GE(bitingAt, 0);
    ASSERT_GE(clickedAt, 0);
    // The click follows the catch delay and the click's own pauses, and the view says so at once.
    const auto clicks = EventsOf(sim::InjectedEvent::Kind::MouseButton);
    ASSERT_FALSE(clicks.empty());
    EXPECT_GE(clickedAt, clicks.front().time);
    EXPECT_LT(clickedAt - clicks.front().time, 400) << "the view learnt the click late";
    EXPECT_GE(clicks.front().time - bitingAt, static_cast<std::int64_t>(fishing::kCatchDelayMs));
    const fishing::SessionView& end = host_.views.back();
    EXPECT_EQ(end.step, fishing::SessionStep::Ended);
    EXPECT_EQ(end.casts, counters.casts);
    EXPECT_EQ(end.clicks, counters.caught + counters.early + counters.missed);
    const std::string counts = std::to_string(end.casts) + " casts, " + std::to_string(end.bobbers) +
                               " bobbers found, " + std::to_string(end.splashes) + " splashes seen, " +
                               std::to_string(end.clicks) + " clicks";
    EXPECT_NE(host_.summary.find(counts), std::string::npos) << host_.summary << " / " << counts;
}

// A cast whose sweep never found the bobber, and one whose watch saw no bite, each say so in the
// log at once, in words of their own.
TEST_F(LiveViewSessionTest, TheLogTellsASweepWithoutTheBobberFromAWatchWithoutABite) {
    struct Case {
        const char* what;
        bool pointerOnBobber;
        const char* line;
        const char* notLine;
    };
    const Case cases[] = {
        {"the pointer is never on the bobber", false, fishing::kSweepMissedLine, fishing::kNoBiteLine},
        {"no fish bites", true, fishing::kNoBiteLine, fishing::kSweepMissedLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        options_.biteRange = pond::BiteRange{.minMs = 600000, .maxMs = 600001};
        AddPond();
        host_.waitText = L"2";
        if (!c.pointerOnBobber) {
            host_.onLog = [](const std::string&) {};
            desktop.UserMovePointer({5, 5});
            host_.xText = L"3";  // a pixel the sweep never turns to the bobber colour
            host_.yText = L"3";
        }
        host_.stopAt = [&](int check) { return check > 2; };
        fishing::RunSession(host_);
        const std::string log = host_.LogText();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find(c.notLine), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace fishing_test
