// A session left alone against the practice pond on the simulated desktop: the game leaves the
// world (a disconnect shows the login screen) and the session presses nothing into it; the bags
// fill up and the session stops, or logs out, saying so. And the looks behind both, on the pond's
// own frames: what still shows the world, what shows the error line and the loot window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_game.h"
#include "fishing/session.h"
#include "fishing/world_check.h"
#include "pond/pond_sim.h"
#include "pond_host.h"

namespace fishing_test {
namespace {

using Kind = sim::InjectedEvent::Kind;

pond::Options Quick(pond::Scene scene, std::optional<int> bags = std::nullopt) {
    return pond::Options{
        .scene = scene, .landMs = 0, .biteRange = pond::BiteRange{.minMs = 100, .maxMs = 100}, .bags = bags};
}

// Casts at `now` and catches at the bite, with Shift; returns the click's time.
std::int64_t CastAndCatch(pond::Pond& pond, std::int64_t now) {
    pond.KeyDown(pond::kCastKey, now);
    const pond::Rect hot = *pond.HotArea();
    pond.SetPointer({hot.left + 2, hot.top + 2});
    const std::int64_t at = pond.biteTime() + 50;
    pond.RightClick({hot.left + 2, hot.top + 2}, true, at);
    return at;
}

constexpr pond::Scene kScenes[] = {pond::Scene::Dark, pond::Scene::Bright, pond::Scene::Dusk, pond::Scene::Sunlit,
                                   pond::Scene::Pale};

// Everything the world shows while fishing (the bobber, the splash, the tooltip, a whisper, the
// chat line, the loot window and the error line) is still the world; the login screen is not, in
// every scene. A flash of the whole picture is not either, but the world after it is again.
TEST(WorldSight, TheLoginScreenIsNotTheWorldAndNothingOfTheWorldIsTakenForIt) {
    for (const pond::Scene scene : kScenes) {
        SCOPED_TRACE(pond::SceneName(scene));
        pond::Options options = Quick(scene, 0);
        options.whisperAtMs = 1500;
        pond::Pond pond(options);
        fishing::WorldSight sight;
        EXPECT_TRUE(sight.StillTheWorld(FrameOf(pond)));
        pond.KeyDown(pond::kCastKey, 1000);
        const pond::Rect hot = *pond.HotArea();
        pond.SetPointer({hot.left + 2, hot.top + 2});
        pond.Advance(pond.biteTime() + 20);
        EXPECT_TRUE(sight.StillTheWorld(FrameOf(pond))) << "the bobber, its splash, the tooltip, a whisper";
        pond.RightClick({hot.left + 2, hot.top + 2}, true, pond.biteTime() + 50);
        pond.KeyDown(0x0D, pond.biteTime() + 60);  // the chat line opens
        ASSERT_TRUE(pond.LootWindowOpen());
        EXPECT_TRUE(sight.StillTheWorld(FrameOf(pond))) << "the loot window, the error line, the chat line";

        BMP flash;
        flash.SetSize(pond::kDefaultWidth, pond::kDefaultHeight);  // white
        EXPECT_FALSE(sight.StillTheWorld(flash));
        EXPECT_TRUE(sight.StillTheWorld(FrameOf(pond))) << "compared with the world before the flash";

        pond::Options disconnect = Quick(scene);
        disconnect.disconnectAtMs = 100;
        pond::Pond login(disconnect);
        login.Advance(200);
        ASSERT_TRUE(login.OnLoginScreen());
        EXPECT_FALSE(sight.StillTheWorld(FrameOf(login)));
    }
}

// The world darkened or lightened as a whole, all at once (rain, a cloud before the sun), is still
// the world in every scene.
TEST(WorldSight, TheWorldInOtherLightIsStillTheWorld) {
    for (const pond::Scene scene : kScenes) {
        SCOPED_TRACE(pond::SceneName(scene));
        const BMP world = FrameOf(pond::Pond(Quick(scene)));
        for (const int percent : {70, 80, 120}) {
            SCOPED_TRACE(percent);
            BMP lit = world;
            for (int y = 0; y < lit.TellHeight(); ++y) {
                for (int x = 0; x < lit.TellWidth(); ++x) {
                    RGBApixel& p = lit(x, y);
                    const auto scaled = [&](std::uint8_t v) {
                        return static_cast<std::uint8_t>(std::min(255, v * percent / 100));
                    };
                    p = {scaled(p.Blue), scaled(p.Green), scaled(p.Red), 0};
                }
            }
            fishing::WorldSight sight;
            ASSERT_TRUE(sight.StillTheWorld(world));
            EXPECT_TRUE(sight.StillTheWorld(lit));
        }
    }
}

// The light of the hour moves slowly: followed frame after frame, it never looks like another
// picture, although the last frame differs from the first as much as a login screen does.
TEST(WorldSight, SlowLightIsFollowed) {
    fishing::WorldSight sight;
    BMP frame;
    frame.SetSize(320, 240);
    for (int step = 0; step <= 20; ++step) {
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const auto v = static_cast<std::uint8_t>(std::min(255, 20 + step * 8 + (y < 80 ? 60 : 0)));
                frame.SetPixel(x, y, RGBApixel{v, v, static_cast<std::uint8_t>(v / 2), 0});
            }
        }
        EXPECT_TRUE(sight.StillTheWorld(frame)) << "step " << step;
    }
}

// The error line is the game's red, centred, a sixth of the way down: the pond's bobbers with
// their red parts, in that very band, are not; neither is red far from the middle.
TEST(BagSigns, TheErrorLineIsFoundAndTheRedOfABobberIsNot) {
    for (const pond::Scene scene : kScenes) {
        SCOPED_TRACE(pond::SceneName(scene));
        for (int cast = 0; cast < 30; ++cast) {
            pond::Options options = Quick(scene);
            options.seed = static_cast<std::uint64_t>(cast + 1);
            pond::Pond pond(options);
            pond.KeyDown(pond::kCastKey, 1000);
            EXPECT_FALSE(fishing::ShowsErrorLine(FrameOf(pond))) << "cast " << cast;
        }
        pond::Pond full(Quick(scene, 0));
        CastAndCatch(full, 1000);
        EXPECT_TRUE(fishing::ShowsErrorLine(FrameOf(full)));
    }
    BMP aside;
    aside.SetSize(1024, 768);
    for (int y = 120; y < 136; ++y) {
        for (int x = 600; x < 760; ++x)
            aside.SetPixel(x, y, RGBApixel{26, 26, 255, 0});
    }
    EXPECT_FALSE(fishing::ShowsErrorLine(aside)) << "red to the right of the middle";
}

// The sign that a catch was not taken: the loot window still open (with the error line, when the
// click did not loot). Two catches in a row that show it mean full bags; one alone never, and
// error lines alone (fish that got away before a late click) never.
TEST(BagSigns, TwoCatchesInARowThatTheGameDidNotTakeMeanFullBags) {
    pond::Pond world(Quick(pond::Scene::Dark));
    fishing::WorldSight sight;
    sight.StillTheWorld(FrameOf(world));
    const auto& start = sight.FirstLootPlace();

    pond::Pond taken(Quick(pond::Scene::Dark));
    CastAndCatch(taken, 1000);
    const BMP nothing = FrameOf(taken);
    pond::Pond full(Quick(pond::Scene::Dark, 0));
    const std::int64_t at = CastAndCatch(full, 1000);
    const BMP both = FrameOf(full);
    full.Advance(at + pond::kErrorShowsMs + pond::kErrorFadeSteps * pond::kErrorFadeStepMs);
    const BMP lootOnly = FrameOf(full);
    pond::Pond early(Quick(pond::Scene::Dark));
    early.KeyDown(pond::kCastKey, 1000);
    const pond::Rect hot = *early.HotArea();
    early.RightClick({hot.left + 1, hot.top + 1}, true, 1050);
    const BMP missed = FrameOf(early);
    pond::Pond away(Quick(pond::Scene::Dark));
    away.KeyDown(pond::kCastKey, 1000);
    std::int64_t t = 1000;
    while (away.counters().escaped == 0 && t < 60000)
        away.Advance(t += 50);
    ASSERT_TRUE(fishing::ShowsErrorLine(FrameOf(away))) << "the fish got away";
    away.RightClick({0, 0}, true, t + 50);  // the late click: nothing there
    const BMP gotAway = FrameOf(away);

    struct Case {
        const char* what;
        std::vector<const BMP*> frames;
        bool looted;
        bool full;
    };
    const Case cases[] = {
        {"line and window twice", {&both, &both}, true, true},
        {"the window alone twice", {&lootOnly, &lootOnly}, true, true},
        {"the window without the loot click", {&lootOnly, &lootOnly}, false, false},
        {"line and window without the loot click", {&both, &both}, false, true},
        {"two fish that got away", {&gotAway, &gotAway}, true, false},
        {"two fish that got away, without the loot click", {&gotAway, &gotAway}, false, false},
        {"a missed fish, then a catch taken, then another missed", {&missed, &nothing, &missed}, true, false},
        {"taken, then two not taken", {&nothing, &both, &lootOnly}, true, true},
        {"nothing", {&nothing, &nothing, &nothing}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fishing::BagWatch bags;
        bool seenFull = false;
        for (const BMP* frame : c.frames)
            seenFull = bags.BagsFull(*frame, c.looted, start);
        EXPECT_EQ(seenFull, c.full);
    }
}

class LeftAloneTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        desktop.SetPollingWarp(17000);
        host_ = TestHost{};
        host_.autoloot = true;
        host_.stopAt = [this](int) { return CycleLines() > 40; };  // a session that never stops by itself
    }
    void StartPond(pond::Options options) {
        options.landMs = 0;
        options.biteRange = pond::BiteRange{.minMs = 3000, .maxMs = 3500};
        pond_ = pond::AddSimPond(options, {100, 50, 900, 650});
        SetUpForThePond(host_, pond_, desktop, options.indicator);
    }
    int CycleLines(std::int64_t from = 0) const {
        int count = 0;
        for (const auto& piece : host_.log)
            count += piece.time >= from && piece.text.find("Current Cycle: ") != std::string::npos;
        return count;
    }
    int LinesOf(const std::string& line) const {
        int count = 0;
        for (const auto& piece : host_.log)
            count += piece.text.ends_with(line);
        return count;
    }
    // Key and button presses at `from` or later.
    int PressesFrom(std::int64_t from) const {
        int count = 0;
        for (const auto& e : desktop.Events()) {
            const bool press = (e.kind == Kind::Key && !e.release) ||
                               (e.kind == Kind::MouseButton && (e.button == platform::MouseButtonAction::LeftDown ||
                                                                e.button == platform::MouseButtonAction::RightDown));
            count += press && e.time >= from;
        }
        return count;
    }

    pond::SimPond pond_;
    TestHost host_;
};

// A disconnect at any moment of a cycle (the cast, the sweep, the watch, the catch, the pause)
// or just before "Logout in minutes" logs out: no key or click goes into the login screen, and the
// session ends within the cycle under way, saying why, with its summary.
TEST_F(LeftAloneTest, ADisconnectEndsTheSessionBeforeItsNextKey) {
    struct Case {
        std::int64_t afterMs;
        std::optional<int> logoutMinutes;
    };
    const Case cases[] = {{9000, {}}, {10500, {}}, {12000, {}}, {13700, {}}, {15000, {}}, {16500, {}}, {59500, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterMs);
        TearDown();
        SetUp();
        host_.logoutMinutes = c.logoutMinutes;
        const std::int64_t disconnectAt = desktop.Now() + c.afterMs;
        StartPond(pond::Options{.disconnectAtMs = disconnectAt});
        fishing::RunSession(host_);
        const pond::Counters counters = pond_.counters();
        EXPECT_EQ(counters.loginKeys, 0) << FormatCounters(counters);
        EXPECT_EQ(counters.logouts, 0) << FormatCounters(counters);
        EXPECT_EQ(PressesFrom(disconnectAt), 0) << "a key or click went into the login screen";
        EXPECT_GE(counters.caught, 1) << FormatCounters(counters);
        EXPECT_LE(CycleLines(disconnectAt), 1) << host_.LogText();
        EXPECT_EQ(LinesOf(fishing::kWorldGoneLine), 1) << host_.LogText();
        EXPECT_EQ(LinesOf(" minutes.\n"), 0) << "said it logged out\n" << host_.LogText();
        EXPECT_FALSE(host_.summary.empty());
        EXPECT_EQ(host_.calls.back(), "start enabled");
    }
}

// Bags that fill up: the session stops within two catches of the first fish they did not take,
// says so and calls the player; with "Logout in minutes" it logs out at once instead of standing
// at the water, and nothing goes into the login screen after.
TEST_F(LeftAloneTest, FullBagsEndTheSessionWithinTwoCatches) {
    for (const std::optional<int> logout : {std::optional<int>{}, std::optional<int>{60}}) {
        SCOPED_TRACE(logout ? "logout on" : "logout off");
        TearDown();
        SetUp();
        host_.logoutMinutes = logout;
        StartPond(pond::Options{.bags = 2});
        fishing::RunSession(host_);
        const pond::Counters counters = pond_.counters();
        EXPECT_EQ(counters.looted, 2) << FormatCounters(counters);
        EXPECT_EQ(counters.notTaken, 2) << FormatCounters(counters);
        EXPECT_EQ(counters.casts, 4) << "a cast after the bags were seen full\n" << FormatCounters(counters);
        EXPECT_EQ(LinesOf(logout ? fishing::kBagsFullLogoutLine : fishing::kBagsFullLine), 1) << host_.LogText();
        EXPECT_EQ(counters.logouts, logout ? 1 : 0) << FormatCounters(counters);
        EXPECT_EQ(counters.loginKeys, 0) << FormatCounters(counters);
        EXPECT_EQ(host_.flashes, 1);
        EXPECT_NE(host_.summary.find(": 4 casts, "), std::string::npos) << host_.summary;
    }
}

// Another picture for a moment at a key (a spell's glare, a flicker of the game) is looked at
// again and lets the key go; one that stays holds the key back for good.
class FlashingGame : public FakeGame {
  public:
    void Paint(sim::Surface& s, const sim::WindowState& state) override {
        FakeGame::Paint(s, state);
        if (flashFrom >= 0 && state.now >= flashFrom && state.now < flashFrom + flashMs) {
            s.Fill(sim::Rgb(250, 250, 250));
            s.FillRect({0, s.Height() / 2, s.Width(), s.Height()}, sim::Rgb(0, 0, 0));
        }
    }
    void OnMouseButton(platform::MouseButtonAction action, const sim::WindowState& state) override {
        FakeGame::OnMouseButton(action, state);
        // In the pause after the catch, so that the next cast's look sees it.
        if (action == platform::MouseButtonAction::RightUp && flashFrom < 0)
            flashFrom = state.now + 500;
    }
    std::int64_t flashFrom = -1;
    std::int64_t flashMs = 0;
};

TEST_F(SimGameTest, AnotherPictureForAMomentIsLookedAtAgain) {
    for (const std::int64_t flashMs : {std::int64_t{500}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(flashMs);
        TearDown();
        SetUp();
        desktop.RemoveWindow(hwnd);
        auto flashing = std::make_shared<FlashingGame>();
        flashing->flashMs = flashMs;
        flashing->alwaysIndicator = true;
        flashing->dots = {{{510, 210}, sim::Rgb(255, 255, 255)},
                          {{511, 210}, sim::Rgb(255, 255, 255)},
                          {{510, 211}, sim::Rgb(255, 255, 255)}};
        flashing->dotsAfterCastMs = 4000;
        hwnd = desktop.AddWindow(fishing::kGameWindowTitle, {100, 50, 1124, 818}, {8, 31}, flashing);
        desktop.UserMovePointer(Screen(500, 200));
        TestHost host;
        host.waitText = L"3";
        host.color = {kBobberR, kBobberG, kBobberB};
        host.stopAt = [](int check) { return check > 2; };
        fishing::RunSession(host);
        int casts = 0;
        for (const auto& e : EventsOf(Kind::Key))
            casts += e.virtualKey == fishing::kCastKey && !e.release;
        const bool stays = flashMs > 500;
        EXPECT_EQ(casts, stays ? 1 : 2) << host.LogText();
        EXPECT_EQ(host.LogText().find(fishing::kWorldGoneLine) != std::string::npos, stays) << host.LogText();
    }
}

}  // namespace
}  // namespace fishing_test
