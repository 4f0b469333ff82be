// Sessions that listen, against the practice pond on the simulated desktop: a night pond whose
// bites show no spray is fished by ear alone, whatever else plays; without listening it catches
// nothing.
#include <gtest/gtest.h>

#include "fake_game.h"
#include "fishing/hearing.h"
#include "fishing/session.h"
#include "pond/pond_sim.h"
#include "test_host.h"

namespace fishing_test {
namespace {

class ListeningHost : public TestHost {
  public:
    bool listen = true;
    bool ListenForSplashChecked() override { return listen; }
};

class HearingSessionTest : public SimGameTest {
  protected:
    void SetUp() override {
        SimGameTest::SetUp();
        desktop.RemoveWindow(hwnd);  // the pond plays the game here
        desktop.SetCaptureCost(40);
        desktop.SetSoundFormat(24000, 2);
    }

    // Casts `casts` times at a pond with these options; a hand rests the pointer on each new
    // bobber as the scanning line appears.
    pond::Counters Fish(const pond::Options& options, ListeningHost& host, int casts) {
        const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
        host.xText = std::to_wstring(pond::kIndicatorPosition.x);
        host.yText = std::to_wstring(pond::kIndicatorPosition.y);
        host.color = {options.indicator.r, options.indicator.g, options.indicator.b};
        int scans = 0;
        host.onLog = [&](const std::string& text) {
            if (text.ends_with("Scanning for Fish\n")) {
                ++scans;
                // The bobber lands after the sweep's first test at the latest.
                desktop.Advance(static_cast<std::uint32_t>(options.landMs));
                const auto hot = pond.HotAreaOnScreen();
                if (hot)
                    desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
            }
        };
        host.stopAt = [&](int) { return scans >= casts; };
        desktop.SetPollingWarp(17000);
        fishing::RunSession(host);
        return pond.counters();
    }

    static pond::Options NightPond(pond::Noise noise = pond::Noise::None) {
        pond::Options options;
        options.night = true;
        options.noise = noise;
        options.landMs = 300;
        options.biteRange = pond::BiteRange{.minMs = 2000, .maxMs = 9000};
        return options;
    }

    int Lines(const TestHost& host, const std::string& text) {
        int n = 0;
        for (const auto& piece : host.log)
            n += piece.text.ends_with(text);
        return n;
    }
};

TEST_F(HearingSessionTest, NightIsFishedByEar) {
    ListeningHost host;
    const pond::Counters counters = Fish(NightPond(), host, 8);
    EXPECT_EQ(counters.casts, 8);
    EXPECT_EQ(counters.caught, counters.bites) << pond::FormatCounters(counters);
    EXPECT_EQ(counters.early, 0);
    EXPECT_EQ(Lines(host, "Listening for the splash: only the game's own sound.\n"), 1);
    EXPECT_EQ(Lines(host, "Clicked: the bite was heard.\n"), counters.caught);
    EXPECT_NE(host.summary.find(" clicks (0 seen, " + std::to_string(counters.caught) + " heard, 0 both)"),
              std::string::npos)
        << host.summary;
    // The live view shows the meter moving, the level taken as ours once one was taken, and each
    // bite heard.
    int heardViews = 0;
    bool moved = false, oursShown = false;
    for (const fishing::SessionView& view : host.views) {
        // Only the cast before listening began, and the summary after the end, show no listening.
        EXPECT_TRUE(view.listening || view.step == fishing::SessionStep::Casting ||
                    view.step == fishing::SessionStep::Ended);
        heardViews += view.heard;
        moved = moved || view.level > 0.3;
        oursShown = oursShown || view.oursLevel > 0;
    }
    EXPECT_GT(heardViews, 0);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(oursShown);
}

// The game as players have it: turned down until its splash is at -45 dBFS of mean power, its
// landing silent, another player's splash 6 dB quieter a second before each of ours, and a call
// ducking the game by 14 dB mid-session. Nothing is clicked early, ours is taken from the first
// cast on (but for the cast the drop falls in: the fade may leave ours judged against the level
// before it), and the log and the live view say why the other splashes were not taken.
TEST_F(HearingSessionTest, TheQuietGameWithARivalFirstAndADropInVolume) {
    ListeningHost host;
    pond::Options options = NightPond();
    options.sound = {.volumeDb = -27, .drop = pond::VolumeDrop{.atMs = 40000, .db = 14}, .landingPlop = false};
    options.rival = pond::Rival{.gapMs = -1000, .belowDb = 6};
    const pond::Counters counters = Fish(options, host, 8);
    EXPECT_EQ(counters.early, 0) << pond::FormatCounters(counters) << host.LogText();
    EXPECT_GE(counters.caught, counters.bites - 1) << pond::FormatCounters(counters) << host.LogText();
    const std::string log = host.LogText();
    EXPECT_NE(log.find(" dB quieter than ours ("), std::string::npos) << log;
    EXPECT_NE(log.find("was not taken: a louder one came after it, which was ours.\n"), std::string::npos) << log;
    bool rejectedShown = false;
    for (const fishing::SessionView& view : host.views)
        rejectedShown = rejectedShown || (view.rejected && !view.heard);
    EXPECT_TRUE(rejectedShown);
}

TEST_F(HearingSessionTest, NightWithoutListeningCatchesNothing) {
    ListeningHost host;
    host.listen = false;
    const pond::Counters counters = Fish(NightPond(), host, 4);
    EXPECT_EQ(counters.caught, 0);
    EXPECT_EQ(counters.escaped, counters.bites);
    EXPECT_EQ(host.LogText().find("splash"), std::string::npos);
}

// Through each source the system may offer, with what else plays: another player's splashes,
// music, speech. Our bites are heard and nothing else is taken for one.
TEST_F(HearingSessionTest, NightWithOtherSoundsNeverClicksEarly) {
    struct Case {
        platform::SoundSource source;
        pond::Noise noise;
        const char* line;
    };
    for (const Case c : {Case{platform::SoundSource::GameProcess, pond::Noise::Other,
                              "Listening for the splash: only the game's own sound.\n"},
                         Case{platform::SoundSource::DefaultOutput, pond::Noise::Music,
                              "Listening for the splash: everything the default output (Speakers) plays; other "
                              "sounds there are told apart.\n"},
                         Case{platform::SoundSource::OutputMonitor, pond::Noise::Voice,
                              "Listening for the splash: Monitor of Speakers, everything the default output plays.\n"},
                         Case{platform::SoundSource::DefaultOutput, pond::Noise::Other,
                              "Listening for the splash: everything the default output (Speakers) plays; other "
                              "sounds there are told apart.\n"}}) {
        SCOPED_TRACE(pond::NoiseName(c.noise));
        TearDown();  // each case on a fresh desktop and folder
        SetUp();
        desktop.SetSoundSystem(c.source);
        ListeningHost host;
        const pond::Counters counters = Fish(NightPond(c.noise), host, 6);
        EXPECT_EQ(counters.early, 0) << pond::FormatCounters(counters);
        EXPECT_EQ(counters.caught, counters.bites) << pond::FormatCounters(counters);
        EXPECT_EQ(Lines(host, c.line), 1) << host.LogText();
    }
}

TEST_F(HearingSessionTest, WithNothingToListenToFishesBySight) {
    desktop.SetSoundSystem(platform::SoundSource::None);
    ListeningHost host;
    pond::Options options = NightPond();
    options.night = false;
    const pond::Counters counters = Fish(options, host, 3);
    EXPECT_EQ(counters.caught, counters.bites);
    EXPECT_EQ(Lines(host,
                    "Cannot listen for the splash: the system offers no way to listen to what it plays. "
                    "Fishing by sight alone.\n"),
              1);
    EXPECT_EQ(Lines(host, "Clicked: the bite was seen.\n"), counters.caught);
}

// In daylight the pixels see the bite and the ear hears it too; and a device that goes away is
// said once, fished through by sight, and listened to again when it is back.
TEST_F(HearingSessionTest, DaylightBitesAreSeenAndHeardAndADeviceMayComeAndGo) {
    ListeningHost host;
    pond::Options options = NightPond();
    options.night = false;
    int casts = 0;
    const pond::SimPond pond = pond::AddSimPond(options, {100, 50, 1124, 818});
    host.xText = std::to_wstring(pond::kIndicatorPosition.x);
    host.yText = std::to_wstring(pond::kIndicatorPosition.y);
    host.color = {options.indicator.r, options.indicator.g, options.indicator.b};
    host.onLog = [&](const std::string& text) {
        if (text.ends_with("Scanning for Fish\n")) {
            // Headphones unplugged at the third cast, plugged in again at the fifth.
            ++casts;
            if (casts == 3 || casts == 5)
                desktop.SetSoundDeviceGone(casts == 3);
            desktop.Advance(static_cast<std::uint32_t>(options.landMs));
            if (const auto hot = pond.HotAreaOnScreen())
                desktop.UserMovePointer({(hot->left + hot->right) / 2, (hot->top + hot->bottom) / 2});
        }
    };
    host.stopAt = [&](int) { return casts >= 7; };
    desktop.SetPollingWarp(17000);
    fishing::RunSession(host);
    const pond::Counters counters = pond.counters();
    EXPECT_EQ(counters.caught, counters.bites) << pond::FormatCounters(counters);
    EXPECT_EQ(counters.early, 0);
    EXPECT_EQ(Lines(host, "The sound device went away: fishing by sight until it comes back.\n"), 1) << host.LogText();
    EXPECT_EQ(Lines(host, "The sound device is back: listening for the splash again.\n"), 1);
    EXPECT_GE(Lines(host, "Clicked: the bite was seen and heard.\n"), 3) << host.LogText();
    EXPECT_GE(Lines(host, "Clicked: the bite was seen.\n"), 1);
}

}  // namespace
}  // namespace fishing_test
