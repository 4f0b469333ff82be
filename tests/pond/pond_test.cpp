// The pond's model: where the bobber lands, what the frames show and how each outcome counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pond/pond.h"
#include "pond/pond_text.h"

namespace pond {
namespace {

bool Inside(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The frame at the pond's current time. One buffer serves every frame: each paint covers it whole.
const BufferCanvas& Frame(const Pond& pond) {
    static BufferCanvas canvas(kDefaultWidth, kDefaultHeight);
    pond.Paint(canvas);
    return canvas;
}

// A pond with one bobber afloat, cast at time 0.
Pond Floating(Options options) {
    Pond pond(options);
    pond.KeyDown(kCastKey, 0);
    pond.Advance(options.landMs);
    return pond;
}

TEST(PondLanding, EveryHotAreaLiesInTheScanArea) {
    for (std::uint64_t seed : {1ull, 2ull, 77ull, 123456789ull}) {
        Pond pond(Options{.seed = seed});
        for (int cast = 0; cast < 500; ++cast) {
            const std::int64_t t = cast * 30000LL;
            pond.KeyDown(kCastKey, t);
            EXPECT_EQ(pond.bobberState(), Pond::BobberState::Flying);
            EXPECT_FALSE(pond.HotArea());
            pond.Advance(t + 299);
            EXPECT_FALSE(pond.HotArea());
            pond.Advance(t + 300);
            ASSERT_TRUE(pond.HotArea());
            const Rect hot = *pond.HotArea();
            EXPECT_GE(hot.Width(), 32);
            EXPECT_GE(hot.Height(), 24);
            EXPECT_GE(hot.left, 347);
            EXPECT_LE(hot.right - 1, 682);
            EXPECT_GE(hot.top, 123);
            EXPECT_LE(hot.bottom - 1, 263);
        }
    }
}

TEST(PondLanding, FirstRowLandingLiesAcrossTheSweepsFirstRowAndStillAnywhereAlongIt) {
    Pond pond(Options{.seed = 5, .firstRowLanding = true});
    int leftmost = 1000, rightmost = 0;
    for (int cast = 0; cast < 200; ++cast) {
        const std::int64_t t = cast * 30000LL;
        pond.KeyDown(kCastKey, t);
        pond.Advance(t + 300);
        ASSERT_TRUE(pond.HotArea());
        const Rect hot = *pond.HotArea();
        EXPECT_LE(hot.top, 123);  // the first row of the sweep
        EXPECT_GT(hot.bottom, 123);
        EXPECT_GE(hot.top, 123);  // and still inside the landing area
        leftmost = std::min(leftmost, hot.left);
        rightmost = std::max(rightmost, hot.right);
    }
    EXPECT_LT(leftmost, 400);
    EXPECT_GT(rightmost, 640);
}

TEST(PondBites, TheGameRuleBitesThreeSevenThirteenOrSeventeenSecondsAfterTheCastEachAsOften) {
    for (std::uint64_t seed : {1ull, 42ull}) {
        Pond pond(Options{.seed = seed});
        int seen[4] = {};
        constexpr int kCasts = 4000;
        for (int cast = 0; cast < kCasts; ++cast) {
            const std::int64_t t = 1000 + cast * 30000LL;
            pond.KeyDown(kCastKey, t);
            const std::int64_t after = pond.biteTime() - t;
            const auto* at = std::find(std::begin(kGameBiteMs), std::end(kGameBiteMs), after);
            ASSERT_NE(at, std::end(kGameBiteMs)) << after;
            ++seen[at - std::begin(kGameBiteMs)];
        }
        for (int count : seen) {
            EXPECT_GT(count, kCasts / 4 - kCasts / 20);
            EXPECT_LT(count, kCasts / 4 + kCasts / 20);
        }
    }
    // A landing slower than the bite: the fish bites as the bobber lands.
    Pond slow(Options{.landMs = 5000});
    slow.KeyDown(kCastKey, 0);
    EXPECT_GE(slow.biteTime(), slow.landTime());
}

TEST(PondBites, ARangeBitesWithinItAfterTheLanding) {
    Pond pond(Options{.landMs = 250, .biteRange = BiteRange{.minMs = 2000, .maxMs = 8000}});
    std::int64_t low = 1 << 30, high = 0;
    for (int cast = 0; cast < 500; ++cast) {
        pond.KeyDown(kCastKey, cast * 20000LL);
        EXPECT_EQ(pond.landTime(), cast * 20000LL + 250);
        low = std::min(low, pond.biteTime() - pond.landTime());
        high = std::max(high, pond.biteTime() - pond.landTime());
    }
    EXPECT_GE(low, 2000);
    EXPECT_LT(low, 2100);
    EXPECT_LE(high, 8000);
    EXPECT_GT(high, 7900);
}

// Hosts draw again only when the look changes, and the simulated desktop skips ahead to the next
// change: the look must change exactly when NextLookChange says, and at no other time.
TEST(PondBites, TheLookChangesExactlyWhenAnnounced) {
    for (const Options& options : {Options{.seed = 3}, Options{.seed = 4, .biteRange = BiteRange{}},
                                   Options{.seed = 6, .whisperAtMs = 2000, .disconnectAtMs = 29000}}) {
        Pond pond(options);
        pond.SetPointer({0, 0});
        pond.KeyDown(kCastKey, 10);
        std::int64_t announced = pond.NextLookChange();
        Pond::Look look = pond.CurrentLook();
        int changes = 0;
        for (std::int64_t t = 11; t < 30000; ++t) {
            pond.Advance(t);
            const Pond::Look now = pond.CurrentLook();
            ASSERT_EQ(now != look, t == announced) << "at " << t << ", announced " << announced;
            if (now != look)
                ++changes;
            look = now;
            announced = pond.NextLookChange();
            ASSERT_TRUE(announced == -1 || announced > t);
        }
        EXPECT_EQ(announced, -1);               // the fish has escaped: nothing more happens
        EXPECT_GT(changes, 3000 / 80);           // landing, the splash's phases, its end, the escape
    }
}

TEST(PondLanding, TheSameSeedLandsTheSameWay) {
    Pond a(Options{.seed = 9}), b(Options{.seed = 9}), c(Options{.seed = 10});
    bool differs = false;
    for (int cast = 0; cast < 20; ++cast) {
        for (Pond* p : {&a, &b, &c}) {
            p->KeyDown(kCastKey, cast * 20000LL);
            p->Advance(cast * 20000LL + 300);
        }
        ASSERT_TRUE(a.HotArea());
        EXPECT_EQ(a.HotArea(), b.HotArea());
        EXPECT_EQ(a.biteTime(), b.biteTime());
        differs = differs || a.HotArea() != c.HotArea();
    }
    EXPECT_TRUE(differs);
}

// The sweep of the search: each row starts at (347, y) and glides toward (708, end y) in 13 steps,
// start and end each jittered by 0 to 2 in x and y; it stands on the start and on steps 1 to 12.
bool RowTouchesWhateverTheJitter(int y, int endY, const Rect& hot) {
    for (int sjx = 0; sjx <= 2; ++sjx)
        for (int sjy = 0; sjy <= 2; ++sjy)
            for (int ejx = 0; ejx <= 2; ++ejx)
                for (int ejy = 0; ejy <= 2; ++ejy) {
                    const int sx = 347 + sjx, sy = y + sjy, ex = 708 + ejx, ey = endY + ejy;
                    bool touched = Inside(hot, sx, sy);
                    for (int i = 1; i < 13 && !touched; ++i) {
                        touched = Inside(hot, sx + (ex - sx) * i / 13, sy + (ey - sy) * i / 13);
                    }
                    if (!touched)
                        return false;
                }
    return true;
}

TEST(PondLanding, TheSweepTouchesEveryPossibleHotArea) {
    const int rows[8][2] = {{123, 123}, {143, 143}, {163, 163}, {183, 182},
                            {203, 203}, {223, 223}, {243, 243}, {263, 263}};
    for (int left = kLandingArea.left; left + kHotWidth <= kLandingArea.right; ++left) {
        for (int top = kLandingArea.top; top + kHotHeight <= kLandingArea.bottom; ++top) {
            const Rect hot{left, top, left + kHotWidth, top + kHotHeight};
            // Rows draw their jitter independently, so some one row must touch under every jitter.
            bool touched = false;
            for (const auto& row : rows) {
                if (row[0] + 2 < hot.top || row[0] > hot.bottom)
                    continue;
                if ((touched = RowTouchesWhateverTheJitter(row[0], row[1], hot)))
                    break;
            }
            ASSERT_TRUE(touched) << "hot area at " << left << "," << top;
        }
    }
}

struct SceneCase {
    Scene scene;
    bool (*threshold)(Color);
};

// Whether any pixel within 50 pixels (square) of (x, y) passes `threshold`.
bool SplashNear(const BufferCanvas& frame, int x, int y, bool (*threshold)(Color)) {
    for (int j = y - 50; j <= y + 50; ++j)
        for (int i = x - 50; i <= x + 50; ++i)
            if (i >= 0 && j >= 0 && i < frame.Width() && j < frame.Height() && threshold(frame.At(i, j)))
                return true;
    return false;
}

TEST(PondFrames, NothingNearTheBobberReachesTheThresholdUntilTheBiteAndTheSplashDoes) {
    for (const SceneCase& c :
         {SceneCase{Scene::Dark, ReachesDarkThreshold}, SceneCase{Scene::Bright, ReachesBrightThreshold}}) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            Pond pond(Options{.seed = seed, .scene = c.scene});
            const Rect area{kLandingArea.left - 50, kLandingArea.top - 50, kLandingArea.right + 50,
                            kLandingArea.bottom + 50};
            auto expectNoneNear = [&](const char* when) {
                const BufferCanvas& frame = Frame(pond);
                for (int y = area.top; y < area.bottom; ++y) {
                    for (int x = area.left; x < area.right; ++x) {
                        if (c.threshold(frame.At(x, y)))
                            FAIL() << when << " at " << x << "," << y << " seed " << seed;
                    }
                }
            };
            expectNoneNear("before the cast");
            pond.KeyDown(kCastKey, 0);
            expectNoneNear("in flight");
            pond.Advance(300);
            const Rect hot = *pond.HotArea();
            expectNoneNear("afloat");
            for (Point p : {Point{hot.left, hot.top}, Point{hot.right - 1, hot.bottom - 1}}) {
                pond.SetPointer(p);
                expectNoneNear("with the tooltip");
            }
            pond.Advance(pond.biteTime() - 1);
            expectNoneNear("just before the bite");

            // Through the whole splash, the square around every hot-area corner holds splash pixels
            // of both modes.
            for (std::int64_t t = pond.biteTime(); t < pond.biteTime() + 3000; t += 37) {
                pond.Advance(t);
                const BufferCanvas& frame = Frame(pond);
                for (Point p : {Point{hot.left, hot.top}, Point{hot.right - 1, hot.top},
                                Point{hot.left, hot.bottom - 1}, Point{hot.right - 1, hot.bottom - 1}}) {
                    ASSERT_TRUE(SplashNear(frame, p.x, p.y, ReachesDarkThreshold)) << t;
                    ASSERT_TRUE(SplashNear(frame, p.x, p.y, ReachesBrightThreshold)) << t;
                }
            }
            pond.Advance(pond.biteTime() + 3000);
            expectNoneNear("after the splash");
        }
    }
}

// The pixels of the square around (x, y) that pass `threshold`.
std::vector<Point> PassingNear(const BufferCanvas& frame, Point at, bool (*threshold)(Color)) {
    std::vector<Point> out;
    for (int j = at.y - 50; j <= at.y + 50; ++j)
        for (int i = at.x - 50; i <= at.x + 50; ++i)
            if (threshold(frame.At(i, j)))
                out.push_back({i, j});
    return out;
}

// Of `later`, those not within two pixels of any of `first`.
int NewSince(const std::vector<Point>& first, const std::vector<Point>& later) {
    return static_cast<int>(std::count_if(later.begin(), later.end(), [&](Point p) {
        return std::none_of(first.begin(), first.end(),
                            [&](Point q) { return std::abs(p.x - q.x) <= 2 && std::abs(p.y - q.y) <= 2; });
    }));
}

// The scenes drawn like the game's: what passes the dark threshold while the bobber rests (nothing
// at dusk, the sunlit cork, pale water's highlights) only bobs within two pixels; the spray adds
// new pixels for a second and a half (3 to 20 at dusk), and the pale water's glints come and go.
TEST(PondFrames, GameLikeScenesShowTheGamesLight) {
    struct Case {
        Scene scene;
        bool brightWhileResting;
        int sprayMin, sprayMax;
        bool sprayPassesBright;
    } cases[] = {{Scene::Dusk, false, 3, 20, false},
                 {Scene::Sunlit, true, 3, 60, true},
                 {Scene::Pale, true, 3, 60, false}};
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(SceneName(c.scene)) + " seed " + std::to_string(seed));
            Pond pond = Floating(Options{.seed = seed, .scene = c.scene, .biteRange = BiteRange{4000, 4000, 1000}});
            const Rect hot = *pond.HotArea();
            const Point middle{(hot.left + hot.right) / 2, (hot.top + hot.bottom) / 2};
            pond.SetPointer(middle);
            const std::vector<Point> resting = PassingNear(Frame(pond), middle, ReachesDarkThreshold);
            EXPECT_EQ(!resting.empty(), c.brightWhileResting);
            // The bob, over two of its periods: the frames change, what is bright stays within reach.
            std::vector<Color> column;
            for (std::int64_t t = 300; t < 2300; t += 125) {
                pond.Advance(t);
                const BufferCanvas& frame = Frame(pond);
                column.push_back(frame.At(middle.x - 2, middle.y - 10));  // the red feather's top at rest
                if (c.scene != Scene::Pale) {
                    EXPECT_EQ(NewSince(resting, PassingNear(frame, middle, ReachesDarkThreshold)), 0) << t;
                }
            }
            EXPECT_GT(std::count(column.begin(), column.end(), column.front()), 0);
            EXPECT_LT(std::count(column.begin(), column.end(), column.front()), static_cast<long>(column.size()))
                << "the bobber does not bob";
            // The spray: new pixels in every 80-ms phase of its 1.5 s, none after.
            bool passedBright = false;
            for (std::int64_t t = pond.biteTime(); t < pond.biteTime() + 1500; t += 80) {
                pond.Advance(t);
                const BufferCanvas& frame = Frame(pond);
                const int spray = NewSince(resting, PassingNear(frame, middle, ReachesDarkThreshold));
                EXPECT_GE(spray, c.sprayMin) << t;
                EXPECT_LE(spray, c.sprayMax + (c.scene == Scene::Pale ? 3 : 0)) << t;
                passedBright |= !PassingNear(frame, middle, ReachesBrightThreshold).empty();
            }
            EXPECT_EQ(passedBright, c.sprayPassesBright);
            pond.Advance(pond.biteTime() + 1500);
            if (c.scene != Scene::Pale) {
                EXPECT_EQ(NewSince(resting, PassingNear(Frame(pond), middle, ReachesDarkThreshold)), 0);
            }
        }
    }
    // Pale water shimmers with no line out: its frames change every quarter second.
    Pond pale(Options{.scene = Scene::Pale});
    const Pond::Look first = pale.CurrentLook();
    EXPECT_EQ(pale.NextLookChange(), 250);
    pale.Advance(250);
    EXPECT_NE(pale.CurrentLook(), first);
}

TEST(PondFrames, TheIndicatorColourShowsOnlyInTheTooltipWhileThePointerIsOnTheBobber) {
    // The default, a colour of the dark water, the foam and pure white all stay unique.
    const Color water = Frame(Pond(Options{})).At(500, 400);
    // A ripple: a pixel unlike the water 50 pixels to either side of it.
    const Color ripple = [] {
        const BufferCanvas& f = Frame(Pond(Options{}));
        for (int y = 200; y < 590; ++y)
            for (int x = 60; x < 960; ++x)
                if (f.At(x, y) != f.At(x - 50, y) && f.At(x, y) != f.At(x + 50, y))
                    return f.At(x, y);
        return Color{};
    }();
    EXPECT_NE(ripple, Color{});
    for (Color indicator : {Options{}.indicator, water, ripple, Color{236, 240, 246}, Color{255, 255, 255}}) {
        for (Scene scene : {Scene::Dark, Scene::Bright}) {
            Pond pond = Floating(Options{.seed = 3, .scene = scene, .indicator = indicator});
            const Rect hot = *pond.HotArea();
            auto count = [&](bool hovering) {
                const BufferCanvas& frame = Frame(pond);
                for (int y = 0; y < frame.Height(); ++y) {
                    for (int x = 0; x < frame.Width(); ++x) {
                        if (!Inside(kTooltipRect, x, y)) {
                            ASSERT_NE(frame.At(x, y), indicator) << x << "," << y;
                        }
                    }
                }
                EXPECT_EQ(frame.At(kIndicatorPosition.x, kIndicatorPosition.y) == indicator, hovering);
            };
            pond.SetPointer({hot.left - 1, hot.top});
            count(false);
            pond.SetPointer({hot.left, hot.top});
            count(true);
            pond.SetPointer({hot.right - 1, hot.bottom - 1});
            count(true);
            pond.SetPointer({hot.right, hot.bottom - 1});
            count(false);
            pond.SetPointer({hot.left + 3, hot.top + 3});
            pond.Advance(pond.biteTime() + 100);
            count(true);  // the splash does not hide it
        }
    }
}

struct OutcomeCase {
    const char* name;
    // `window`: how long after the bite a click still catches.
    std::function<void(Pond&, int window)> play;
    Counters expected;
};

Point Middle(const Pond& pond) {
    const Rect r = *pond.HotArea();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(PondOutcomes, EachOutcomeCountsOnce) {
    const OutcomeCase cases[] = {
        {"caught and looted in the splash",
         [](Pond& p, int) {
             p.Advance(p.biteTime() + 1200);
             p.RightClick(Middle(p), true, p.biteTime() + 1200);
         },
         {.casts = 1, .landed = 1, .bites = 1, .caught = 1, .looted = 1}},
        {"caught after the splash has gone, at the window's last moment",
         [](Pond& p, int window) {
             p.Advance(p.biteTime() + 3000);
             EXPECT_EQ(p.CurrentLook().splashPhase, -1);
             p.RightClick(Middle(p), false, p.biteTime() + window - 1);
         },
         {.casts = 1, .landed = 1, .bites = 1, .caught = 1}},
        {"too late: escaped, then the click finds no bobber",
         [](Pond& p, int window) { p.RightClick(Middle(p), true, p.biteTime() + window); },
         {.casts = 1, .landed = 1, .bites = 1, .escaped = 1, .missed = 1}},
        {"early click reels in an empty hook",
         [](Pond& p, int) {
             p.RightClick(Middle(p), false, p.biteTime() - 1);
             p.Advance(p.biteTime() + 10000);
         },
         {.casts = 1, .landed = 1, .early = 1}},
        {"a click beside the bobber misses and the fish still escapes",
         [](Pond& p, int window) {
             const Rect r = *p.HotArea();
             p.RightClick({r.right, r.top}, true, p.biteTime() + 500);
             p.Advance(p.biteTime() + window);
         },
         {.casts = 1, .landed = 1, .bites = 1, .escaped = 1, .missed = 1}},
        {"a long wait passes every stage once",
         [](Pond& p, int) { p.Advance(100000); },
         {.casts = 1, .landed = 1, .bites = 1, .escaped = 1}},
        {"a new cast during the splash loses the fish",
         [](Pond& p, int) {
             p.KeyDown(kCastKey, p.biteTime() + 10);
             EXPECT_EQ(p.bobberState(), Pond::BobberState::Flying);
         },
         {.casts = 2, .landed = 1, .bites = 1, .escaped = 1}},
        {"a new cast while afloat just replaces the bobber",
         [](Pond& p, int) { p.KeyDown(kCastKey, p.landTime() + 1); },
         {.casts = 2, .landed = 1}},
        {"jumps are harmless",
         [](Pond& p, int) {
             p.KeyDown(kJumpKey, 400);
             p.KeyDown(kJumpKey, 500);
             p.RightClick(Middle(p), false, p.biteTime());
         },
         {.casts = 1, .landed = 1, .bites = 1, .caught = 1, .jumps = 2}},
    };
    // The game's rule keeps the fish for 5 s from the splash on; a range, for the splash's 3 s and
    // its grace after.
    const struct {
        Options options;
        int window;
    } rules[] = {{Options{.seed = 5}, kGameCatchWindowMs},
                 {Options{.seed = 5, .biteRange = BiteRange{.graceMs = 1000}}, 4000}};
    for (const auto& rule : rules) {
        for (const OutcomeCase& c : cases) {
            Pond pond = Floating(rule.options);
            c.play(pond, rule.window);
            EXPECT_EQ(FormatCounters(pond.counters()), FormatCounters(c.expected)) << c.name << ", window " << rule.window;
        }
    }
}

TEST(PondOutcomes, AClickWhileTheLineIsInTheAirMisses) {
    Pond pond(Options{.seed = 5});
    pond.RightClick({400, 200}, false, 10);
    pond.KeyDown(kCastKey, 20);
    pond.RightClick({400, 200}, false, 200);
    EXPECT_EQ(pond.counters(), (Counters{.casts = 1, .missed = 2}));
}

TEST(PondCounters, FormatsOneKeyValueLinePerCounter) {
    EXPECT_EQ(FormatCounters({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, {"hi", "/sit"}}),
              "casts=1\nlanded=2\nbites=3\ncaught=4\nlooted=5\nearly=6\nescaped=7\nmissed=8\njumps=9\n"
              "whispers=10\nlogout=11\nlogin_keys=12\nnot_taken=13\nchat=hi\nchat=/sit\n");
}

int PixelsOf(const BufferCanvas& frame, Color color, Rect* bounds = nullptr) {
    int count = 0;
    Rect seen{kDefaultWidth, kDefaultHeight, 0, 0};
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            if (frame.At(x, y) == color) {
                ++count;
                seen = {std::min(seen.left, x), std::min(seen.top, y), std::max(seen.right, x + 1),
                        std::max(seen.bottom, y + 1)};
            }
        }
    }
    if (bounds)
        *bounds = seen;
    return count;
}

void Type(Pond& pond, const std::string& text, std::int64_t now) {
    for (char c : text)
        pond.Character(static_cast<wchar_t>(c), now);
}

constexpr std::uint16_t kEnter = 0x0D;

// The whisper shows in the chat line in exactly the whisper colour, every lit cell of its letters
// 2 x 2 pixels of it, then fades out of that colour and is gone; it counts once.
TEST(PondChat, AWhisperShowsInItsColourThenFades) {
    for (Scene scene : {Scene::Dark, Scene::Sunlit, Scene::Pale}) {
        Pond pond(Options{.scene = scene, .whisperAtMs = 1000});
        pond.KeyDown(kCastKey, 0);
        pond.Advance(999);
        EXPECT_EQ(PixelsOf(Frame(pond), kWhisperColor), 0);
        pond.Advance(1000);
        Rect bounds;
        EXPECT_EQ(PixelsOf(Frame(pond), kWhisperColor, &bounds), 4 * LitCells(kWhisperText)) << SceneName(scene);
        EXPECT_GE(bounds.left, kChatLineRect.left);
        EXPECT_GE(bounds.top, kChatLineRect.top);
        EXPECT_LE(bounds.right, kChatLineRect.right);
        EXPECT_LE(bounds.bottom, kChatLineRect.bottom);
        pond.Advance(1000 + kWhisperShowsMs - 1);
        EXPECT_GT(PixelsOf(Frame(pond), kWhisperColor), 0);
        pond.Advance(1000 + kWhisperShowsMs);
        EXPECT_EQ(PixelsOf(Frame(pond), kWhisperColor), 0) << "fading";
        EXPECT_NE(pond.CurrentLook().whisperPhase, -1);
        pond.Advance(1000 + kWhisperShowsMs + kWhisperFadeSteps * kWhisperFadeStepMs);
        EXPECT_EQ(pond.CurrentLook().whisperPhase, -1);
        EXPECT_EQ(pond.counters().whispers, 1);
    }
}

// Enter opens the chat entry line and sends it; "/logout" shows the login screen, where every key
// but a modifier goes into the account-name field; any other line is counted as chat.
TEST(PondChat, TheChatLineSendsChatAndLogsOut) {
    Pond pond(Options{.seed = 2});
    pond.KeyDown(kEnter, 0);
    pond.Character(L'\r', 0);
    pond.KeyDown(kCastKey, 10);  // types "1", does not cast
    Type(pond, "1 hi", 10);
    pond.KeyDown(kJumpKey, 20);
    EXPECT_EQ(pond.CurrentLook().chatText, "1 hi");
    pond.KeyDown(kEnter, 30);
    pond.KeyDown(kEnter, 40);  // an empty line sends nothing
    pond.KeyDown(kEnter, 50);
    EXPECT_FALSE(pond.CurrentLook().chatOpen);
    pond.KeyDown(kCastKey, 60);
    EXPECT_EQ(pond.counters().casts, 1);
    EXPECT_EQ(pond.counters().jumps, 0);
    pond.Advance(400);
    ASSERT_TRUE(pond.HotArea());

    pond.KeyDown(kEnter, 500);
    Type(pond, "/logout", 500);
    pond.KeyDown(kEnter, 510);
    EXPECT_TRUE(pond.OnLoginScreen());
    EXPECT_FALSE(pond.HotArea());
    pond.KeyDown(0x10, 520);  // Shift
    pond.KeyDown(0x71, 520);  // F2
    pond.KeyDown(kCastKey, 520);
    pond.Character(L'1', 520);
    pond.KeyDown(kEnter, 530);
    pond.RightClick({400, 200}, false, 540);
    EXPECT_EQ(pond.CurrentLook().accountText, "1");
    EXPECT_EQ(FormatCounters(pond.counters()), FormatCounters(Counters{.casts = 1,
                                                                       .landed = 1,
                                                                       .missed = 1,
                                                                       .logouts = 1,
                                                                       .loginKeys = 2,
                                                                       .chats = {"1 hi"}}));
    // The login screen: no whisper, no water, no bobber, whatever comes; only the field's text.
    Pond disconnected(Options{.seed = 3, .disconnectAtMs = 0});
    disconnected.Character(L'1', 600);
    BufferCanvas other(kDefaultWidth, kDefaultHeight);
    disconnected.Paint(other);
    const BufferCanvas& frame = Frame(pond);
    for (int y = 0; y < kDefaultHeight; y += 7) {
        for (int x = 0; x < kDefaultWidth; x += 7)
            ASSERT_EQ(frame.At(x, y), other.At(x, y)) << x << "," << y;
    }
}

// A disconnect takes the bobber and the fish away; the window closes at its time.
TEST(PondChat, ADisconnectShowsTheLoginScreenAndTheWindowClosesOnTime) {
    Pond pond(Options{.seed = 2, .biteRange = BiteRange{.minMs = 100, .maxMs = 100}, .disconnectAtMs = 1000,
                      .closeAtMs = 5000});
    pond.KeyDown(kCastKey, 0);
    pond.Advance(500);
    ASSERT_EQ(pond.bobberState(), Pond::BobberState::Splashing);
    pond.Advance(1000);
    EXPECT_TRUE(pond.OnLoginScreen());
    EXPECT_FALSE(pond.HotArea());
    pond.KeyDown(kCastKey, 1100);
    pond.KeyDown(kJumpKey, 1200);
    EXPECT_EQ(FormatCounters(pond.counters()),
              FormatCounters(Counters{.casts = 1, .landed = 1, .bites = 1, .escaped = 1, .loginKeys = 2}));
    EXPECT_FALSE(pond.Closed());
    EXPECT_EQ(pond.NextLookChange(), 5000);
    pond.Advance(5000);
    EXPECT_TRUE(pond.Closed());
}

}  // namespace
}  // namespace pond

namespace pond {
namespace {

// At night a bite shows no pixel that either threshold takes, and is told only by its sound: the
// model cues a plop when the bobber lands and a splash when the fish bites, each at its time.
TEST(PondNight, ABiteShowsNothingAndSoundsItsCues) {
    Options options;
    options.night = true;
    options.biteRange = BiteRange{.minMs = 2000, .maxMs = 2000};
    Pond pond(options);
    pond.KeyDown(kCastKey, 1000);
    pond.Advance(3400);
    ASSERT_EQ(pond.bobberState(), Pond::BobberState::Splashing);
    BufferCanvas frame(kDefaultWidth, kDefaultHeight);
    pond.Paint(frame);
    const Rect hot = *pond.HotArea();
    for (int y = hot.top - 50; y < hot.bottom + 50; ++y) {
        for (int x = hot.left - 50; x < hot.right + 50; ++x) {
            ASSERT_FALSE(ReachesDarkThreshold(frame.At(x, y))) << x << "," << y;
        }
    }
    EXPECT_EQ(pond.TakeSoundCues(), (std::vector<SoundCue>{{SoundKind::Plop, 1300}, {SoundKind::Splash, 3300}}));
    EXPECT_TRUE(pond.TakeSoundCues().empty());
}

}  // namespace
}  // namespace pond
