// A long session on the simulated pond with the game's bite timing: 10,000 cycles (casts and
// jumps) of our session, printing every 1,000 cycles the process's resident memory, its open
// files and the pond's catch figures, so that a leak of memory or of files shows as a trend.
// Memory should stay within 5 % of its value at cycle 1,000. Not a test: it runs for minutes.
//
//   fishing_soak [cycles=10000] [capture-ms=5]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "bmp/bmp.h"
#include "fishing/contract.h"
#include "fishing/heap_tuning.h"  // tests/fishing: frames stay in the heap
#include "fishing/session.h"
#include "pond/pond_sim.h"

namespace {

// Resident memory in KiB, from the kernel's own account of this process.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

int OpenFiles() {
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count - 1;  // the directory being listed is open itself
}

// The main window's defaults (wait 17 s, Dark Mode, Autoloot), calibrated for the pond; reports
// every `every` cycles and stops after `cycles`.
class SoakHost : public fishing::SessionHost {
  public:
    SoakHost(int cycles, int every, const pond::SimPond& pond) : cycles_(cycles), every_(every), pond_(pond) {}
    std::wstring BobberXText() override { return std::to_wstring(pond::kIndicatorPosition.x); }
    std::wstring BobberYText() override { return std::to_wstring(pond::kIndicatorPosition.y); }
    std::wstring WaitTimeText() override { return std::to_wstring(fishing::kDefaultWaitSeconds); }
    bool AutolootChecked() override { return true; }
    fishing::BobberColor CurrentBobberColor() override {
        const pond::Color indicator = pond::Options{}.indicator;
        return {indicator.r, indicator.g, indicator.b};
    }
    fishing::SplashMode Mode() override { return fishing::SplashMode::Dark; }
    void AppendLog(const std::string& text) override {
        if (text.find("Current Cycle:") == std::string::npos)
            return;
        // The cycle line comes first in a cycle: the cycles before it are done.
        if (done_ > 0 && done_ % every_ == 0)
            Report();
        ++done_;
        // The simulated desktop records every injected event for the tests; the soak measures the
        // session, not that record, so it is dropped at every cycle.
        sim::Desktop::Get().ClearEvents();
    }
    bool CancellationPending() override {
        if (done_ >= cycles_ && !reportedEnd_) {
            Report();
            reportedEnd_ = true;
        }
        return done_ >= cycles_;
    }
    void ShowNotRunning() override {}
    void EnableScreenshotButton() override {}
    void EnableStartButton() override {}

    long baselineKiB = 0;
    long worstKiB = 0;

  private:
    void Report() {
        const long rss = ResidentKiB();
        if (done_ == every_)
            baselineKiB = rss;
        if (baselineKiB > 0)
            worstKiB = std::max(worstKiB, rss);
        const pond::Counters c = pond_.counters();
        const double hours = static_cast<double>(platform::Clock()) / 3600000.0;
        std::printf("%7d %9.2f %9ld %8.1f%% %5d %6d %6d %6d %6d %7d %9.2f%% %8.1f %7.0f\n", done_, hours, rss,
                    baselineKiB > 0 ? 100.0 * rss / baselineKiB : 100.0, OpenFiles(), c.casts, c.jumps, c.bites,
                    c.caught, c.escaped, c.bites ? 100.0 * c.caught / c.bites : 0.0, c.caught / hours,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
        std::fflush(stdout);
    }

    int cycles_;
    int every_;
    const pond::SimPond& pond_;
    int done_ = 0;
    bool reportedEnd_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int cost = argc > 2 ? std::atoi(argv[2]) : 5;
    if (cycles < 1 || cost < 0) {
        std::fprintf(stderr, "usage: fishing_soak [cycles] [capture-ms]\n");
        return 2;
    }
    SetBMPwarningsOff();
    fishing_test::KeepFramesInTheHeap();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvel-fishing-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    auto& desktop = sim::Desktop::Get();
    desktop.Reset(1920, 1080);
    desktop.SetCaptureCost(static_cast<std::uint32_t>(cost));
    desktop.SetPollingWarp(static_cast<std::uint32_t>(fishing::kDefaultWaitSeconds) * 1000);
    const pond::SimPond pond = pond::AddSimPond(pond::Options{}, {100, 50, 1124, 818});

    std::printf("soak: our session against the simulated pond (game's bite timing), %d cycles, %d ms per capture\n",
                cycles, cost);
    std::printf("%7s %9s %9s %9s %5s %6s %6s %6s %6s %7s %10s %8s %7s\n", "cycles", "sim h", "RSS KiB", "of 1000",
                "files", "casts", "jumps", "bites", "caught", "escaped", "catch rate", "fish/h", "real s");
    SoakHost host(cycles, 1000, pond);
    fishing::RunSession(host);
    const bool flat = host.baselineKiB <= 0 || host.worstKiB <= host.baselineKiB * 105 / 100;
    std::printf("memory: %ld KiB at cycle 1000, at most %ld KiB after it (%.1f%%): %s\n", host.baselineKiB,
                host.worstKiB, host.baselineKiB > 0 ? 100.0 * host.worstKiB / host.baselineKiB : 0.0,
                flat ? "within 5%" : "NOT within 5%");

    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return flat ? 0 : 1;
}
