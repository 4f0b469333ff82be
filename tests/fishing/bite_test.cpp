// The bite watch on the simulated desktop: the masked frame, the splash search and the catch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bmp/bmp.h"
#include "fake_game.h"
#include "fishing/bite.h"
#include "fishing/frame_files.h"

namespace fishing_test {
namespace {

using fishing::CaptureMaskedFrame;
using fishing::CountNewSplashPixels;
using fishing::HasSplashPixel;
using fishing::IsSplashPixel;
using fishing::LookAtSquare;
using fishing::ReadWatchedSquare;
using fishing::SplashBaseline;
using fishing::SplashMode;
using fishing::WatchedSquare;
using fishing::WatchForBiteAndCatch;
using Kind = sim::InjectedEvent::Kind;

constexpr std::uint32_t kWhite = sim::Rgb(255, 255, 255);

TEST(SplashPixel, ThresholdsOfEachMode) {
    constexpr SplashMode kBright = SplashMode::Bright, kDark = SplashMode::Dark;
    // Values outside the enumeration count as dark.
    const SplashMode kOutside = static_cast<SplashMode>(7), kNegative = static_cast<SplashMode>(-1);
    struct Case {
        int r, g, b;
        SplashMode mode;
        bool splash;
    } cases[] = {
        {230, 230, 234, kBright, false},   {230, 230, 235, kBright, true},  {229, 255, 255, kBright, false},
        {255, 229, 255, kBright, false},   {200, 200, 200, kBright, false}, {180, 180, 180, kDark, true},
        {179, 255, 255, kDark, false},     {255, 255, 179, kDark, false},   {180, 180, 180, kOutside, true},
        {179, 180, 180, kNegative, false}, {0, 0, 0, kDark, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSplashPixel(c.r, c.g, c.b, c.mode), c.splash)
            << c.r << "," << c.g << "," << c.b << " mode " << static_cast<int>(c.mode);
    }
}

// A masked frame of the watch: black but for the pixels given, each a splash pixel of either mode.
BMP MaskedFrame(const std::vector<Point>& splashPixels) {
    BMP frame;
    frame.SetSize(1024, 768);
    frame.SetBitDepth(32);
    for (int x = 0; x < 1024; ++x) {
        for (int y = 0; y < 768; ++y)
            frame.SetPixel(x, y, {0, 0, 0, 0});
    }
    for (const Point& p : splashPixels)
        frame.SetPixel(p.x, p.y, {250, 250, 250, 0});
    return frame;
}

std::vector<Point> Shifted(std::vector<Point> pixels, int dx, int dy) {
    for (Point& p : pixels)
        p = {p.x + dx, p.y + dy};
    return pixels;
}

// Only what is new since the watch's first pass counts: what was bright then (a sunlit cork, the
// hover highlight, the line), bobbing by up to two pixels, never does; a spray that appears does,
// and so does one that was already under way, as its droplets move.
TEST(SplashBaseline, OnlyPixelsNewSinceTheFirstPassCount) {
    // The first pass's square: pointer at (500, 300).
    const int left = 450, top = 250;
    std::vector<Point> cork;
    for (int x = 495; x < 505; ++x) {
        for (int y = 296; y < 300; ++y)
            cork.push_back({x, y});
    }
    const std::vector<Point> droplets{{470, 270}, {471, 270}, {530, 280}, {531, 281}};
    const std::vector<Point> dropletsLater{{476, 262}, {477, 262}, {522, 288}, {523, 289}};
    struct Case {
        const char* what;
        std::vector<Point> first, later;
        int newPixels;
        int laterLeft = 450;  // the later pass's square
    } cases[] = {
        {"nothing bright at all", {}, {}, 0},
        {"a static highlight", cork, cork, 0},
        {"bobbing by one pixel", cork, Shifted(cork, 0, 1), 0},
        {"bobbing by two pixels", cork, Shifted(cork, 0, -2), 0},
        {"sideways and down by two", cork, Shifted(cork, 2, 2), 0},
        {"moved by three: the row that left reach", cork, Shifted(cork, 0, 3), 10},
        {"a spray that appears", cork,
         [&] {
             auto v = cork;
             v.insert(v.end(), droplets.begin(), droplets.end());
             return v;
         }(),
         4},
        {"a spray under way that moves", droplets, dropletsLater, 4},
        {"a droplet within reach of the cork", cork, {{506, 301}, {493, 294}}, 0},
        {"a droplet just out of reach", cork, {{507, 302}, {492, 297}}, 2},
        {"beyond the first square (the pointer moved)", {}, {{600, 300}, {601, 300}, {602, 300}}, 3, 560},
        {"the cork gone", cork, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SplashBaseline baseline({MaskedFrame(c.first), 0, left, top, {}, {}}, SplashMode::Dark);
        EXPECT_EQ(CountNewSplashPixels({MaskedFrame(c.later), 0, c.laterLeft, top, {}, {}}, SplashMode::Dark, baseline, 1000),
                  c.newPixels);
    }
}

TEST(SplashBaseline, CountsUpToEnoughAndByTheModesThreshold) {
    BMP frame = MaskedFrame({});
    for (int x = 500; x < 510; ++x)
        frame.SetPixel(x, 300, {240, 210, 190, 0});  // dark mode's splash only (Blue below 235)
    const SplashBaseline nothing;
    const WatchedSquare square{frame, 0, 460, 260, {}, {}};
    EXPECT_EQ(CountNewSplashPixels(square, SplashMode::Dark, nothing, 3), 3);
    EXPECT_EQ(CountNewSplashPixels(square, SplashMode::Dark, nothing, 100), 10);
    EXPECT_EQ(CountNewSplashPixels(square, SplashMode::Bright, nothing, 100), 0);
    // Pixels where the program's own windows may show are judged by nobody.
    const WatchedSquare leftOut{frame, 0, 460, 260, {}, {{503, 290, 600, 301}, {400, 300, 501, 301}}};
    EXPECT_EQ(CountNewSplashPixels(leftOut, SplashMode::Dark, nothing, 100), 2);
    EXPECT_TRUE(SplashBaseline(leftOut, SplashMode::Dark).Covers(501, 300));
    EXPECT_FALSE(SplashBaseline(leftOut, SplashMode::Dark).Covers(560, 300)) << "a left-out pixel made the baseline";
    // Rows held from frame row 290 on: the same pixels.
    BMP band;
    band.SetSize(1024, 20);
    for (int x = 0; x < 1024; ++x)
        for (int y = 0; y < 20; ++y)
            band.SetPixel(x, y, {0, 0, 0, 0});
    for (int x = 500; x < 510; ++x)
        band.SetPixel(x, 10, {240, 210, 190, 0});
    EXPECT_EQ(CountNewSplashPixels({band, 290, 460, 260, {}, {}}, SplashMode::Dark, nothing, 100), 10);
    // A square at the frame's corner: the parts beyond the frame cover nothing and cost nothing.
    const SplashBaseline corner({frame, 0, -50, -50, {}, {}}, SplashMode::Dark);
    EXPECT_FALSE(corner.Covers(0, 0));
    const SplashBaseline edge(square, SplashMode::Dark);
    EXPECT_TRUE(edge.Covers(511, 302));
    EXPECT_FALSE(edge.Covers(512, 300));
    EXPECT_EQ(CountNewSplashPixels(square, SplashMode::Dark, edge, 100), 0);
}

class BiteTest : public SimGameTest {
  protected:
    // One watch pass by hand: mask around window point (x, y) and look for a splash.
    bool PassAround(int x, int y, SplashMode mode = SplashMode::Dark) {
        WatchedSquare square;
        return LookAtSquare(hwnd, x, y, square) && HasSplashPixel(square, mode);
    }
    static bool MaskedFrameHasSplash(SplashMode mode) {
        WatchedSquare square;
        return ReadWatchedSquare(450, 150, square) && HasSplashPixel(square, mode);
    }
    void Grab(int waitSeconds, bool autoloot = false, SplashMode mode = SplashMode::Dark) {
        WatchForBiteAndCatch(hwnd, BMP(), autoloot, kIndicator, waitSeconds, mode);
    }
    void PutPointerOnBobber(int x, int y) {
        game->hot = {x - 5, y - 5, x + 5, y + 5};
        desktop.UserMovePointer(Screen(x, y));
    }
    void ExpectCatch(bool autoloot);
};

TEST_F(BiteTest, MaskKeepsTheSquareAndTheLastColumnAndRow) {
    game->dots.clear();
    // A white scene shows exactly which pixels the mask keeps.
    for (int x = 0; x < 1024; x += 1) {
        for (int y : {349, 350, 400, 450, 451, 767})
            game->dots.push_back({{x, y}, kWhite});
    }
    for (int y = 0; y < 768; ++y) {
        for (int x : {449, 450, 550, 551, 1023})
            game->dots.push_back({{x, y}, kWhite});
    }
    CaptureMaskedFrame(hwnd, BMP(), 550, 450, 350, 450);
    BMP masked;
    ASSERT_TRUE(masked.ReadFromFile(fishing::kMaskedFrameFile));
    ASSERT_EQ(masked.TellWidth(), 1024);
    ASSERT_EQ(masked.TellHeight(), 768);
    const auto isWhite = [&](int x, int y) {
        const RGBApixel p = masked.GetPixel(x, y);
        return p.Red == 255 && p.Green == 255 && p.Blue == 255;
    };
    const auto isBlack = [&](int x, int y) {
        const RGBApixel p = masked.GetPixel(x, y);
        return p.Red == 0 && p.Green == 0 && p.Blue == 0 && p.Alpha == 0;
    };
    for (auto [x, y] : {std::pair{450, 400}, {550, 400}, {500, 350}, {500, 450}, {1023, 10}, {10, 767}, {1023, 767}}) {
        EXPECT_TRUE(isWhite(x, y)) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{449, 400}, {551, 400}, {500, 349}, {500, 451}, {1022, 400}, {500, 766}}) {
        EXPECT_TRUE(isBlack(x, y)) << x << "," << y;
    }
}

TEST_F(BiteTest, SquareReachesFiftyPixelsAndNoFurther) {
    const int x = 500, y = 300;
    struct Case {
        int dx, dy;
        bool seen;
    } cases[] = {{50, 0, true}, {51, 0, false}, {0, -50, true}, {0, -51, false}, {-50, 50, true}, {-51, 50, false}};
    for (const Case& c : cases) {
        game->dots = {{{x + c.dx, y + c.dy}, kWhite}};
        EXPECT_EQ(PassAround(x, y), c.seen) << c.dx << "," << c.dy;
    }
}

TEST_F(BiteTest, WatchIsCutAtColumn1022AndRow766) {
    const int x = 1000, y = 740;
    struct Case {
        Point splash;
        bool seen;
    } cases[] = {{{1022, 740}, true}, {{1023, 740}, false}, {{1000, 766}, true}, {{1000, 767}, false}};
    for (const Case& c : cases) {
        game->dots = {{c.splash, kWhite}};
        EXPECT_EQ(PassAround(x, y), c.seen) << c.splash.x << "," << c.splash.y;
    }
}

TEST_F(BiteTest, ModeChoosesTheThreshold) {
    game->dots = {{{500, 300}, sim::Rgb(200, 200, 200)}};
    EXPECT_TRUE(PassAround(500, 300, SplashMode::Dark));
    EXPECT_TRUE(PassAround(500, 300, static_cast<SplashMode>(5)));
    EXPECT_FALSE(PassAround(500, 300, SplashMode::Bright));
    game->dots = {{{500, 300}, sim::Rgb(230, 230, 235)}};
    EXPECT_TRUE(PassAround(500, 300, SplashMode::Bright));
}

// A masked frame that is missing or not whole is no splash: the white that a failed read (one
// white pixel) or a short one (white rows) leaves is not the game's.
TEST_F(BiteTest, MissingOrShortMaskedFrameIsNoSplash) {
    EXPECT_FALSE(MaskedFrameHasSplash(SplashMode::Dark));
    std::ofstream(fishing::kMaskedFrameFile) << "garbage";
    EXPECT_FALSE(MaskedFrameHasSplash(SplashMode::Dark));

    BMP black;
    black.SetSize(1024, 768);
    black.SetBitDepth(32);
    for (int i = 0; i < 1024; ++i)
        for (int j = 0; j < 768; ++j)
            black.SetPixel(i, j, {0, 0, 0, 0});
    ASSERT_TRUE(black.WriteToFile(fishing::kMaskedFrameFile));
    EXPECT_FALSE(MaskedFrameHasSplash(SplashMode::Bright));
    const auto whole = std::filesystem::file_size(fishing::kMaskedFrameFile);
    std::filesystem::resize_file(fishing::kMaskedFrameFile, whole / 2);  // emptied half way by another program
    EXPECT_FALSE(MaskedFrameHasSplash(SplashMode::Dark));
    EXPECT_FALSE(MaskedFrameHasSplash(SplashMode::Bright));

    black.SetPixel(500, 200, {255, 255, 255, 0});
    ASSERT_TRUE(black.WriteToFile(fishing::kMaskedFrameFile));
    EXPECT_TRUE(MaskedFrameHasSplash(SplashMode::Dark)) << "a whole frame with a splash pixel";
}

// During a watch the frame files fail in every way the file system has: no pass sees a splash,
// so no click, and the watch runs to its timeout.
TEST_F(BiteTest, FramesThatFailDuringTheWatchNeverCatch) {
    using Fault = sim::Desktop::FrameWriteFault;
    for (const Fault fault : {Fault::kRefused, Fault::kPartial, Fault::kChangedAfterWrite}) {
        SCOPED_TRACE(static_cast<int>(fault));
        desktop.Reset(1920, 1080);
        desktop.SetCaptureCost(40);
        game = std::make_shared<FakeGame>();
        hwnd = desktop.AddWindow(fishing::kGameWindowTitle, {100, 50, 1124, 818}, {8, 31}, game);
        PutPointerOnBobber(500, 200);
        game->dots = {{{500, 210}, kWhite}};  // a splash shows from the start
        // The first test (the pointer on the bobber) succeeds; from the first pass on (it reads
        // the pointer first) every frame fails.
        desktop.SetPointerReadHook([&] { desktop.SetFrameWriteFault(fault); });
        Grab(2);
        desktop.SetPointerReadHook(nullptr);
        EXPECT_TRUE(game->rightClicks.empty());
        EXPECT_GE(desktop.Now(), 2000) << "the watch ran to its timeout";
        EXPECT_TRUE(fishing::TakeFrameProblem());
    }
}

// A masked frame that a failed removal left from an earlier watch (holding that watch's splash)
// is never searched: only what a pass of this watch wrote.
TEST_F(BiteTest, MaskedFrameLeftFromAnEarlierWatchIsNeverSearched) {
    PutPointerOnBobber(500, 200);
    BMP splash;  // white everywhere
    splash.SetSize(1024, 768);
    splash.SetBitDepth(32);
    bool planted = false;
    // Right after the watch's removal: the earlier watch's file is back (as if the removal had
    // failed), and no frame of this watch can be written.
    desktop.SetPointerReadHook([&] {
        if (planted)
            return;
        planted = true;
        ASSERT_TRUE(splash.WriteToFile(fishing::kMaskedFrameFile));
        desktop.SetFrameWriteFault(sim::Desktop::FrameWriteFault::kRefused);
    });
    Grab(1);
    desktop.SetPointerReadHook(nullptr);
    EXPECT_TRUE(planted);
    EXPECT_TRUE(game->rightClicks.empty());
}

TEST_F(BiteTest, PointerOffTheBobberReturnsAtOnce) {
    std::ofstream(fishing::kMaskedFrameFile) << "left by the last watch";
    Grab(17);
    EXPECT_EQ(desktop.CaptureCount(), 1);
    EXPECT_EQ(desktop.Now(), 40);
    EXPECT_TRUE(std::filesystem::exists(fishing::kMaskedFrameFile));
    EXPECT_TRUE(game->rightClicks.empty());
}

TEST_F(BiteTest, WaitTimeZeroLooksOnceAndGivesUp) {
    PutPointerOnBobber(500, 200);
    game->dots = {{{500, 210}, kWhite}};  // a splash is showing, but no pass runs
    std::ofstream(fishing::kMaskedFrameFile) << "left by the last watch";
    Grab(0);
    EXPECT_EQ(desktop.CaptureCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(fishing::kMaskedFrameFile));
    EXPECT_TRUE(game->rightClicks.empty());
}

TEST_F(BiteTest, NoSplashTimesOutAtTheFirstPassPastTheWaitTime) {
    PutPointerOnBobber(500, 200);
    Grab(2);
    // Entry test, then passes of one 40 ms capture each until 2 s have passed.
    EXPECT_EQ(desktop.CaptureCount(), 1 + 50);
    EXPECT_EQ(desktop.Now(), 40 + 2000);
    EXPECT_TRUE(game->rightClicks.empty());
}

// A splash that shows from 400 ms on is seen in the pass whose capture starts then, and caught
// 950 ms after that capture, plus the click's own pre-delay, where the pointer stands.
void BiteTest::ExpectCatch(bool autoloot) {
    PutPointerOnBobber(520, 180);
    game->dots = {{{530, 200}, kWhite}, {{531, 200}, kWhite}, {{530, 201}, kWhite}};
    game->dotsFrom = 400;
    RandMirror rand;
    Grab(17, autoloot);
    ASSERT_EQ(game->rightClicks.size(), 1u);
    EXPECT_EQ(game->rightClicks[0].pointer, (Point{520, 180}));
    const int preDelay = autoloot ? 50 + rand.Next() % 100 : 200 + rand.Next() % 250;
    EXPECT_EQ(game->rightClicks[0].time, 440 + 950 + preDelay);
    const auto buttons = EventsOf(Kind::MouseButton);
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons[0].dx, 520);  // the last pass's window coordinates ride along
    EXPECT_EQ(buttons[0].dy, 180);
    bool shiftDown = false;
    for (const auto& e : EventsOf(Kind::Key))
        shiftDown |= e.virtualKey == fishing::kShiftKey && !e.release;
    EXPECT_EQ(shiftDown, autoloot);
}

TEST_F(BiteTest, SplashIsCaughtAfter950Ms) {
    ExpectCatch(false);
}

TEST_F(BiteTest, SplashIsCaughtAndLootedWithShiftHeld) {
    ExpectCatch(true);
}

// What is bright from the first pass on (a sunlit cork) never clicks; the bite's spray that
// appears beside it does, once three of its pixels show.
TEST_F(BiteTest, BrightCorkNeverClicksAndTheSprayBesideItDoes) {
    PutPointerOnBobber(520, 180);
    const std::uint32_t sunlit = sim::Rgb(253, 232, 220);
    std::vector<Dot> cork;
    for (int x = 515; x < 525; ++x)
        cork.push_back({{x, 182}, sunlit});
    game->dots = cork;
    Grab(2);
    EXPECT_TRUE(game->rightClicks.empty()) << "clicked at the resting cork";

    // From the second pass on, droplets beside the cork: two new pixels are glints on the water,
    // three are the spray.
    for (const int droplets : {2, 3}) {
        SCOPED_TRACE(droplets);
        desktop.Reset(1920, 1080);
        desktop.SetCaptureCost(40);
        game = std::make_shared<FakeGame>();
        hwnd = desktop.AddWindow(fishing::kGameWindowTitle, {100, 50, 1124, 818}, {8, 31}, game);
        PutPointerOnBobber(520, 180);
        game->dots = cork;
        int reads = 0;
        desktop.SetPointerReadHook([&] {
            if (++reads != 2)
                return;
            for (int i = 0; i < droplets; ++i)
                game->dots.push_back({{540 + 4 * i, 170}, sim::Rgb(255, 253, 201)});
        });
        Grab(2);
        desktop.SetPointerReadHook(nullptr);
        EXPECT_EQ(game->rightClicks.size(), droplets >= 3 ? 1u : 0u);
    }
}

TEST_F(BiteTest, SquareFollowsThePointerMovedDuringTheWatch) {
    PutPointerOnBobber(500, 200);
    game->dots = {{{700, 200}, kWhite}, {{701, 200}, kWhite}, {{700, 201}, kWhite}};  // outside the first square
    int reads = 0;
    desktop.SetPointerReadHook([&] {
        if (++reads == 3)
            desktop.UserMovePointer(Screen(690, 205));
    });
    Grab(17);
    ASSERT_EQ(game->rightClicks.size(), 1u);
    EXPECT_EQ(game->rightClicks[0].pointer, (Point{690, 205}));
}

}  // namespace
}  // namespace fishing_test
