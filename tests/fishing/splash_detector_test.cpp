// The splash detector and the judge of whose splash it is, on synthesized sound: our splash at the
// game's levels, the landing plop, clicks, music, speech, another player's quieter splash.
#include <gtest/gtest.h>

#include <deque>

#include "fishing/hearing.h"
#include "fishing/splash_detector.h"
#include "pond/pond_sound.h"

namespace fishing_test {
namespace {

using fishing::HeardSound;
using pond::Noise;
using pond::PlacedSound;
using pond::SoundKind;

std::vector<HeardSound> Hear(const std::vector<float>& samples, int rate, int channels, int blockFrames) {
    fishing::SplashDetector detector;
    std::vector<HeardSound> heard;
    const int frames = static_cast<int>(samples.size()) / channels;
    for (int i = 0; i < frames; i += blockFrames) {
        detector.Feed(samples.data() + static_cast<std::size_t>(i) * channels, std::min(blockFrames, frames - i),
                      channels, rate, static_cast<std::int64_t>(i) * 1000 / rate, heard);
    }
    return heard;
}

std::vector<HeardSound> Splashes(const std::vector<HeardSound>& heard) {
    std::vector<HeardSound> out;
    for (const HeardSound& h : heard) {
        if (h.kind == HeardSound::Kind::Splash)
            out.push_back(h);
    }
    return out;
}

struct SoundCase {
    const char* name;
    std::vector<PlacedSound> sounds;
    Noise noise;
    std::vector<std::int64_t> splashesAt;  // where splashes must be heard, and nowhere else
};

class SplashDetectorTest : public ::testing::TestWithParam<SoundCase> {};

// Every case at the rates and channel counts devices use, in blocks of device packets' sizes.
TEST_P(SplashDetectorTest, HearsSplashesAndNothingElse) {
    const SoundCase& c = GetParam();
    struct Format {
        int rate, channels, block;
    };
    for (const Format f : {Format{48000, 2, 480}, Format{44100, 1, 1024}, Format{16000, 2, 37}}) {
        SCOPED_TRACE(std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " channels");
        const auto samples = pond::RenderSounds(f.rate, f.channels, 20000, c.sounds, pond::kLappingDb, c.noise);
        const auto splashes = Splashes(Hear(samples, f.rate, f.channels, f.block));
        ASSERT_EQ(splashes.size(), c.splashesAt.size());
        for (std::size_t i = 0; i < splashes.size(); ++i) {
            // A splash swells: under music or a word its first moments may be lost, and it is
            // heard from where it stands out (its level is measured up to its loudest all the same).
            EXPECT_NEAR(static_cast<double>(splashes[i].onsetMs), static_cast<double>(c.splashesAt[i]) + 100, 150);
            for (const PlacedSound& placed : c.sounds) {
                if (placed.atMs == c.splashesAt[i]) {
                    EXPECT_NEAR(splashes[i].meanPowerDb, placed.levelDb, 1.5);
                }
            }
        }
    }
}

// Music as loud as the splash, and drums 15 dB over a quiet one, hide it below 2 kHz: it is heard
// on its power above, which tells its level less closely (what played before is taken off it).
TEST(SplashDetector, HearsASplashThatMusicOrDrumsHideBelow) {
    struct Case {
        const char* name;
        Noise noise;
        double splashDb;
    };
    for (const Case c : {Case{"music", Noise::Music, -34}, Case{"drums", Noise::Drums, -45}}) {
        for (const auto& [rate, channels] : {std::pair{48000, 2}, std::pair{44100, 1}}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate) + " Hz");
            const std::vector<PlacedSound> placed = {{SoundKind::Splash, 5200, c.splashDb},
                                                     {SoundKind::Splash, 13300, c.splashDb}};
            const auto samples = pond::RenderSounds(rate, channels, 20000, placed, pond::kLappingDb, c.noise);
            const auto splashes = Splashes(Hear(samples, rate, channels, 480));
            ASSERT_EQ(splashes.size(), placed.size());
            for (std::size_t i = 0; i < splashes.size(); ++i) {
                EXPECT_NEAR(static_cast<double>(splashes[i].onsetMs), static_cast<double>(placed[i].atMs) + 100, 150);
                EXPECT_NEAR(splashes[i].meanPowerDb, c.splashDb, 4.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sounds,
    SplashDetectorTest,
    ::testing::Values(
        // The game's range of volumes, quietest to loudest, and a splash right at the start.
        SoundCase{"levels",
                  {{SoundKind::Splash, 2000, -27}, {SoundKind::Splash, 8000, -18}, {SoundKind::Splash, 14000, -11}},
                  Noise::None,
                  {2000, 8000, 14000}},
        SoundCase{"plops and clicks",
                  {{SoundKind::Plop, 1500, -15},
                   {SoundKind::Click, 4000, -10},
                   {SoundKind::Click, 4060, -10},
                   {SoundKind::Click, 4120, -10},
                   {SoundKind::Click, 9000, -25},
                   {SoundKind::Plop, 12000, -24}},
                  Noise::None,
                  {}},
        SoundCase{"music", {}, Noise::Music, {}},
        SoundCase{"speech", {}, Noise::Voice, {}},
        SoundCase{"splashes over music",
                  {{SoundKind::Splash, 5000, -18}, {SoundKind::Splash, 13000, -22}},
                  Noise::Music,
                  {5000, 13000}},
        SoundCase{"splashes over speech",
                  {{SoundKind::Splash, 5000, -18}, {SoundKind::Splash, 13000, -20}},
                  Noise::Voice,
                  {5000, 13000}},
        // A click and a plop just before the splash hide nothing.
        SoundCase{"splash after a plop and a click",
                  {{SoundKind::Plop, 3000, -21}, {SoundKind::Click, 3500, -12}, {SoundKind::Splash, 3600, -18}},
                  Noise::None,
                  {3600}}),
    [](const auto& param) {
        std::string name = param.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(SplashDetector, TellsThePlopAndItsLoudness) {
    const auto samples = pond::RenderSounds(48000, 2, 3000, {{SoundKind::Plop, 1000, -21}});
    const auto heard = Hear(samples, 48000, 2, 480);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, HeardSound::Kind::Plop);
    EXPECT_NEAR(static_cast<double>(heard[0].onsetMs), 1000, 20);
    EXPECT_NEAR(heard[0].meanPowerDb, -21, 2);
}

// Another player's splash is the same sound: the detector hears it, quieter; the judge below
// tells whose it is.
TEST(SplashDetector, HearsAnotherPlayersSplashAsQuieter) {
    const auto samples = pond::RenderSounds(48000, 2, 20000, {}, pond::kLappingDb, Noise::Other);
    const auto splashes = Splashes(Hear(samples, 48000, 2, 480));
    ASSERT_GE(splashes.size(), 3u);
    for (const HeardSound& h : splashes)
        EXPECT_NEAR(h.meanPowerDb, pond::kSplashDb - pond::kOtherSplashBelowDb, 1.5);
}

// Every channel counts by its power: a splash in opposite phase in the two channels of a stereo
// stream, in one of them, or in the centre of a 5.1 stream under noise in all six, is heard as
// loud as it is (the power of all channels, scaled so that one sound the same in both channels of a
// stereo stream reads as one of them).
TEST(SplashDetector, HearsEveryChannelByItsPower) {
    constexpr int kRate = 48000;
    const auto splash = pond::RenderSounds(kRate, 1, 4000, {{SoundKind::Splash, 2000, -18}}, pond::kLappingDb);
    const std::size_t frames = splash.size();
    const auto spread = [&](int channels, auto sample) {
        std::vector<float> out(frames * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = sample(i, c);
        return out;
    };
    struct Case {
        const char* name;
        int channels;
        std::vector<float> samples;
        double levelDb;
    };
    std::vector<std::vector<float>> noise;
    for (std::uint64_t seed = 10; seed < 16; ++seed)
        noise.push_back(pond::RenderSounds(kRate, 1, 4000, {}, -40.0, Noise::None, seed));
    const std::vector<Case> cases = {
        {"anti-phase", 2, spread(2, [&](std::size_t i, int c) { return c == 0 ? splash[i] : -splash[i]; }), -18},
        {"one channel", 2, spread(2, [&](std::size_t i, int c) { return c == 0 ? splash[i] : 0.0f; }), -21},
        {"5.1, centre only, noise in all", 6,
         spread(6, [&](std::size_t i, int c) { return noise[static_cast<std::size_t>(c)][i] + (c == 2 ? splash[i] : 0.0f); }),
         -21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto splashes = Splashes(Hear(c.samples, kRate, c.channels, 480));
        ASSERT_EQ(splashes.size(), 1u);
        EXPECT_NEAR(splashes[0].meanPowerDb, c.levelDb, 1.5);
    }
}

// --- the judge

// A listener that plays a prepared sound as the clock goes.
class ScriptedListener : public platform::SoundListener {
  public:
    ScriptedListener(std::vector<float> samples, int rate) : samples_(std::move(samples)), rate_(rate) {}
    ScriptedListener(const ScriptedListener&) = delete;
    platform::SoundSource Source() const override { return platform::SoundSource::DefaultOutput; }
    std::string DeviceName() const override { return "Speakers"; }
    void Drain(const std::function<void(const platform::SoundBlock&)>& take) override {
        const std::int64_t until =
            std::min<std::int64_t>(*now * rate_ / 1000, static_cast<std::int64_t>(samples_.size()));
        while (next_ + rate_ / 100 <= until) {
            take({next_ * 1000 / rate_, rate_, 1, rate_ / 100, samples_.data() + next_});
            next_ += rate_ / 100;
        }
    }
    std::optional<platform::SoundChange> TakeChange() override { return std::nullopt; }
    std::int64_t* now = nullptr;

  private:
    std::vector<float> samples_;
    int rate_;
    std::int64_t next_ = 0;
};

struct Cast {
    std::int64_t atMs;
    std::int64_t watchFromMs;                 // the watch's first look
    std::optional<std::int64_t> biteHeardAt;  // none: nothing may be taken until the next cast
};

// Plays `sounds`, casts at the times given and looks as a watch does (every 50 ms from its
// first look); each cast must hear its bite at its time, or nothing.
void ExpectBites(const std::vector<PlacedSound>& sounds,
                 Noise noise,
                 const std::vector<Cast>& casts,
                 std::int64_t seenAt = -1,
                 const pond::GameSound& game = {},
                 int rate = 16000) {
    const int kRate = rate;
    const std::int64_t lastMs = std::min<std::int64_t>(40000, casts.back().atMs + 12000);
    std::int64_t now = 0;
    auto listener =
        std::make_unique<ScriptedListener>(pond::RenderSounds(kRate, 1, lastMs, sounds, pond::kLappingDb, noise, 1, game), kRate);
    listener->now = &now;
    fishing::Hearing hearing(std::move(listener));
    for (std::size_t i = 0; i < casts.size(); ++i) {
        SCOPED_TRACE("cast at " + std::to_string(casts[i].atMs));
        now = casts[i].atMs;
        hearing.Cast(now);
        const std::int64_t end = i + 1 < casts.size() ? casts[i + 1].atMs : lastMs;
        std::optional<std::int64_t> bite;
        for (now = casts[i].watchFromMs; now < end && !bite; now += 50)
            bite = hearing.Listen();
        ASSERT_EQ(bite.has_value(), casts[i].biteHeardAt.has_value());
        if (bite) {
            EXPECT_NEAR(static_cast<double>(*bite), static_cast<double>(*casts[i].biteHeardAt), 50);
        }
        if (seenAt >= 0 && i == 0) {
            EXPECT_TRUE(hearing.ConfirmSeen(seenAt));
        }
    }
}

// Cast after cast beside a voice as loud as the splash, or drums 15 dB over it: the splash is heard
// on its high band, its sound compared there only, and the voice's pauses (what plays on and on
// falling) do not lower the level taken as ours until a quiet hiss of the voice passes for it.
TEST(Hearing, TakesOurSplashCastAfterCastBesideAVoiceOrDrums) {
    struct Case {
        const char* name;
        Noise noise;
        double splashDb;
    };
    constexpr int kRate = 48000, kCasts = 12;
    constexpr std::int64_t kCastEveryMs = 9000;
    for (const Case c : {Case{"speech", Noise::Voice, -32}, Case{"drums", Noise::Drums, -45}}) {
        SCOPED_TRACE(c.name);
        std::vector<PlacedSound> sounds;
        std::vector<std::int64_t> castAt, splashAt;
        for (int i = 0; i < kCasts; ++i) {
            castAt.push_back(3000 + i * kCastEveryMs);
            splashAt.push_back(castAt.back() + 2000 + (i * 1370) % 4000);
            sounds.push_back({SoundKind::Splash, splashAt.back(), c.splashDb});
        }
        std::int64_t now = 0;
        auto listener = std::make_unique<ScriptedListener>(
            pond::RenderSounds(kRate, 1, castAt.back() + kCastEveryMs, sounds, pond::kLappingDb, c.noise), kRate);
        listener->now = &now;
        fishing::Hearing hearing(std::move(listener));
        int taken = 0;
        for (int i = 0; i < kCasts; ++i) {
            now = castAt[static_cast<std::size_t>(i)];
            hearing.Cast(now);
            std::optional<std::int64_t> bite;
            for (; now < castAt[static_cast<std::size_t>(i)] + kCastEveryMs - 100 && !bite; now += 50)
                bite = hearing.Listen();
            if (!bite)
                continue;
            // (heard from where it stands out of the voice: a little late, never before it began)
            EXPECT_GE(*bite, splashAt[static_cast<std::size_t>(i)] - 150) << "cast " << i;
            ++taken;
        }
        EXPECT_GE(taken, kCasts - 2);
    }
}

TEST(Hearing, TakesOurSplashAfterOurPlop) {
    // Cast, plop at landing, bite: heard even though the watch began late (during the sweep).
    ExpectBites({{SoundKind::Plop, 1300, -21}, {SoundKind::Splash, 4000, -18}}, Noise::None, {{1000, 6000, 4000}});
}

TEST(Hearing, NeverTakesThePlopNorWhatCameBeforeTheCast) {
    ExpectBites({{SoundKind::Splash, 500, -18}, {SoundKind::Plop, 1300, -21}}, Noise::None,
                {{1000, 1100, std::nullopt}});
}

TEST(Hearing, LeavesAnotherPlayersSplashAlone) {
    // Our plop says how loud our splash is; the other player's splashes, 10 dB quieter, come before
    // and after our bite, at every cast.
    const double other = pond::kSplashDb - pond::kOtherSplashBelowDb;
    ExpectBites({{SoundKind::Plop, 1300, -21},
                 {SoundKind::Splash, 2500, other},
                 {SoundKind::Splash, 6000, -18},
                 {SoundKind::Plop, 11300, -21},
                 {SoundKind::Splash, 13000, other},
                 {SoundKind::Splash, 19000, other},
                 {SoundKind::Splash, 21000, -18}},
                Noise::None, {{1000, 1100, 6000}, {11000, 11100, 21000}});
}

TEST(Hearing, LearnsOurSplashFromOnesThePixelsSaw) {
    // The first bite is seen and heard; later a quieter splash with no plop to compare is still
    // another player's, and our next one is taken.
    ExpectBites({{SoundKind::Splash, 3000, -14}, {SoundKind::Splash, 13000, -24}, {SoundKind::Splash, 16000, -14}},
                Noise::None, {{1000, 1100, 3000}, {11000, 11100, 16000}}, 3050);
}

// With nothing to compare with, a splash in the watch is ours at any volume (the game turned 27 or
// 37 dB down: its splash at -45 or -55 dBFS), held a moment for a louder one after it; one 6 dB quieter before
// ours is never taken, and of two as loud as each other none is.
TEST(Hearing, WithoutAnythingToCompareTakesTheLoudestSplashAtAnyVolume) {
    const pond::GameSound quiet{.volumeDb = -27};
    {
        SCOPED_TRACE("alone");
        ExpectBites({{SoundKind::Splash, 4000, -18}}, Noise::None, {{1000, 1100, 4000}}, -1, quiet);
    }
    {
        SCOPED_TRACE("alone, at -55 dBFS");
        ExpectBites({{SoundKind::Splash, 4000, -18}}, Noise::None, {{1000, 1100, 4000}}, -1, {.volumeDb = -37});
    }
    {
        SCOPED_TRACE("a farther one 1 s before");
        ExpectBites({{SoundKind::Splash, 4000, -24}, {SoundKind::Splash, 5000, -18}}, Noise::None,
                    {{1000, 1100, 5000}}, -1, quiet);
    }
    {
        SCOPED_TRACE("a farther one 0.5 s before, at the pond's own volume");
        ExpectBites({{SoundKind::Splash, 4000, -24}, {SoundKind::Splash, 4500, -18}}, Noise::None, {{1000, 1100, 4500}});
    }
    {
        SCOPED_TRACE("two as loud");
        ExpectBites({{SoundKind::Splash, 4000, -18}, {SoundKind::Splash, 5000, -18}}, Noise::None,
                    {{1000, 1100, std::nullopt}});
    }
}

// The level taken as ours follows the game's volume: after a thunder-loud splash ours is still
// taken, and the whole game 14 dB down (a call ducking it, over a second) is followed at once.
TEST(Hearing, FollowsTheVolumeDownAndIsNotDeafenedByAnOutlier) {
    const pond::GameSound ducked{.drop = pond::VolumeDrop{.atMs = 17000, .db = 14}};
    ExpectBites({{SoundKind::Splash, 4000, -18},
                 {SoundKind::Splash, 13000, -12},
                 {SoundKind::Splash, 24000, -18},
                 {SoundKind::Splash, 33000, -18}},
                Noise::None, {{1000, 1100, 4000}, {10000, 10100, 13000}, {20000, 20100, 24000}, {30000, 30100, 33000}},
                -1, ducked);
}

// What plays on and on falling while our splash stays as loud (rain that stops, a voice that
// pauses) is no turning down of the game: after a splash as loud as before is taken there, one 8 dB
// quieter is another player's still, and ours after it is taken.
TEST(Hearing, AFallOfWhatPlaysOnThatOurSplashContradictsIsNotFollowed) {
    constexpr int kRate = 16000;
    const pond::GameSound rain{.ambience = pond::Ambience::Rain};
    auto samples = pond::RenderSounds(kRate, 1, 12000, {{SoundKind::Splash, 4000, -18}}, pond::kLappingDb,
                                      Noise::None, 1, rain);
    const auto after = pond::RenderSounds(
        kRate, 1, 20000,
        {{SoundKind::Splash, 4000, -18}, {SoundKind::Splash, 14000, -26}, {SoundKind::Splash, 16000, -18}},
        pond::kLappingDb, Noise::None, 2);
    samples.insert(samples.end(), after.begin(), after.end());
    std::int64_t now = 0;
    auto listener = std::make_unique<ScriptedListener>(std::move(samples), kRate);
    listener->now = &now;
    fishing::Hearing hearing(std::move(listener));
    for (const auto& [castAt, biteAt] : {std::pair<std::int64_t, std::int64_t>{1000, 4000}, {13000, 16000}, {24000, 28000}}) {
        SCOPED_TRACE("cast at " + std::to_string(castAt));
        now = castAt;
        hearing.Cast(now);
        std::optional<std::int64_t> bite;
        for (; now < castAt + 9000 && !bite; now += 50)
            bite = hearing.Listen();
        ASSERT_TRUE(bite.has_value());
        EXPECT_NEAR(static_cast<double>(*bite), static_cast<double>(biteAt), 50);
    }
}

// With nothing playing on to show that the game was turned down (a game without ambience, through
// its own loopback), two casts that heard only splashes too quiet, as loud as each other, make
// that level ours: the third cast after the drop takes its bite.
TEST(Hearing, FollowsTheVolumeDownInSilenceWithinTwoCasts) {
    constexpr int kRate = 16000;
    std::vector<PlacedSound> sounds = {{SoundKind::Splash, 4000, -18}};
    for (int cast = 1; cast <= 3; ++cast)
        sounds.push_back({SoundKind::Splash, cast * 10000 + 4000, -32});
    std::int64_t now = 0;
    auto listener = std::make_unique<ScriptedListener>(
        pond::RenderSounds(kRate, 1, 40000, sounds, std::nullopt, Noise::None), kRate);
    listener->now = &now;
    fishing::Hearing hearing(std::move(listener));
    std::vector<bool> taken;
    for (int cast = 0; cast <= 3; ++cast) {
        now = cast * 10000 + 1000;
        hearing.Cast(now);
        bool bite = false;
        for (now += 100; now < cast * 10000 + 10000 && !bite; now += 50)
            bite = hearing.Listen().has_value();
        taken.push_back(bite);
    }
    EXPECT_EQ(taken, (std::vector<bool>{true, false, false, true}));
    std::string lines;
    while (const auto line = hearing.TakeChangeLine())
        lines += *line;
    EXPECT_NE(lines.find("The last 2 casts heard only quieter splashes than before: the game's sound was turned down? "
                         "Splashes of -32 dBFS mean power are taken as ours from now on.\n"),
              std::string::npos)
        << lines;
}

// What is heard is judged alike at the rates devices use: drums beside the splash (short thuds,
// never taken for our plop), and our plop followed by a farther splash and then ours.
TEST(Hearing, TheSameVerdictAtEveryRate) {
    for (const int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        ExpectBites({{SoundKind::Splash, 6000, -18}}, Noise::Drums, {{1000, 1100, 6000}}, -1, {}, rate);
        ExpectBites({{SoundKind::Plop, 1300, -21}, {SoundKind::Splash, 3000, -28}, {SoundKind::Splash, 5000, -18}},
                    Noise::Drums, {{1000, 1100, 5000}}, -1, {}, rate);
    }
}

}  // namespace
}  // namespace fishing_test
