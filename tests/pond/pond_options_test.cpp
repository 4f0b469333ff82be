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

    // The options without a value, wherever they stand.
    ASSERT_TRUE(ParseCommandLine({L"--night", L"--noise", L"music", L"--first-row"}, c, error)) << error;
    EXPECT_TRUE(c.options.night);
    EXPECT_TRUE(c.options.firstRowLanding);
    EXPECT_EQ(c.options.noise, Noise::Music);
    // How the game sounds.
    CommandLine s;
    ASSERT_TRUE(ParseCommandLine({L"--volume", L"-27", L"--ambience", L"storm", L"--noise", L"drums", L"--noise-db",
                                  L"-30", L"--rival", L"-1000,6", L"--drop", L"60000,14", L"--silent-landing"},
                                 s, error))
        << error;
    EXPECT_EQ(s.options.sound, (GameSound{-27, Ambience::Storm, VolumeDrop{60000, 14, 1000}, -30.0, false}));
    EXPECT_EQ(s.options.noise, Noise::Drums);
    EXPECT_EQ(s.options.rival, (Rival{-1000, 6}));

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
        {{L"--noise", L"rain"}, "expected none, other, music, voice or drums"},
        {{L"--ambience", L"fog"}, "expected lapping, waves, rain or storm"},
        {{L"--volume", L"-91"}, "expected whole decibels from -90 to 20"},
        {{L"--rival", L"1000"}, "expected GAP_MS,BELOW_DB: the gap from -10000 to 10000 ms, the decibels from 0 to 60"},
        {{L"--drop", L"5000,14,1,2"}, "expected AT_MS,DB or AT_MS,DB,FADE_MS: DB up to 90, FADE_MS up to 60000"},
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
