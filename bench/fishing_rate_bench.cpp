// Fish per hour on the simulated pond with the game's bite timing, for three bots side by side:
//   - the perfect bot: knows where the bobber is and sees the splash the moment it shows, so it
//     pays only the cycle's fixed pauses (cast key, 950 ms before the click, the click's own delay,
//     700 ms after the cycle, and the jumps);
//   - the cycle's own bound: our session with captures that cost nothing, so that only the
//     sweep's fixed pauses (the teleports' sleeps, the glides' steps) and the cycle's stand
//     between it and the perfect bot;
//   - our session with each capture charged what it costs: 5 ms (a Windows desktop) and the cost
//     measured under Wine (a pointer-on-bobber test, and a bite-watch pass, which also writes and
//     reads back the masked frame);
//   - our session with every look charged only Wine's screen copy: what the looks would give if
//     the frame files and the image work after the copy cost nothing.
// Figures are in simulated time and printed, not checked.
//
// The bite watch captures back to back for as long as it waits, some thousands of times per cast
// at 5 ms; the simulated desktop lets it skip ahead while nothing it could see changes (exactly as
// if it had made every capture, see sim::Desktop::SetPollingWarp), and reuses frames that have
// not changed, so that the whole run takes a couple of minutes of real time.
//
//   fishing_rate_bench [casts=1000] [wine-test-ms[,wine-pass-ms[,wine-copy-ms]]]
// The Wine costs may also come from QUORVEL_WINE_CAPTURE_MS (same form); by default 34,39,30, the
// figures fishing_costs_win measured under Wine on a bare Xvfb (it prints them for its machine).
//
//   fishing_rate_bench --scenes OUT_CSV [casts=300] [test-ms[,pass-ms]=5]
// The bite rules side by side on every scene of the pond, in both splash modes (table of
// docs/performance.md, scripts/scenes.sh).
//
//   fishing_rate_bench --senses OUT_CSV [casts=300] [test-ms[,pass-ms]=5]
// Sight, sound and both side by side, with each noise, on the scenes dark, dusk, sunlit, pale and
// night, after what listening costs per second of sound (scripts/scenes.sh).
//
//   fishing_rate_bench --hearing OUT_CSV [casts=300] [test-ms[,pass-ms]=5]
// By ear alone at night, the game as players hear it: turned down, beside another player, a drop
// in volume, drums, music, speech, a storm (table of docs/performance.md, scripts/scenes.sh); after
// the detector's speed.
//
//   fishing_rate_bench --csv OUT_DIR [casts=300] [wine-test-ms[,wine-pass-ms]]
// The figures for the plots of docs/performance.md (scripts/performance.sh): our session at every
// capture cost from 0 to 60 ms in steps of 5 and at the Wine cost, beside the perfect bot, as
// OUT_DIR/fish_per_hour.csv; and for the sessions at 5 ms and at the Wine cost, each catch's time
// from the splash appearing to the click, as OUT_DIR/splash_to_click.csv.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bmp/bmp.h"
#include "default_session_host.h"
#include "fishing/contract.h"
#include "fishing/heap_tuning.h"  // tests/fishing: frames stay in the heap
#include "fishing/session.h"
#include "fishing/splash_detector.h"
#include "input/input.h"
#include "pond/pond_sim.h"

namespace {

struct CaptureCost {
    std::uint32_t testMs = 0;
    std::uint32_t passMs = 0;
    std::uint32_t copyMs = 0;  // the screen copy alone, where it is known
};

struct Outcome {
    pond::Counters counters;
    // At the third cast after the game's volume dropped (a session whose pond drops it).
    pond::Counters atThirdCastAfterDrop;
    bool dropped = false;
    double hours = 0;
    double realSeconds = 0;
    double FishPerHour() const { return counters.caught / hours; }
};

constexpr CaptureCost kDefaultWineCost{34, 39, 30};  // fishing_costs_win under Wine: median test, pass, copy
constexpr pond::Rect kPondPlace{100, 50, 1124, 818};

// One of our sessions: what its captures cost, where it fishes and how it tells a bite.
struct SessionSetup {
    CaptureCost cost;
    pond::Scene scene = pond::Scene::Dark;
    fishing::SplashMode mode = fishing::SplashMode::Dark;
    fishing::SplashRule rule = fishing::SplashRule::NewPixels;
    // What else the pond shows and plays, and whether the session listens.
    bool night = false;
    pond::Noise noise = pond::Noise::None;
    bool listen = false;
    // How the game sounds and who else fishes there; the sound's format.
    pond::GameSound sound{};
    std::optional<pond::Rival> rival{};
    int soundRate = 16000, soundChannels = 1;
};

pond::SimPond FreshPond(CaptureCost cost, pond::Scene scene = pond::Scene::Dark, bool night = false,
                        pond::Noise noise = pond::Noise::None, const pond::GameSound& sound = {},
                        std::optional<pond::Rival> rival = std::nullopt, int soundRate = 16000,
                        int soundChannels = 1) {
    auto& desktop = sim::Desktop::Get();
    desktop.Reset(1920, 1080);
    desktop.SetCaptureCost(cost.testMs);
    desktop.SetBackToBackCaptureCost(cost.passMs);
    // The bite watch gives up after the host's wait time.
    desktop.SetPollingWarp(static_cast<std::uint32_t>(fishing::kDefaultWaitSeconds) * 1000);
    // Sound as a capture endpoint of modest quality delivers it: enough for the splash's band.
    desktop.SetSoundFormat(soundRate, soundChannels);
    desktop.SetSoundSystem(platform::SoundSource::DefaultOutput);
    return pond::AddSimPond(
        pond::Options{.scene = scene, .night = night, .noise = noise, .sound = sound, .rival = rival}, kPondPlace);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where each session's catch delays go, one file per session (none: nowhere).
std::optional<std::filesystem::path> g_delaysFolder;

Outcome OurSessionHere(int casts, const SessionSetup& setup, std::size_t index) {
    const auto realStart = std::chrono::steady_clock::now();
    const pond::SimPond pond = FreshPond(setup.cost, setup.scene, setup.night, setup.noise, setup.sound, setup.rival,
                                         setup.soundRate, setup.soundChannels);
    fishing_bench::DefaultSessionHost host(casts, setup.mode, setup.rule, setup.listen);
    Outcome outcome;
    int castsAfterDrop = 0;
    if (setup.sound.drop) {
        host.onScan = [&](int) {
            // The counters as this cast begins: what the earlier casts did.
            if (platform::Clock() >= setup.sound.drop->atMs + setup.sound.drop->fadeMs && ++castsAfterDrop == 3) {
                outcome.atThirdCastAfterDrop = pond.counters();
                outcome.dropped = true;
            }
        };
    }
    const std::int64_t start = platform::Clock();
    fishing::RunSession(host);
    if (g_delaysFolder) {
        std::FILE* out = std::fopen((*g_delaysFolder / ("delays-" + std::to_string(index))).c_str(), "w");
        for (const int delay : pond.content->catchDelaysMs())
            std::fprintf(out, "%d\n", delay);
        std::fclose(out);
    }
    outcome.counters = pond.counters();
    outcome.hours = static_cast<double>(platform::Clock() - start) / 3600000.0;
    outcome.realSeconds = SecondsSince(realStart);
    return outcome;
}

// Our sessions, each in a process of its own so that they share the machine's cores: the simulated
// desktop is one per process, and each session works in a folder of its own. Every process starts
// from the same generator state. The outcomes come back through pipes, in the order asked.
std::vector<Outcome> OurSessions(int casts, const std::vector<SessionSetup>& setups) {
    std::vector<std::pair<pid_t, int>> children;
    for (std::size_t k = 0; k < setups.size(); ++k) {
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            const auto own = std::filesystem::current_path() / ("session-" + std::to_string(k));
            std::filesystem::create_directories(own);
            std::filesystem::current_path(own);
            const Outcome outcome = OurSessionHere(casts, setups[k], k);
            const ssize_t sent = write(channel[1], &outcome, sizeof outcome);
            _exit(sent == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
        }
        if (child < 0) {
            std::perror("fork");
            std::exit(1);
        }
        close(channel[1]);
        children.emplace_back(child, channel[0]);
    }
    std::vector<Outcome> outcomes;
    for (const auto& [child, channel] : children) {
        Outcome outcome;
        const ssize_t got = read(channel, &outcome, sizeof outcome);
        close(channel);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != static_cast<ssize_t>(sizeof outcome) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a session's process failed\n");
            std::exit(1);
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// The same cycle loop, jumps included, with the search and the watch replaced by knowledge.
Outcome PerfectBot(int casts) {
    const auto realStart = std::chrono::steady_clock::now();
    const pond::SimPond pond = FreshPond({});  // it never captures
    const platform::WindowHandle hwnd = pond.handle;
    const std::int64_t start = platform::Clock();
    int cycle = 0, cycleToJump = platform::Rand() % fishing::kJumpSpan + fishing::kJumpMin, cast = 0;
    while (cast < casts) {
        if (++cycle >= cycleToJump) {
            PressKey(fishing::kJumpKey, 1, hwnd);
            cycle = 0;
            cycleToJump = platform::Rand() % fishing::kJumpSpan + fishing::kJumpMin;
            platform::Sleep(static_cast<std::uint32_t>(platform::Rand() % 800 + 900));
            continue;
        }
        ++cast;
        SendText(fishing::kCastText, hwnd);
        fishing::FocusGameWindow(hwnd);
        while (!pond.HotAreaOnScreen())
            platform::Sleep(1);
        const platform::Rect hot = *pond.HotAreaOnScreen();
        platform::SetPointerPosition((hot.left + hot.right) / 2, (hot.top + hot.bottom) / 2);
        const std::int64_t bite = pond.content->biteTime();
        if (platform::Clock() < bite)
            platform::Sleep(static_cast<std::uint32_t>(bite - platform::Clock()));
        platform::Sleep(fishing::kCatchDelayMs);
        RightClickMouseAndKey(0, 0, 0, hwnd, fishing::kShiftKey);
        platform::Sleep(fishing::kAfterCycleDelayMs);
    }
    return {pond.counters(), {}, false, static_cast<double>(platform::Clock() - start) / 3600000.0,
            SecondsSince(realStart)};
}

void PrintHeader() {
    std::printf("%-24s %6s %6s %6s %6s %7s %5s %10s %8s %8s\n", "bot", "casts", "bites", "caught", "looted", "escaped",
                "early", "catch rate", "fish/h", "real s");
}

void PrintRow(const std::string& who, const Outcome& o) {
    const auto& c = o.counters;
    std::printf("%-24s %6d %6d %6d %6d %7d %5d %9.2f%% %8.1f %8.1f\n", who.c_str(), c.casts, c.bites, c.caught,
                c.looted, c.escaped, c.early, c.bites ? 100.0 * c.caught / c.bites : 0.0, o.FishPerHour(),
                o.realSeconds);
    std::fflush(stdout);
}

// "30", "30,42" or "30,42,25": a test's cost, a pass's (the test's when left out) and the screen
// copy's (the test's when left out).
std::optional<CaptureCost> ParseCost(const std::string& text) {
    char* end = nullptr;
    const long test = std::strtol(text.c_str(), &end, 10);
    long pass = test, copy = test;
    if (*end == ',')
        pass = std::strtol(end + 1, &end, 10);
    if (*end == ',')
        copy = std::strtol(end + 1, &end, 10);
    const auto bad = [](long ms) { return ms < 0 || ms > 100000; };
    if (end == text.c_str() || *end != '\0' || bad(test) || bad(pass) || bad(copy))
        return std::nullopt;
    return CaptureCost{static_cast<std::uint32_t>(test), static_cast<std::uint32_t>(pass),
                       static_cast<std::uint32_t>(copy)};
}

// Working files go to memory where the system offers it: the bench measures simulated time, and
// the disk would only make it take longer.
std::filesystem::path WorkFolder() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code error;
    return (std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path()) /
           ("quorvel-fishing-rate-bench-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// The plots' figures (see the top of this file).
int WriteCsv(const std::filesystem::path& out, int casts, CaptureCost wine) {
    std::filesystem::create_directories(out);
    g_delaysFolder = std::filesystem::current_path();
    std::vector<CaptureCost> costs;
    for (std::uint32_t ms = 0; ms <= 60; ms += 5)
        costs.push_back({ms, ms});
    costs.push_back(wine);
    std::printf("%zu sessions of %d casts, side by side\n", costs.size() + 1, casts);
    const Outcome perfect = PerfectBot(casts);
    std::vector<SessionSetup> setups;
    for (const CaptureCost& cost : costs)
        setups.push_back({cost});
    const std::vector<Outcome> ours = OurSessions(casts, setups);

    std::FILE* rates = std::fopen((out / "fish_per_hour.csv").c_str(), "w");
    std::fprintf(rates, "bot,test_ms,pass_ms,casts,bites,caught,fish_per_hour\n");
    const auto row = [&](const char* bot, CaptureCost cost, const Outcome& o) {
        std::fprintf(rates, "%s,%u,%u,%d,%d,%d,%.2f\n", bot, cost.testMs, cost.passMs, o.counters.casts,
                     o.counters.bites, o.counters.caught, o.FishPerHour());
    };
    row("perfect", {}, perfect);
    for (std::size_t k = 0; k < costs.size(); ++k)
        row(k + 1 == costs.size() ? "wine" : (k == 0 ? "bound" : "ours"), costs[k], ours[k]);
    std::fclose(rates);

    std::FILE* delays = std::fopen((out / "splash_to_click.csv").c_str(), "w");
    std::fprintf(delays, "bot,test_ms,pass_ms,delay_ms\n");
    for (const std::size_t k : {std::size_t{1}, costs.size() - 1}) {  // 5 ms, and the Wine cost
        std::FILE* in = std::fopen((*g_delaysFolder / ("delays-" + std::to_string(k))).c_str(), "r");
        for (int delay = 0; in && std::fscanf(in, "%d", &delay) == 1;)
            std::fprintf(delays, "%s,%u,%u,%d\n", k == 1 ? "ours" : "wine", costs[k].testMs, costs[k].passMs, delay);
        if (in)
            std::fclose(in);
    }
    std::fclose(delays);
    std::printf("wrote %s and %s\n", (out / "fish_per_hour.csv").c_str(), (out / "splash_to_click.csv").c_str());
    return 0;
}

// Opens `file` for writing, its folder made first; says why on standard error when it cannot.
std::FILE* CreateCsv(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        std::perror(file.c_str());
    return out;
}

// The bite rules side by side: every scene of the pond, each splash mode, the rule that takes any
// splash pixel and the one that takes only new ones, each a session at `cost` (default 5 ms, a
// Windows desktop) with the game's bite timing. One CSV row a session.
int WriteSceneCsv(const std::filesystem::path& file, int casts, CaptureCost cost) {
    using fishing::SplashMode;
    using fishing::SplashRule;
    using pond::Scene;
    std::vector<SessionSetup> setups;
    for (Scene scene : {Scene::Dark, Scene::Bright, Scene::Dusk, Scene::Sunlit, Scene::Pale}) {
        for (SplashMode mode : {SplashMode::Dark, SplashMode::Bright}) {
            for (SplashRule rule : {SplashRule::AnyPixel, SplashRule::NewPixels})
                setups.push_back({cost, scene, mode, rule});
        }
    }
    std::printf("%zu sessions of %d casts at %u/%u ms, side by side\n", setups.size(), casts, cost.testMs, cost.passMs);
    const std::vector<Outcome> outcomes = OurSessions(casts, setups);
    std::FILE* out = CreateCsv(file);
    if (!out)
        return 1;
    std::fprintf(out, "scene,mode,rule,casts,bites,caught,early,escaped,missed,fish_per_hour\n");
    for (std::size_t k = 0; k < setups.size(); ++k) {
        const SessionSetup& setup = setups[k];
        const pond::Counters& c = outcomes[k].counters;
        std::fprintf(out, "%s,%s,%s,%d,%d,%d,%d,%d,%d,%.1f\n", pond::SceneName(setup.scene),
                     setup.mode == SplashMode::Dark ? "dark" : "bright",
                     setup.rule == SplashRule::AnyPixel ? "any pixel" : "new pixels", c.casts, c.bites, c.caught,
                     c.early, c.escaped, c.missed, outcomes[k].FishPerHour());
        std::printf("%-7s %-6s %-10s caught %4d early %4d escaped %4d missed %4d  %6.1f fish/h  %5.0f s\n",
                    pond::SceneName(setup.scene), setup.mode == SplashMode::Dark ? "dark" : "bright",
                    setup.rule == SplashRule::AnyPixel ? "any pixel" : "new pixels", c.caught, c.early, c.escaped,
                    c.missed, outcomes[k].FishPerHour(), outcomes[k].realSeconds);
    }
    std::fclose(out);
    std::printf("wrote %s\n", file.c_str());
    return 0;
}

// The senses side by side: sight alone, sound alone and both, with each noise, on the game-like
// scenes, the dark one and a night (the dark scene whose bites show no spray). Dark Mode, the rule
// that takes new pixels, the game's bite timing. One CSV row a session.
int WriteSensesCsv(const std::filesystem::path& file, int casts, CaptureCost cost) {
    using pond::Noise;
    using pond::Scene;
    struct Row {
        const char* scene;
        const char* sense;
        Noise noise;
    };
    std::vector<SessionSetup> setups;
    std::vector<Row> rows;
    const std::pair<const char*, Scene> scenes[] = {
        {"dark", Scene::Dark}, {"dusk", Scene::Dusk}, {"sunlit", Scene::Sunlit}, {"pale", Scene::Pale}, {"night", Scene::Dark}};
    for (const auto& [name, scene] : scenes) {
        const bool night = std::string(name) == "night";
        setups.push_back({cost, scene, fishing::SplashMode::Dark, fishing::SplashRule::NewPixels, night});
        rows.push_back({name, "sight", Noise::None});
        for (Noise noise : {Noise::None, Noise::Other, Noise::Music, Noise::Voice}) {
            setups.push_back({cost, scene, fishing::SplashMode::Dark, fishing::SplashRule::NoPixels, night, noise, true});
            rows.push_back({name, "sound", noise});
            setups.push_back({cost, scene, fishing::SplashMode::Dark, fishing::SplashRule::NewPixels, night, noise, true});
            rows.push_back({name, "both", noise});
        }
    }
    std::printf("%zu sessions of %d casts at %u/%u ms, side by side\n", setups.size(), casts, cost.testMs, cost.passMs);
    const std::vector<Outcome> outcomes = OurSessions(casts, setups);
    std::FILE* out = CreateCsv(file);
    if (!out)
        return 1;
    std::fprintf(out, "scene,sense,noise,casts,bites,caught,early,escaped,missed,fish_per_hour\n");
    for (std::size_t k = 0; k < setups.size(); ++k) {
        const pond::Counters& c = outcomes[k].counters;
        std::fprintf(out, "%s,%s,%s,%d,%d,%d,%d,%d,%d,%.1f\n", rows[k].scene, rows[k].sense, pond::NoiseName(rows[k].noise),
                     c.casts, c.bites, c.caught, c.early, c.escaped, c.missed, outcomes[k].FishPerHour());
        std::printf("%-7s %-6s %-6s caught %4d of %4d early %4d escaped %4d missed %4d  %6.1f fish/h  %5.0f s\n",
                    rows[k].scene, rows[k].sense, pond::NoiseName(rows[k].noise), c.caught, c.bites, c.early, c.escaped,
                    c.missed, outcomes[k].FishPerHour(), outcomes[k].realSeconds);
    }
    std::fclose(out);
    std::printf("wrote %s\n", file.c_str());
    return 0;
}

// Listening to the game as players have it, by ear alone on the night pond (the bite shows no
// spray), 48 kHz stereo through the default output: the game turned down until its splash is at
// -45 dBFS of mean power, its landing silent; beside it another player's splash, a drop in volume,
// drums, music and speech, a storm. One CSV row a session: the bites taken of those that came (for
// the drop, of those from the third cast after it), and early clicks.
int WriteHearingCsv(const std::filesystem::path& file, int casts, CaptureCost cost) {
    using pond::Noise;
    struct Row {
        const char* name;
        Noise noise;
        pond::GameSound sound;
        std::optional<pond::Rival> rival;
    };
    constexpr double kQuiet = -27;  // the pond's splash at -18 dBFS: at -45
    const double quietSplash = pond::kSplashDb + kQuiet;
    const pond::GameSound quiet{.volumeDb = kQuiet, .landingPlop = false};
    const auto with = [&](auto change) {
        pond::GameSound sound = quiet;
        change(sound);
        return sound;
    };
    const std::vector<Row> rows = {
        {"quiet game, splash -45 dBFS, no plop", Noise::None, quiet, std::nullopt},
        {"same, with its plop", Noise::None, with([](auto& s) { s.landingPlop = true; }), std::nullopt},
        {"rival 6 dB quieter 1 s before", Noise::None, quiet, pond::Rival{-1000, 6}},
        {"rival 6 dB quieter 0.5 s before", Noise::None, quiet, pond::Rival{-500, 6}},
        {"rival 6 dB quieter 0.25 s after", Noise::None, quiet, pond::Rival{250, 6}},
        {"volume drops 14 dB (1-s fade) after 60 s", Noise::None,
         with([](auto& s) { s.drop = pond::VolumeDrop{60000, 14, 1000}; }), std::nullopt},
        {"drums -30 dBFS RMS", Noise::Drums, with([](auto& s) { s.noiseDb = -30; }), std::nullopt},
        {"drums -30 dBFS RMS, splash -18 dBFS", Noise::Drums,
         pond::GameSound{.noiseDb = -30, .landingPlop = false}, std::nullopt},
        {"music 6 dB under the splash", Noise::Music, with([&](auto& s) { s.noiseDb = quietSplash - 6; }),
         std::nullopt},
        {"speech 6 dB under the splash", Noise::Voice, with([&](auto& s) { s.noiseDb = quietSplash - 6; }),
         std::nullopt},
        {"music at the splash's level", Noise::Music, with([&](auto& s) { s.noiseDb = quietSplash; }), std::nullopt},
        {"speech at the splash's level", Noise::Voice, with([&](auto& s) { s.noiseDb = quietSplash; }),
         std::nullopt},
        {"waves", Noise::None, with([](auto& s) { s.ambience = pond::Ambience::Waves; }), std::nullopt},
        {"rain", Noise::None, with([](auto& s) { s.ambience = pond::Ambience::Rain; }), std::nullopt},
        {"storm: rain and thunder 6 dB over the splash", Noise::None,
         with([](auto& s) { s.ambience = pond::Ambience::Storm; }), std::nullopt},
    };
    std::vector<SessionSetup> setups;
    for (const Row& row : rows) {
        SessionSetup setup{cost, pond::Scene::Dark, fishing::SplashMode::Dark, fishing::SplashRule::NoPixels, true,
                           row.noise, true};
        setup.sound = row.sound;
        setup.rival = row.rival;
        setup.soundRate = 48000;
        setup.soundChannels = 2;
        setups.push_back(setup);
    }
    std::printf("%zu sessions of %d casts at %u/%u ms, side by side\n", setups.size(), casts, cost.testMs, cost.passMs);
    const std::vector<Outcome> outcomes = OurSessions(casts, setups);
    std::FILE* out = CreateCsv(file);
    if (!out)
        return 1;
    std::fprintf(out, "scene,casts,bites,caught,early,escaped,missed,taken_percent\n");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        pond::Counters c = outcomes[k].counters;
        if (outcomes[k].dropped) {
            const pond::Counters& before = outcomes[k].atThirdCastAfterDrop;
            c.casts -= before.casts;
            c.bites -= before.bites;
            c.caught -= before.caught;
            c.early -= before.early;
            c.escaped -= before.escaped;
            c.missed -= before.missed;
        }
        const double percent = c.bites > 0 ? 100.0 * c.caught / c.bites : 0.0;
        std::fprintf(out, "\"%s\",%d,%d,%d,%d,%d,%d,%.1f\n", rows[k].name, c.casts, c.bites, c.caught, c.early,
                     c.escaped, c.missed, percent);
        std::printf("%-46s caught %4d of %4d (%5.1f%%) early %3d escaped %4d  %5.0f s\n", rows[k].name, c.caught,
                    c.bites, percent, c.early, c.escaped, outcomes[k].realSeconds);
    }
    std::fclose(out);
    std::printf("wrote %s\n", file.c_str());
    return 0;
}

// What listening costs: the detector on a minute of sound as a default output delivers it (48 kHz,
// stereo, 10 ms packets), splashes over music, beside copying the same samples once.
void PrintListeningCost() {
    constexpr int kRate = 48000, kChannels = 2, kSeconds = 60;
    std::vector<pond::PlacedSound> splashes;
    for (int at = 2000; at < kSeconds * 1000; at += 7000)
        splashes.push_back({pond::SoundKind::Splash, at, pond::kSplashDb});
    const std::vector<float> sound =
        pond::RenderSounds(kRate, kChannels, kSeconds * 1000, splashes, pond::kLappingDb, pond::Noise::Music);
    const int frames = static_cast<int>(sound.size() / kChannels), packet = kRate / 100;
    fishing::SplashDetector detector;
    std::vector<fishing::HeardSound> heard;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i += packet)
        detector.Feed(sound.data() + static_cast<std::size_t>(i) * kChannels, std::min(packet, frames - i), kChannels,
                      kRate, i * 1000LL / kRate, heard);
    const double detect = SecondsSince(start);
    std::vector<float> copy(sound.size());
    const auto copyStart = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i += packet)
        std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(i) * kChannels,
                    static_cast<std::size_t>(std::min(packet, frames - i)) * kChannels,
                    copy.begin() + static_cast<std::ptrdiff_t>(i) * kChannels);
    const double copied = SecondsSince(copyStart);
    std::printf("listening: %.2f ms of work per second of sound (%.2f%% of a core, %.0f times real time at 48 kHz "
                "stereo), copying it %.3f ms; %zu of %zu splashes heard over music\n",
                detect * 1000.0 / kSeconds, detect * 100.0 / kSeconds, kSeconds / std::max(detect, 1e-9),
                copied * 1000.0 / kSeconds, heard.size(), splashes.size());
}

// Runs `work` in a fresh folder in memory, which is removed after it.
template <typename Work>
int InWorkFolder(Work work) {
    SetBMPwarningsOff();
    fishing_test::KeepFramesInTheHeap();
    const auto dir = WorkFolder();
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    const int status = work();
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--scenes") {
        const std::filesystem::path out = std::filesystem::absolute(argv[2]);
        const int casts = argc > 3 ? std::atoi(argv[3]) : 300;
        const auto cost = ParseCost(argc > 4 ? argv[4] : "5");
        if (!cost || casts < 1) {
            std::fprintf(stderr, "usage: fishing_rate_bench --scenes OUT_CSV [casts] [test-ms[,pass-ms]]\n");
            return 2;
        }
        return InWorkFolder([&] { return WriteSceneCsv(out, casts, *cost); });
    }
    if (argc > 2 && std::string(argv[1]) == "--senses") {
        const std::filesystem::path out = std::filesystem::absolute(argv[2]);
        const int casts = argc > 3 ? std::atoi(argv[3]) : 300;
        const auto cost = ParseCost(argc > 4 ? argv[4] : "5");
        if (!cost || casts < 1) {
            std::fprintf(stderr, "usage: fishing_rate_bench --senses OUT_CSV [casts] [test-ms[,pass-ms]]\n");
            return 2;
        }
        PrintListeningCost();
        return InWorkFolder([&] { return WriteSensesCsv(out, casts, *cost); });
    }
    if (argc > 2 && std::string(argv[1]) == "--hearing") {
        const std::filesystem::path out = std::filesystem::absolute(argv[2]);
        const int casts = argc > 3 ? std::atoi(argv[3]) : 300;
        const auto cost = ParseCost(argc > 4 ? argv[4] : "5");
        if (!cost || casts < 1) {
            std::fprintf(stderr, "usage: fishing_rate_bench --hearing OUT_CSV [casts] [test-ms[,pass-ms]]\n");
            return 2;
        }
        PrintListeningCost();
        return InWorkFolder([&] { return WriteHearingCsv(out, casts, *cost); });
    }
    if (argc > 2 && std::string(argv[1]) == "--csv") {
        const std::filesystem::path out = std::filesystem::absolute(argv[2]);
        const int casts = argc > 3 ? std::atoi(argv[3]) : 300;
        const auto wine = ParseCost(argc > 4 ? argv[4] : "34,39");
        if (!wine || casts < 1) {
            std::fprintf(stderr, "usage: fishing_rate_bench --csv OUT_DIR [casts] [wine-test-ms[,wine-pass-ms]]\n");
            return 2;
        }
        return InWorkFolder([&] { return WriteCsv(out, casts, *wine); });
    }
    const int casts = argc > 1 ? std::atoi(argv[1]) : 1000;
    CaptureCost wine = kDefaultWineCost;
    const char* wineText = argc > 2 ? argv[2] : std::getenv("QUORVEL_WINE_CAPTURE_MS");
    if (wineText) {
        const auto parsed = ParseCost(wineText);
        if (!parsed || casts < 1) {
            std::fprintf(stderr, "usage: fishing_rate_bench [casts] [wine-test-ms[,wine-pass-ms]]\n");
            return 2;
        }
        wine = *parsed;
    }
    SetBMPwarningsOff();
    fishing_test::KeepFramesInTheHeap();
    const auto dir = WorkFolder();
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    std::printf(
        "simulated pond with the game's bite timing (splash 3, 7, 13 or 17 s after the cast, caught for 5 s); "
        "%d casts each; wait time %d s, Autoloot, Dark Mode\n",
        casts, fishing::kDefaultWaitSeconds);
    PrintHeader();
    const auto wallStart = std::chrono::steady_clock::now();
    const Outcome perfect = PerfectBot(casts);
    PrintRow("perfect bot", perfect);
    const std::vector<Outcome> ours = OurSessions(casts, {{{0, 0}}, {{5, 5}}, {wine}, {{wine.copyMs, wine.copyMs}}});
    const Outcome& bound = ours[0];
    const Outcome& native = ours[1];
    const Outcome& underWine = ours[2];
    const Outcome& copyOnly = ours[3];
    PrintRow("cycle's own bound (0 ms)", bound);
    PrintRow("our session, 5 ms", native);
    PrintRow("our session, wine " + std::to_string(wine.testMs) + "/" + std::to_string(wine.passMs) + " ms", underWine);
    PrintRow("looks of a copy, " + std::to_string(wine.copyMs) + " ms", copyOnly);

    const auto share = [](const Outcome& session, const Outcome& of) {
        return 100.0 * session.FishPerHour() / of.FishPerHour();
    };
    std::printf("our fish per hour at 5 ms: %.1f%% of the cycle's own bound, %.1f%% of the perfect bot's\n",
                share(native, bound), share(native, perfect));
    std::printf("our fish per hour at wine %u/%u ms: %.1f%% of the cycle's own bound, %.1f%% of the perfect bot's\n",
                wine.testMs, wine.passMs, share(underWine, bound), share(underWine, perfect));
    std::printf("the cycle's own bound: %.1f%% of the perfect bot's\n", share(bound, perfect));
    std::printf(
        "our fish per hour at wine %u/%u ms: %.1f%% of what looks costing only the %u ms screen copy give"
        " (aim: at least 99%%)\n",
        wine.testMs, wine.passMs, share(underWine, copyOnly), wine.copyMs);
    std::printf("the bench took %.0f s (the sessions side by side, a process each)\n", SecondsSince(wallStart));
    std::printf("bound ratio: 5 ms %.1f%%, wine %.1f%%, perfect %.1f%%, wine of copy-only %.1f%%\n",
                share(native, bound), share(underWine, bound), share(native, perfect), share(underWine, copyOnly));

    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
