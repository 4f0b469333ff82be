// The pond's bags, its loot window and its error line: what a catch leaves when the bags are full,
// and what a missed fish draws.
#include <gtest/gtest.h>

#include "pond/pond.h"
#include "pond/pond_options.h"

namespace pond {
namespace {

// A pond whose every bobber bites 100 ms after landing, at once.
Options Quick(std::optional<int> bags) {
    return Options{.landMs = 0, .biteRange = BiteRange{.minMs = 100, .maxMs = 100}, .bags = bags};
}

// Casts at `now` and clicks the bobber at its bite, Shift down or not; returns the click's time.
std::int64_t CastAndCatch(Pond& pond, std::int64_t now, bool shift) {
    pond.KeyDown(kCastKey, now);
    const Rect hot = *pond.HotArea();
    const std::int64_t at = pond.biteTime() + 50;
    pond.RightClick({hot.left + 2, hot.top + 2}, shift, at);
    return at;
}

// Pixels of exactly `c`, and the rectangle they span.
int PixelsOf(const Pond& pond, Color c, Rect& bounds) {
    BufferCanvas frame(kDefaultWidth, kDefaultHeight);
    pond.Paint(frame);
    int count = 0;
    bounds = {kDefaultWidth, kDefaultHeight, -1, -1};
    for (int y = 0; y < kDefaultHeight; ++y) {
        for (int x = 0; x < kDefaultWidth; ++x) {
            if (frame.At(x, y) != c)
                continue;
            ++count;
            bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                      std::max(bounds.bottom, y + 1)};
        }
    }
    return count;
}

// Full bags: a looted catch they cannot take stays in the loot window, which stays open, and the
// red error line says so for its time, then fades; a jump closes the window. A catch without
// Shift loots nothing, so full bags change nothing for it.
TEST(PondBags, ACatchFullBagsCannotTakeStaysInTheLootWindow) {
    Pond pond(Quick(2));
    std::int64_t now = 0;
    for (int i = 0; i < 2; ++i)
        now = CastAndCatch(pond, now + 1000, true);
    EXPECT_FALSE(pond.LootWindowOpen());
    EXPECT_EQ(pond.ErrorLine(), "");
    EXPECT_EQ(pond.counters().looted, 2);

    now = CastAndCatch(pond, now + 1000, false);
    EXPECT_FALSE(pond.LootWindowOpen()) << "a catch without Shift asks nothing of the bags";
    EXPECT_EQ(pond.counters().notTaken, 0);

    now = CastAndCatch(pond, now + 1000, true);
    EXPECT_EQ(pond.counters().caught, 4);
    EXPECT_EQ(pond.counters().looted, 2);
    EXPECT_EQ(pond.counters().notTaken, 1);
    EXPECT_TRUE(pond.LootWindowOpen());
    EXPECT_EQ(pond.ErrorLine(), kInventoryFullText);
    EXPECT_NE(FormatCounters(pond.counters()).find("\nnot_taken=1\n"), std::string::npos);

    pond.Advance(now + kErrorShowsMs + kErrorFadeSteps * kErrorFadeStepMs - 1);
    EXPECT_EQ(pond.ErrorLine(), kInventoryFullText) << "the line fades out to its end";
    pond.Advance(now + kErrorShowsMs + kErrorFadeSteps * kErrorFadeStepMs);
    EXPECT_EQ(pond.ErrorLine(), "");
    EXPECT_TRUE(pond.LootWindowOpen()) << "the loot window waits for the player";

    pond.KeyDown(kCastKey, now + 10000);
    EXPECT_TRUE(pond.LootWindowOpen()) << "a cast leaves it open";
    pond.KeyDown(kJumpKey, now + 11000);
    EXPECT_FALSE(pond.LootWindowOpen());
}

// Bags of no room at all take nothing; without the option they never fill.
TEST(PondBags, NoRoomTakesNothingAndNoOptionNeverFills) {
    Pond none(Quick(0));
    CastAndCatch(none, 1000, true);
    EXPECT_EQ(none.counters().notTaken, 1);
    Pond endless(Quick(std::nullopt));
    std::int64_t now = 0;
    for (int i = 0; i < 50; ++i)
        now = CastAndCatch(endless, now + 1000, true);
    EXPECT_EQ(endless.counters().looted, 50);
    EXPECT_FALSE(endless.LootWindowOpen());
}

// A click before the bite and a fish that got away draw the error line too, with their words.
TEST(PondBags, AMissedFishDrawsTheErrorLineToo) {
    Pond early(Quick(std::nullopt));
    early.KeyDown(kCastKey, 0);
    const Rect hot = *early.HotArea();
    early.RightClick({hot.left + 1, hot.top + 1}, true, 50);
    EXPECT_EQ(early.ErrorLine(), kNoFishHookedText);
    Pond escaped(Quick(std::nullopt));
    escaped.KeyDown(kCastKey, 0);
    escaped.Advance(escaped.escapeTime());
    EXPECT_EQ(escaped.counters().escaped, 1);
    EXPECT_EQ(escaped.ErrorLine(), kFishGotAwayText);
}

// Drawn as the game draws them: the error line in the game's red, centred, a sixth of the window's
// height down; the loot window where the game's interface opens it, with the fish's name in white.
// The frame changes when the line fades, so a host that draws only changed looks draws it.
TEST(PondBags, TheErrorLineAndTheLootWindowAreDrawnAsTheGameDrawsThem) {
    for (const Scene scene : {Scene::Dark, Scene::Bright, Scene::Dusk, Scene::Sunlit, Scene::Pale}) {
        SCOPED_TRACE(SceneName(scene));
        Options options = Quick(0);
        options.scene = scene;
        Pond pond(options);
        const std::int64_t at = CastAndCatch(pond, 1000, true);
        Rect red;
        EXPECT_GT(PixelsOf(pond, kErrorRed, red), 200);
        EXPECT_NEAR((red.left + red.right) / 2, kDefaultWidth / 2, 4);
        EXPECT_NEAR((red.top + red.bottom) / 2, kDefaultHeight / 6, 4);
        Rect white;
        ASSERT_GT(PixelsOf(pond, Color{255, 255, 255}, white), 50);
        EXPECT_GE(white.left, kLootWindowRect.left);
        EXPECT_LE(white.right, kLootWindowRect.right);
        EXPECT_GE(white.top, kLootWindowRect.top);
        EXPECT_LE(white.bottom, kLootWindowRect.bottom);

        const Pond::Look full = pond.CurrentLook();
        EXPECT_LE(pond.NextLookChange(), at + kErrorShowsMs);  // pale water shimmers sooner
        EXPECT_GT(pond.NextLookChange(), at);
        pond.Advance(at + kErrorShowsMs);
        EXPECT_NE(pond.CurrentLook(), full);
        EXPECT_EQ(PixelsOf(pond, kErrorRed, red), 0) << "the fading line leaves the game's red at once";
    }
}

TEST(PondBags, TheCommandLineTakesTheBags) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({L"--bags", L"20"}, line, error)) << error;
    EXPECT_EQ(line.options.bags, 20);
    for (const wchar_t* bad : {L"-1", L"x", L""}) {
        CommandLine other;
        EXPECT_FALSE(ParseCommandLine({L"--bags", bad}, other, error));
        EXPECT_NE(error.find("--bags"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace pond
