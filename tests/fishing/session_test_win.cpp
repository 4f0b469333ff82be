// The real session (no main window) against pond.exe under Wine: a few casts, and the pond's own
// stats file shows the fish caught and looted.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "fishing/contract.h"
#include "fishing/session.h"
#include "platform/rand_state.h"
#include "support/pond_win.h"
#include "support/process_win.h"
#include "support/wait_win.h"

namespace fishing_test {
namespace {

using namespace test_support;

// Settings as a user of the pond would give them; stops after `casts` fishing cycles.
class PondHost : public fishing::SessionHost {
  public:
    explicit PondHost(int casts) : casts_(casts) {}
    std::wstring BobberXText() override { return L"816"; }
    std::wstring BobberYText() override { return L"650"; }
    std::wstring WaitTimeText() override { return L"60"; }
    bool AutolootChecked() override { return true; }
    fishing::BobberColor CurrentBobberColor() override { return {255, 209, 0}; }
    fishing::SplashMode Mode() override { return fishing::SplashMode::Dark; }
    void AppendLog(const std::string& text) override {
        log += text;
        if (text.find("Scanning for Fish") != std::string::npos)
            ++scans;
    }
    bool CancellationPending() override { return scans >= casts_ || std::chrono::steady_clock::now() > deadline; }
    void ShowNotRunning() override { ended = true; }
    void EnableScreenshotButton() override {}
    void EnableStartButton() override {}

    std::string log;
    int scans = 0;
    std::atomic<bool> ended{false};
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::minutes(7);

  private:
    int casts_;
};

// The same with "Listen for Splash".
class ListeningPondHost : public PondHost {
  public:
    using PondHost::PondHost;
    bool ListenForSplashChecked() override { return true; }
};

// A night pond (no spray at all) with `noise` on the bed's PulseAudio output: the session hears
// its bites; the pond's counters after `casts` casts.
std::map<std::string, int> FishAtNightByEar(const std::wstring& noise, int casts, std::string& log) {
    const std::wstring stats = L"fishing_session_night_stats.txt";
    DeleteFileW(stats.c_str());
    // Every bobber lands across the sweep's first row (what is heard is the case, not the sweep), so
    // that bites can come soon after the landing.
    ChildProcess pond(PondExe(), L"--pos 60,40 --night --first-row --bite 3500,4500 --stats " + stats + noise);
    EXPECT_TRUE(pond.Started());
    EXPECT_TRUE(WaitFor([] { return fishing::FindGameWindow() != platform::kNoWindow; }, std::chrono::seconds(20)))
        << "pond.exe never showed its window";
    ListeningPondHost host(casts);
    std::thread worker([&] { fishing::RunSession(host); });
    worker.join();
    log = host.log;
    WaitFor([&] { return ReadPondStats(stats)["casts"] == casts; }, std::chrono::seconds(10));
    WaitFor([&] { return ReadPondStats(stats)["caught"] + ReadPondStats(stats)["escaped"] >= casts; },
            std::chrono::seconds(15));
    auto counters = ReadPondStats(stats);
    DeleteFileW(stats.c_str());
    return counters;
}

TEST(SessionUnderWine, HearsNightBitesThroughTheBedsSound) {
    std::string log;
    auto counters = FishAtNightByEar(L"", 5, log);
    EXPECT_EQ(counters["caught"], 5) << log;
    EXPECT_EQ(counters["early"], 0) << log;
    EXPECT_NE(log.find("Listening for the splash: "), std::string::npos) << log;
    EXPECT_NE(log.find("Clicked: the bite was heard.\n"), std::string::npos) << log;
    std::printf("%s", log.c_str());
}

TEST(SessionUnderWine, OtherSplashesAndMusicAreNeverTakenForABite) {
    for (const wchar_t* noise : {L" --noise other", L" --noise music"}) {
        std::string log;
        auto counters = FishAtNightByEar(noise, 3, log);
        EXPECT_EQ(counters["early"], 0) << log;
        // Beside other splashes and music the landing's plop tells nothing, so the session's first
        // splash is held about 3 s in case a louder one (ours) follows, and its click comes about
        // 4.4 s after it: inside the game's 5 s, but at this bite range the pond lets a fish go 4 s
        // after its splash. Every later bite is caught.
        EXPECT_GE(counters["caught"], 2) << log;
    }
}

TEST(SessionUnderWine, CatchesAndLootsFishAtThePond) {
    // The jump cycle below is the generator's first draw: cases before this one drew from it too.
    platform::ResetRandForTesting();
    const std::wstring stats = L"fishing_session_pond_stats.txt";
    DeleteFileW(stats.c_str());
    // A test costs about 30 ms under Wine, so a sweep takes 5 to 9 s (longer on a busy machine):
    // the bobber floats long enough for a slow sweep, and the watch (60 s here) outlasts the wait
    // after the quickest.
    ChildProcess pond(PondExe(), L"--pos 60,40 --bite 14000,15000 --stats " + stats);
    ASSERT_TRUE(pond.Started());
    ASSERT_TRUE(WaitFor([] { return fishing::FindGameWindow() != platform::kNoWindow; }, std::chrono::seconds(20)))
        << "pond.exe never showed its window";

    constexpr int kCasts = 3;
    PondHost host(kCasts);
    std::thread worker([&] { fishing::RunSession(host); });
    worker.join();

    EXPECT_TRUE(host.ended);
    EXPECT_EQ(host.scans, kCasts);
    EXPECT_TRUE(
        std::regex_search(host.log, std::regex(R"(^0:0:0: \[USEFUL INFO\] Current Cycle: 1, Cycle to Jump: 40\n)")))
        << host.log;
    // The pond writes its stats file after every change; the last catch may still be on its way.
    ASSERT_TRUE(WaitFor([&] { return ReadPondStats(stats)["casts"] == kCasts; }, std::chrono::seconds(10))) << host.log;
    WaitFor([&] { return ReadPondStats(stats)["caught"] >= 1; }, std::chrono::seconds(10));
    auto counters = ReadPondStats(stats);
    std::string all;
    for (const auto& [name, value] : counters)
        all += name + "=" + std::to_string(value) + " ";
    RecordProperty("pond", all);
    std::printf("pond stats: %s\n", all.c_str());
    EXPECT_GE(counters["caught"], 1) << all;
    EXPECT_EQ(counters["looted"], counters["caught"]) << all;
    EXPECT_EQ(counters["early"], 0) << all;
    DeleteFileW(stats.c_str());
}

}  // namespace
}  // namespace fishing_test
