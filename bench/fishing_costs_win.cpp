// Costs of the fishing cycle's steps under Windows (or Wine), capturing pond.exe's window, and
// optionally the catch rate of a real session against pond.exe with its default options.
// The same costs again with the game overlay ("Overlay") shown over the pond, side by side.
// Run: scripts/wine-bed.sh <build-dir> wine <build-dir>/tests/fishing/fishing_costs_win.exe [casts]
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/game_overlay_win.h"
#include "default_session_host.h"
#include "fishing/contract.h"
#include "fishing_costs.h"
#include "platform/win32/frame_capture_win.h"
#include "platform/win32/win_handles.h"
#include "support/pond_win.h"
#include "support/process_win.h"
#include "support/wait_win.h"

namespace {

// main deletes this file before pond.exe starts, so an earlier run's figures cannot pass for this
// one's.
const wchar_t kStatsFile[] = L"fishing_costs_pond_stats.txt";

// RunSession returns once the host has counted enough casts and reports a cancellation. The clock
// is read after the pause, so those 1.5 s count in the hours; 30 fish caught in 6 minutes print as
// 300 fish/h.
void PrintSession(int casts) {
    const auto start = std::chrono::steady_clock::now();
    fishing_bench::DefaultSessionHost host(casts);
    fishing::RunSession(host);
    Sleep(1500);  // the last catch reaches the stats file
    const double hours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3600.0;
    auto stats = test_support::ReadPondStats(kStatsFile);
    std::printf("real session against pond.exe (default options), %d casts in %.1f min:\n", casts, hours * 60);
    std::printf("  bites %d  caught %d  looted %d  escaped %d  early %d  catch rate %.1f%%  %.0f fish/h\n",
                stats["bites"], stats["caught"], stats["looted"], stats["escaped"], stats["early"],
                stats["bites"] ? 100.0 * stats["caught"] / stats["bites"] : 0.0, stats["caught"] / hours);
}

// Each step of a capture and of the image work after it, median and 90th percentile.
void PrintSteps(platform::WindowHandle hwnd, int runs) {
    std::printf("steps (%d runs each):\n", runs);
    fishing_bench::PrintStep("screen copy", runs, [&] { win::CopyWindowToFrame(hwnd); });
    fishing_bench::PrintStep("frame file written", runs, [&] { win::WriteFrameFile(capture::kFrameFileWide); });
    fishing_bench::PrintStep("frame offered on the clipboard", runs, [&] { win::OfferFrameOnClipboard(); });
    fishing_bench::PrintImageSteps(runs);
}

// The test and the pass with the game overlay shown over the game, as a watching session shows it:
// the square's outline and the panel, its counts changing four times a second (more often than a
// session's do).
fishing_bench::CycleCosts PrintCostsWithOverlay(platform::WindowHandle hwnd, const fishing_bench::CycleCosts& without) {
    fishing::SessionView view;
    view.step = fishing::SessionStep::Watching;
    view.startedAt = platform::Clock();
    view.logoutAt = view.startedAt + 3600000;
    view.watchSquare = platform::Rect{462, 334, 563, 435};
    auto overlay = std::make_unique<app::GameOverlay>(win::ToHwnd(hwnd), platform::Point{816, 650}, view);
    if (!test_support::WaitFor([&] { return overlay->Handle() && IsWindowVisible(overlay->Handle()); })) {
        std::printf("the game overlay never showed\n");
        return {};
    }
    std::atomic<bool> done{false};
    std::thread changes([&] {
        for (int casts = 1; !done; ++casts) {
            view.casts = casts;
            view.clicks = casts / 2;
            overlay->Show(view);
            Sleep(250);
        }
    });
    const fishing_bench::CycleCosts with = fishing_bench::PrintCosts("Windows (Wine), game overlay shown", hwnd, 31);
    done = true;
    changes.join();
    overlay.reset();
    // Without it once more, so that a drift of the machine over the runs shows as such.
    const fishing_bench::CycleCosts after = fishing_bench::PrintCosts("Windows (Wine), game overlay closed", hwnd, 31);
    const double test = (without.test + after.test) / 2, pass = (without.pass + after.pass) / 2;
    std::printf("  with the game overlay: test %.2fx, pass %.2fx of the costs without it (before and after)\n",
                with.test / test, with.pass / pass);
    return with;
}

}  // namespace

int main(int argc, char** argv) {
    const int casts = argc > 1 ? std::atoi(argv[1]) : 0;
    DeleteFileW(kStatsFile);
    test_support::ChildProcess pond(test_support::PondExe(), std::wstring(L"--pos 40,30 --stats ") + kStatsFile);
    if (!pond.Started()) {
        std::printf("cannot start pond.exe\n");
        return 1;
    }
    platform::WindowHandle hwnd = platform::kNoWindow;
    test_support::WaitFor([&] { return (hwnd = fishing::FindGameWindow()) != platform::kNoWindow; },
                          std::chrono::seconds(20));
    if (hwnd) {
        fishing::ResizeGameWindow(hwnd);
        fishing::FocusGameWindow(hwnd);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto costs = fishing_bench::PrintCosts("Windows (Wine)", hwnd, 31);
        PrintCostsWithOverlay(hwnd, costs);
        PrintSteps(hwnd, 101);
        // The aims, from the three measured side by side.
        fishing::WatchedSquare square;
        const auto m = fishing_bench::SideBySideMedianMs(
            101, {[&] { win::CopyWindowToFrame(hwnd); }, [&] { fishing_bench::OneTest(hwnd); },
                  [&] { fishing_bench::OnePass(hwnd, square); }});
        const double test = m[1] / m[0], pass = m[2] / m[0];
        std::printf(
            "side by side (101 rounds of a screen copy, a test and a pass): test / screen copy %.2fx (aim: at most "
            "1.3x, %s), pass / screen copy %.2fx (aim: at most 1.5x, %s)\n",
            test, test <= 1.3 ? "met" : "NOT met", pass, pass <= 1.5 ? "met" : "NOT met");
        std::printf("fishing_rate_bench costs of this run: %.0f,%.0f,%.0f (test, pass and screen copy in ms)\n", m[1],
                    m[2], m[0]);
        if (casts > 0)
            PrintSession(casts);
    } else {
        std::printf("pond.exe never showed its window\n");
    }
    pond.Terminate();
    DeleteFileW(kStatsFile);
    return hwnd ? 0 : 1;
}
