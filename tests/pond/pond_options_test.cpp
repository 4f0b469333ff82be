// pond.exe's command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "pond/pond_options.h"

namespace pond {
namespace {

TEST(PondCommandLine, ReadsEveryOption) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(
        ParseCommandLine({L"--seed", L"18446744073709551", L"--scene", L"bright", L"--pos", L"-8,40", L"--stats",
                          L"Z:\\tmp\\s.txt", L"--indicator", L"1,2,255", L"--bite", L"100,100", L"--land", L"0"},
                         c, error))
        << error;
    EXPECT_EQ(c.options.seed, 18446744073709551ull);
    EXPECT_EQ(c.options.scene, Scene::Bright);
    EXPECT_EQ(c.position, (Point{-8, 40}));
    EXPECT_EQ(c.statsPath, L"Z:\\tmp\\s.txt");
    EXPECT_EQ(c.options.indicator, (Color{1, 2, 255}));
    EXPECT_EQ(c.options.biteRange, (BiteRange{.minMs = 100, .maxMs = 100}));
    EXPECT_EQ(c.options.landMs, 0);

    // The one option without a value, wherever it stands.
    ASSERT_TRUE(ParseCommandLine({L"--night", L"--noise", L"music"}, c, error)) << error;
    EXPECT_TRUE(c.options.night);
    EXPECT_EQ(c.options.noise, Noise::Music);

    // The game's rule can be asked for by name, also after a range.
    ASSERT_TRUE(ParseCommandLine({L"--bite", L"game"}, c, error)) << error;
    EXPECT_FALSE(c.options.biteRange);
}

// Without options pond.exe plays the game: the dark scene, a landing 300 ms after the cast, a bite at
// one of the game's times and a fish that escapes once the game's catch window has passed.
TEST(PondCommandLine, WithoutOptionsThePondPlaysByTheGamesRules) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({}, c, error));
    EXPECT_FALSE(c.position);
    EXPECT_TRUE(c.statsPath.empty());

    Pond pond(c.options);
    BufferCanvas shown(kDefaultWidth, kDefaultHeight), dark(kDefaultWidth, kDefaultHeight);
    pond.Paint(shown);
    Pond(Options{.scene = Scene::Dark}).Paint(dark);
    EXPECT_EQ(shown.At(500, 400), dark.At(500, 400));
    EXPECT_EQ(shown.At(20, 20), dark.At(20, 20));

    pond.KeyDown(kCastKey, 1000);
    EXPECT_EQ(pond.landTime(), 1300);
    EXPECT_NE(std::find(std::begin(kGameBiteMs), std::end(kGameBiteMs), pond.biteTime() - 1000), std::end(kGameBiteMs))
        << pond.biteTime();
    EXPECT_EQ(pond.escapeTime(), pond.biteTime() + kGameCatchWindowMs);
}

TEST(PondCommandLine, RejectsBadOptionsWithAReason) {
    const struct {
        std::vector<std::wstring> args;
        const char* reason;
    } cases[] = {
        {{L"--speed", L"3"}, "unknown option '--speed'"},
        {{L"--seed"}, "--seed needs a value"},
        {{L"--seed", L"-1"}, "bad value '-1' for --seed"},
        {{L"--seed", L"12x"}, "bad value '12x' for --seed"},
        {{L"--scene", L"murky"}, "expected dark, bright, dusk, sunlit or pale"},
        {{L"--pos", L"10"}, "expected X,Y"},
        {{L"--pos", L"10,20,30"}, "expected X,Y"},
        {{L"--pos", L"10,"}, "expected X,Y"},
        {{L"--indicator", L"1,2,256"}, "each 0 to 255"},
        {{L"--indicator", L"1,,2"}, "each 0 to 255"},
        {{L"--bite", L"500,100"}, "MIN_MS no greater than MAX_MS"},
        {{L"--bite", L"-5,100"}, "MIN_MS no greater than MAX_MS"},
        {{L"--bite", L"Game"}, "expected game, or MIN_MS,MAX_MS"},
        {{L"--land", L"99999999999"}, "expected milliseconds"},
        {{L"--stats", L""}, "expected a file path"},
        {{L"--noise", L"rain"}, "expected none, other, music or voice"},
        {{L"--noise"}, "--noise needs a value"},
    };
    for (const auto& c : cases) {
        CommandLine out;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, out, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace pond
