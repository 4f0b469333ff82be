// The bobber search on the simulated desktop: the pixel test, the jump, the glide and the sweep.
#include <gtest/gtest.h>

#include <fstream>

#include "bmp/bmp.h"
#include "fake_game.h"
#include "fishing/frame_files.h"
#include "fishing/search.h"
#include "platform/rand_state.h"

namespace fishing_test {
namespace {

using fishing::GlidePointerUntilOnBobber;
using fishing::IsPointerOnBobber;
using fishing::SearchForBobber;
using Kind = sim::InjectedEvent::Kind;

class SearchTest : public SimGameTest {
  protected:
    bool Test(int x = kIndicatorX, int y = kIndicatorY) {
        return IsPointerOnBobber(hwnd, BMP(), {kIndicator.color, {x, y}});
    }
    void Sweep() { SearchForBobber(hwnd, BMP(), kIndicator); }
};

TEST_F(SearchTest, PixelTestWantsEveryChannelExact) {
    game->alwaysIndicator = true;
    struct Case {
        int r, g, b;
        bool match;
    } cases[] = {{kBobberR, kBobberG, kBobberB, true},
                 {kBobberR + 1, kBobberG, kBobberB, false},
                 {kBobberR, kBobberG - 1, kBobberB, false},
                 {kBobberR, kBobberG, kBobberB + 1, false},
                 {kBobberB, kBobberG, kBobberR, false}};
    for (const Case& c : cases) {
        game->indicator = sim::Rgb(c.r, c.g, c.b);
        EXPECT_EQ(Test(), c.match) << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(SearchTest, PositionsBeyondTheFrameReadItsLastColumnAndRow) {
    game->dots = {{{1023, 300}, sim::Rgb(kBobberR, kBobberG, kBobberB)},
                  {{400, 767}, sim::Rgb(kBobberR, kBobberG, kBobberB)}};
    EXPECT_TRUE(Test(1024, 300));
    EXPECT_TRUE(Test(400, 768));
    EXPECT_FALSE(Test(1022, 300));
    EXPECT_FALSE(Test(400, 766));
}

// A frame that was not written, or not read back whole, shows nothing: neither the white a failed
// read leaves nor the last frame's pixels.
TEST_F(SearchTest, FrameThatWasNotWrittenOrReadShowsNothing) {
    fishing::TakeFrameProblem();  // one an earlier test of this process left
    const auto whiteTest = [](platform::WindowHandle window) {
        return IsPointerOnBobber(window, BMP(), {{255, 255, 255}, {5, 5}});
    };
    EXPECT_FALSE(whiteTest(platform::kNoWindow)) << "nothing to capture";
    std::ofstream("gameImage.bmp") << "not an image";
    EXPECT_FALSE(whiteTest(platform::kNoWindow));
    game->alwaysIndicator = true;
    ASSERT_TRUE(Test()) << "a whole frame showing the colour";

    using Fault = sim::Desktop::FrameWriteFault;
    for (const Fault fault : {Fault::kRefused, Fault::kPartial, Fault::kChangedAfterWrite}) {
        desktop.SetFrameWriteFault(fault);
        // The file still holds the last frame (refused) or its first half, bottom rows first:
        // a test at a row it still holds would match.
        EXPECT_FALSE(Test()) << static_cast<int>(fault);
        EXPECT_FALSE(Test(kIndicatorX, 700)) << static_cast<int>(fault);
    }
    desktop.SetFrameWriteFault(Fault::kNone);
    EXPECT_TRUE(Test());
    const auto problem = fishing::TakeFrameProblem();
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, "Could not write gameImage.bmp: the game window could not be copied from the screen");
}

TEST_F(SearchTest, ColourShowingBeforeTheSweepKeepsThePointerStill) {
    game->alwaysIndicator = true;
    desktop.UserMovePointer({5, 5});
    Sweep();
    EXPECT_TRUE(EventsOf(Kind::PointerSet).empty());
    EXPECT_EQ(desktop.CaptureCount(), 16);  // one test per call
    EXPECT_EQ(EventsOf(Kind::Foreground).size(), 16u);
    // Only the teleports sleep; every call still draws its jitter.
    RandMirror rand;
    std::int64_t expected = 16 * 40;
    for (int row = 0; row < 8; ++row) {
        expected += 200 + rand.Next() % 250;
        for (int draw = 0; draw < 4; ++draw)
            rand.Next();
    }
    EXPECT_EQ(desktop.Now(), expected);
}

TEST_F(SearchTest, HitInsideAGlideLeavesThePointerOnTheTestedStep) {
    // Foresee row 1: the teleport's sleep and jitter, then the glide's jitter.
    RandMirror rand;
    rand.Next();
    const int startJitterX = rand.Next() % 3;
    const Point start = Screen(347 + startJitterX, 123 + rand.Next() % 3);
    const int endJitterX = rand.Next() % 3;
    const Point end = Screen(708 + endJitterX, 123 + rand.Next() % 3);
    const auto step = [&](int i) {
        return Point{start.x + (end.x - start.x) * i / 13, start.y + (end.y - start.y) * i / 13};
    };
    const Point fifth = step(5);
    const Point corner = Screen(0, 0);
    game->hot = {fifth.x - corner.x - 2, fifth.y - corner.y - 2, fifth.x - corner.x + 3, fifth.y - corner.y + 3};

    Sweep();
    const auto moves = EventsOf(Kind::PointerSet);
    ASSERT_EQ(moves.size(), 6u);  // the teleport and five glide steps; nothing after the hit
    EXPECT_EQ(moves[0].pointer, start);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(moves[i].pointer, step(i));
    EXPECT_EQ(desktop.Pointer(), fifth);
    EXPECT_EQ(desktop.CaptureCount(), 1 + 6 + 7 * 2);
}

TEST_F(SearchTest, GlideStopsOneStepShortOfItsEnd) {
    // A seed whose two jitter draws are both 0, so the steps can be compared with plain numbers.
    std::uint32_t seed = 1;
    for (;; ++seed) {
        RandMirror probe(seed);
        if (probe.Next() % 3 == 0 && probe.Next() % 3 == 0)
            break;
    }
    platform::ResetRandForTesting(seed);
    desktop.UserActivate(hwnd);
    desktop.UserMovePointer(Screen(347, 123));
    EXPECT_TRUE(GlidePointerUntilOnBobber(708, 123, 13, 15, hwnd, BMP(), kIndicator));
    std::vector<int> xs;
    for (const auto& e : EventsOf(Kind::PointerSet)) {
        xs.push_back(e.pointer.x - Screen(0, 0).x);
        EXPECT_EQ(e.pointer.y, Screen(0, 123).y);
    }
    EXPECT_EQ(xs, (std::vector<int>{374, 402, 430, 458, 485, 513, 541, 569, 596, 624, 652, 680}));
    EXPECT_EQ(desktop.CaptureCount(), 12);
    EXPECT_EQ(desktop.Now(), 12 * (40 + 15));
}

TEST_F(SearchTest, GlideOfOneStepOrLessNeitherTestsNorMoves) {
    for (int steps : {0, 1, -3}) {
        GlidePointerUntilOnBobber(708, 123, steps, 15, hwnd, BMP(), kIndicator);
    }
    EXPECT_EQ(desktop.CaptureCount(), 0);
    EXPECT_TRUE(EventsOf(Kind::PointerSet).empty());
    EXPECT_EQ(desktop.Now(), 0);
}

TEST_F(SearchTest, ColourOneUnitOffNeverStopsTheSweep) {
    game->alwaysIndicator = true;
    game->indicator = sim::Rgb(kBobberR, kBobberG + 1, kBobberB);
    Sweep();
    EXPECT_EQ(desktop.CaptureCount(), 104);
    EXPECT_EQ(EventsOf(Kind::PointerSet).size(), 104u);
    const Point last = desktop.Pointer();
    const Point corner = Screen(0, 0);
    EXPECT_GE(last.x - corner.x, 680);
    EXPECT_LE(last.x - corner.x, 682);
    EXPECT_GE(last.y - corner.y, 263);
    EXPECT_LE(last.y - corner.y, 265);
    // A hundred captures, and the player's clipboard is as it was: nothing put there.
    EXPECT_FALSE(desktop.Clipboard().has_value());
}

// What must not wait for the sweep's end (the sound that came in) runs before every row, so no
// more than a row's time passes between two runs.
TEST_F(SearchTest, SweepRunsWhatMustNotWaitBeforeEveryRow) {
    game->alwaysIndicator = true;
    game->indicator = sim::Rgb(kBobberR, kBobberG + 1, kBobberB);
    std::vector<std::int64_t> at;
    SearchForBobber(hwnd, BMP(), kIndicator, [&] { at.push_back(desktop.Now()); });
    ASSERT_EQ(at.size(), 8u);
    EXPECT_EQ(at.front(), 0);
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i] - at[i - 1], 1500) << "row " << i;
}

}  // namespace
}  // namespace fishing_test
