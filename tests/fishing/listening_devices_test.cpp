// What a listening session does when the sound's way changes under it, against the practice pond
// on the simulated desktop: a new default output is followed and said; a source that gives
// nothing for ten seconds is said once, and the game's own sound is given up for the whole output.
#include <gtest/gtest.h>

#include <functional>

#include "fake_game.h"
#include "fishing/hearing.h"
#include "fishing/session.h"
#include "fishing/sound_lines.h"
#include "pond/pond_sim.h"
#include "pond/pond_sound.h"
#include "test_host.h"

namespace fishing_test {
namespace {

class ListeningHost : public TestHost {
  public:
    bool ListenForSplashChecked() override { return true; }
};

class ListeningDevicesTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        desktop.SetCaptureCost(40);
        desktop.SetSoundFormat(24000, 2);
    }

    // Casts `casts` times at `pond`; `atCast(n, pond)` runs as the n-th sweep begins, then a hand
    // rests the pointer on the new bobber.
    pond::Counters Fish(const pond::Options& options,
                        ListeningHost& host,
                        int casts,
                        const std::function<void(int, const pond::SimPond&)>& atCast = {}) {
        const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
        host.xText = std::to_wstring(pond::kIndicatorPosition.x);
        host.yText = std::to_wstring(pond::kIndicatorPosition.y);
        host.color = {options.indicator.r, options.indicator.g, options.indicator.b};
        int scans = 0;
        host.onLog = [&](const std::string& text) {
            if (!text.ends_with("Scanning for Fish\n"))
                return;
            ++scans;
            if (atCast)
                atCast(scans, pond);
            desktop.Advance(static_cast<std::uint32_t>(options.landMs));
            if (const auto hot = pond.HotAreaOnScreen())
                desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
        };
        host.stopAt = [&](int) { return scans >= casts; };
        desktop.SetPollingWarp(17000);
        fishing::RunSession(host);
        return pond.counters();
    }

    static pond::Options Pond(bool night) {
        pond::Options options;
        options.night = night;
        options.landMs = 300;
        options.biteRange = pond::BiteRange{.minMs = 2000, .maxMs = 9000};
        return options;
    }

    static int Lines(const TestHost& host, const std::string& text) {
        int n = 0;
        for (const auto& piece : host.log)
            n += piece.text.ends_with(text);
        return n;
    }
};

// Headphones become the default output at the third cast: the log says so once, and the night's
// bites are still heard, whatever the source.
TEST_F(ListeningDevicesTest, ANewDefaultOutputIsSaidAndListenedTo) {
    struct Case {
        platform::SoundSource source;
        const char* line;
    };
    for (const Case c :
         {Case{platform::SoundSource::DefaultOutput,
               "The default output is now Headphones: listening to what it plays.\n"},
          Case{platform::SoundSource::OutputMonitor,
               "The default output is now Headphones: listening to Monitor of Headphones.\n"},
          Case{
              platform::SoundSource::GameProcess,
              "The default output is now Headphones: still listening to the game's own sound, wherever it plays.\n"}}) {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        desktop.SetSoundSystem(c.source);
        ListeningHost host;
        const pond::Counters counters = Fish(Pond(true), host, 6, [&](int cast, const pond::SimPond&) {
            if (cast == 3)
                desktop.SetDefaultOutputName("Headphones");
        });
        EXPECT_EQ(Lines(host, c.line), 1) << host.LogText();
        EXPECT_EQ(counters.early, 0);
        EXPECT_EQ(counters.caught, counters.bites) << pond::FormatCounters(counters);
        EXPECT_EQ(Lines(host, "Clicked: the bite was heard.\n"), counters.caught);
    }
}

// The game's sound reaches the output from a process outside its tree: the game's own sound
// carries nothing, is given up after ten seconds for the whole output, and the night is heard.
TEST_F(ListeningDevicesTest, TheGamesOwnSoundGivingNothingIsGivenUpForTheWholeOutput) {
    desktop.SetProcessLoopbackDeaf(true);
    ListeningHost host;
    const pond::Counters counters = Fish(Pond(true), host, 7);
    EXPECT_EQ(Lines(host, "Listening for the splash: only the game's own sound.\n"), 1);
    EXPECT_EQ(Lines(host,
                    "Nothing heard from the game for 10 s: listening to everything the default output (Speakers) "
                    "plays instead. If the game is muted, turn the game's sound on, and its \"Sound in Background\" "
                    "option too, so that it plays while another window is in front.\n"),
              1)
        << host.LogText();
    EXPECT_EQ(counters.early, 0);
    EXPECT_GE(Lines(host, "Clicked: the bite was heard.\n"), 3) << pond::FormatCounters(counters);
}

// The game muted (its sound off in the background): said once in a long session, in plain words
// with what to do, and the bites are fished by sight meanwhile.
TEST_F(ListeningDevicesTest, AMutedGameIsSaidOnceAndFishedBySight) {
    desktop.SetSoundSystem(platform::SoundSource::DefaultOutput);
    ListeningHost host;
    const pond::Counters counters = Fish(Pond(false), host, 6, [&](int cast, const pond::SimPond& pond) {
        if (cast == 1)
            desktop.SetSoundMuted(pond.handle, true);
    });
    EXPECT_EQ(Lines(host,
                    "Nothing heard for 10 s on Speakers: turn the game's sound on, and its \"Sound in Background\" "
                    "option too, so that it plays while another window is in front, and let it play on the default "
                    "output. Until a sound comes, bites are watched for by sight.\n"),
              1)
        << host.LogText();
    EXPECT_EQ(counters.caught, counters.bites) << pond::FormatCounters(counters);
    EXPECT_EQ(Lines(host, "Clicked: the bite was seen.\n"), counters.caught);
}

}  // namespace
}  // namespace fishing_test

namespace fishing_test {
namespace {

// Sound the session took in too late is said with how much, this time and in all.
TEST(SoundChangeLine, DroppedSoundSaysHowMuchThisTimeAndInAll) {
    platform::SoundChange change;
    change.kind = platform::SoundChange::Kind::Dropped;
    change.droppedMs = 1250;
    change.totalDroppedMs = 3400;
    EXPECT_EQ(fishing::SoundChangeLine(change),
              "1.2 s of sound was dropped before it could be listened to (3.4 s in all since listening began): the "
              "computer is too busy; close what you can.\n");
}

// Plays a prepared sound as the clock goes, in blocks of 10 ms; the block at `gapAtMs` comes after
// a gap the system reported.
class GapListener : public platform::SoundListener {
  public:
    GapListener(std::vector<float> samples, int rate, std::int64_t gapAtMs, const std::int64_t& now)
        : samples_(std::move(samples)), rate_(rate), gapAtMs_(gapAtMs), now_(now) {}
    platform::SoundSource Source() const override { return platform::SoundSource::DefaultOutput; }
    std::string DeviceName() const override { return "Speakers"; }
    void Drain(const std::function<void(const platform::SoundBlock&)>& take) override {
        const std::int64_t until =
            std::min<std::int64_t>(now_ * rate_ / 1000, static_cast<std::int64_t>(samples_.size()));
        for (; next_ + rate_ / 100 <= until; next_ += rate_ / 100) {
            const std::int64_t atMs = next_ * 1000 / rate_;
            take({atMs, rate_, 1, rate_ / 100, samples_.data() + next_, atMs == gapAtMs_});
        }
    }
    std::optional<platform::SoundChange> TakeChange() override { return std::nullopt; }

  private:
    std::vector<float> samples_;
    int rate_;
    std::int64_t gapAtMs_;
    const std::int64_t& now_;
    std::int64_t next_ = 0;
};

// A gap the system reported restarts the onset detector: a splash is never measured against what
// played before the gap (sound may be missing there, or come from another device), so one that the
// gap cuts in its swell (it began at 6 s and is loudest 0.3 s later) is not heard as one.
TEST(HearingAGap, RestartsTheOnsetDetector) {
    constexpr int kRate = 16000;
    const std::vector<float> sound =
        pond::RenderSounds(kRate, 1, 12000, {{pond::SoundKind::Plop, 1300, -21}, {pond::SoundKind::Splash, 6000, -18}});
    for (const std::int64_t gapAtMs : {std::int64_t{-1}, std::int64_t{6200}}) {
        SCOPED_TRACE("gap at " + std::to_string(gapAtMs));
        std::int64_t now = 0;
        fishing::Hearing hearing(std::make_unique<GapListener>(sound, kRate, gapAtMs, now));
        now = 1000;
        hearing.Cast(now);
        std::optional<std::int64_t> bite;
        for (now = 1100; now < 12000 && !bite; now += 50)
            bite = hearing.Listen();
        EXPECT_EQ(bite.has_value(), gapAtMs < 0);
    }
}

}  // namespace
}  // namespace fishing_test
