// Fish per hour on the simulated pond: our session with default settings beside a perfect bot that
// knows where the bobber is and sees the splash the moment it shows, so that it pays only the
// cycle's fixed pauses (cast key, 950 ms before the click, the click's own delay, 700 ms after the
// cycle, and the jumps). Figures are in simulated time and printed, not checked.
//
// A capture takes no simulated time of its own; each is charged a cost instead, which stands for
// the whole pointer-on-bobber test on a real machine (the search's pace is set by it). Without
// costs given, the bench measures its own test on this machine and charges that.
//
//   fishing_rate_bench [casts=1000] [capture-cost-ms ...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "default_session_host.h"
#include "fishing/contract.h"
#include "fishing/search.h"
#include "fishing/session.h"
#include "input/input.h"
#include "platform/rand_state.h"
#include "pond/pond_sim.h"

namespace {

struct Outcome {
    pond::Counters counters;
    double hours = 0;
};

void FreshPond(std::uint32_t captureCost, pond::SimPond& pond) {
    auto& desktop = sim::Desktop::Get();
    desktop.Reset(1920, 1080);
    desktop.SetCaptureCost(captureCost);
    pond = pond::AddSimPond(pond::Options{}, {100, 50, 1124, 818});
}

Outcome OurBot(int casts, std::uint32_t captureCost) {
    pond::SimPond pond;
    FreshPond(captureCost, pond);
    fishing_bench::DefaultSessionHost host(casts);
    const std::int64_t start = platform::Clock();
    fishing::RunSession(host);
    return {pond.counters(), static_cast<double>(platform::Clock() - start) / 3600000.0};
}

// The same cycle loop, jumps included, with the search and the watch replaced by knowledge.
Outcome PerfectBot(int casts) {
    pond::SimPond pond;
    FreshPond(1, pond);  // it never captures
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
        while (platform::Clock() < pond.content->biteTime())
            platform::Sleep(1);
        platform::Sleep(fishing::kCatchDelayMs);
        RightClickMouseAndKey(0, 0, 0, hwnd, fishing::kShiftKey);
        platform::Sleep(fishing::kAfterCycleDelayMs);
    }
    return {pond.counters(), static_cast<double>(platform::Clock() - start) / 3600000.0};
}

void Print(const char* who, const Outcome& o) {
    const auto& c = o.counters;
    std::printf("%-12s casts %5d  bites %5d  caught %5d  looted %5d  escaped %4d  early %3d  catch rate %6.2f%%\n", who,
                c.casts, c.bites, c.caught, c.looted, c.escaped, c.early, c.bites ? 100.0 * c.caught / c.bites : 0.0);
    std::printf("%-12s %.2f simulated hours: %7.1f casts/h  %7.1f fish/h\n", "", o.hours, c.casts / o.hours,
                c.caught / o.hours);
}

// Median real time of one pointer-on-bobber test against the simulated pond, in whole
// milliseconds (at least 1).
std::uint32_t MeasuredTestCost() {
    pond::SimPond pond;
    FreshPond(0, pond);
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fishing::correctFish(pond.handle, BMP(), 1, 2, 3, 512, 384);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return static_cast<std::uint32_t>(std::max(1.0, std::ceil(times[times.size() / 2])));
}

// Working files go to memory where the system offers it: the bench measures simulated time, and
// the disk would only make it take longer.
std::filesystem::path WorkFolder() {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code error;
    return (std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path()) /
           ("quorvel-fishing-rate-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
}

}  // namespace

int main(int argc, char** argv) {
    const int casts = argc > 1 ? std::atoi(argv[1]) : 1000;
    SetBMPwarningsOff();
    const auto dir = WorkFolder();
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::vector<std::uint32_t> costs;
    for (int i = 2; i < argc; ++i) costs.push_back(static_cast<std::uint32_t>(std::max(1, std::atoi(argv[i]))));
    if (costs.empty()) {
        costs.push_back(MeasuredTestCost());
        std::printf("a pointer-on-bobber test on the simulated desktop takes %u ms here: charged per capture\n",
                    costs[0]);
    }
    std::printf("simulated pond, default options; %d casts each\n", casts);
    const Outcome perfect = PerfectBot(casts);
    Print("perfect bot", perfect);
    for (const std::uint32_t cost : costs) {
        std::printf("a capture costs %u simulated ms:\n", cost);
        const Outcome ours = OurBot(casts, cost);
        Print("our session", ours);
        std::printf("%-12s our fish per hour: %.1f%% of the perfect bot's\n", "",
                    100.0 * (ours.counters.caught / ours.hours) / (perfect.counters.caught / perfect.hours));
        std::fflush(stdout);
    }
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
