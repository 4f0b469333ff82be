// Fish per hour on the simulated pond: our session with default settings beside a perfect bot that
// knows where the bobber is and sees the splash the moment it shows, so that it pays only the
// cycle's fixed pauses (cast key, 950 ms before the click, the click's own delay, 700 ms after the
// cycle, and the jumps). Figures are in simulated time and printed, not checked.
//
//   fishing_rate_bench [casts=1000] [capture-cost-ms=60]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bmp/bmp.h"
#include "fishing/contract.h"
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

// Our session with the main window's defaults: wait 17 s, Dark Mode checked, Autoloot on.
class BenchHost : public fishing::SessionHost {
  public:
    explicit BenchHost(int casts) : casts_(casts) {}
    std::wstring BobberXText() override { return std::to_wstring(pond::kIndicatorPosition.x); }
    std::wstring BobberYText() override { return std::to_wstring(pond::kIndicatorPosition.y); }
    std::wstring WaitTimeText() override { return L"17"; }
    bool AutolootChecked() override { return true; }
    int RedColor() override { return pond::Options{}.indicator.r; }
    int GreenColor() override { return pond::Options{}.indicator.g; }
    int BlueColor() override { return pond::Options{}.indicator.b; }
    int Mode() override { return fishing::kModeDark; }
    void AppendLog(const std::string& text) override { scans_ += text.ends_with("Scanning for Fish\n"); }
    bool CancellationPending() override { return scans_ >= casts_; }
    void ShowNotRunning() override {}
    void EnableScreenshotButton() override {}
    void EnableStartButton() override {}

  private:
    int casts_;
    int scans_ = 0;
};

Outcome OurBot(int casts, std::uint32_t captureCost) {
    pond::SimPond pond;
    FreshPond(captureCost, pond);
    BenchHost host(casts);
    const std::int64_t start = platform::Clock();
    fishing::RunSession(host);
    return {pond.counters(), static_cast<double>(platform::Clock() - start) / 3600000.0};
}

// The same cycle loop, jumps included, with the search and the watch replaced by knowledge.
Outcome PerfectBot(int casts, std::uint32_t captureCost) {
    pond::SimPond pond;
    FreshPond(captureCost, pond);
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

}  // namespace

int main(int argc, char** argv) {
    const int casts = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto captureCost = static_cast<std::uint32_t>(argc > 2 ? std::atoi(argv[2]) : 60);
    SetBMPwarningsOff();
    const auto dir = std::filesystem::temp_directory_path() / "quorvel-fishing-rate-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    std::printf("simulated pond, default options; %d casts each; a capture costs %u simulated ms\n", casts,
                captureCost);
    const Outcome ours = OurBot(casts, captureCost);
    Print("our session", ours);
    const Outcome perfect = PerfectBot(casts, captureCost);
    Print("perfect bot", perfect);
    std::printf("our fish per hour: %.1f%% of the perfect bot's\n",
                100.0 * (ours.counters.caught / ours.hours) / (perfect.counters.caught / perfect.hours));
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
