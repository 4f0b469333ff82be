// The demonstration and the soak: Quorvel calibrated against the practice pond as a user does it,
// then fishing, with each catch (or the resources Quorvel holds) printed as it goes.
#include "app/demo_win.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/calibration_win.h"
#include "app/practice_pond_win.h"
#include "app/quorvel_win.h"
#include "support/build_paths_win.h"
#include "support/files.h"
#include "support/input_win.h"
#include "support/process_usage_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {

using namespace test_support;

namespace {

void Say(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What the process holds of the system: kernel handles (GetProcessHandleCount, and the system's
// process list), GDI and USER objects (GetGuiResources) and its working set.
std::string ResourceCounts(const ChildProcess& process) {
    DWORD handles = 0;
    GetProcessHandleCount(process.Handle(), &handles);
    const auto [listed, workingSet] = HandlesAndWorkingSet(process);
    char line[200];
    std::snprintf(line, sizeof line,
                  "handles %lu (process list %u), GDI objects %lu, USER objects %lu, working set %.1f MB", handles,
                  listed, GetGuiResources(process.Handle(), GR_GDIOBJECTS),
                  GetGuiResources(process.Handle(), GR_USEROBJECTS), static_cast<double>(workingSet) / 1048576.0);
    return line;
}

// A long session: Quorvel fishes for `minutes` (or until the pond has counted `casts` casts of the
// session, when above 0), and every `every` minutes the driver prints what the process holds of
// the system beside the pond's counters; they must stay flat.
void Soak(Quorvel& app, Pond& pond, double minutes, double every, int castsBefore, int casts) {
    const auto started = std::chrono::steady_clock::now();
    const auto at = [&](double m) { return started + std::chrono::milliseconds(static_cast<long long>(m * 60000)); };
    const auto enoughCasts = [&] { return casts > 0 && pond.Stat("casts") - castsBefore >= casts; };
    Say("soak: at start: %s", ResourceCounts(app.Proc()).c_str());
    for (double m = every; m <= minutes + 1e-9; m += every) {
        const bool castsDone = WaitFor(
            enoughCasts,
            std::chrono::duration_cast<std::chrono::milliseconds>(at(m) - std::chrono::steady_clock::now()));
        if (castsDone) {
            Say("soak: %d casts done: %s; casts %d, caught %d, escaped %d", casts, ResourceCounts(app.Proc()).c_str(),
                pond.Stat("casts"), pond.Stat("caught"), pond.Stat("escaped"));
            return;
        }
        Say("soak: %5.1f min: %s; casts %d, caught %d, escaped %d%s", m, ResourceCounts(app.Proc()).c_str(),
            pond.Stat("casts"), pond.Stat("caught"), pond.Stat("escaped"),
            app.Status() == L"Running" ? "" : " (the session is no longer running)");
    }
}

// F2 starts the session; when it does not take, says what the user would see and does what the
// user would do next: presses Start itself. False when the session did not start.
bool StartSession(Quorvel& app) {
    Say("demo: F2 starts the session");
    const auto running = [&] { return app.Status() == L"Running"; };
    if (HoldKeyUntil(
            VK_F2, [&] { return running() || app.MessageBoxOpen(); }, 30s) &&
        running()) {
        return true;
    }
    Say("demo: F2 did not start the session; Quorvel shows:\n%s", app.Describe().c_str());
    if (const auto box = app.WaitForMessageBox(1s))
        app.DismissMessageBox(*box);
    Say("demo: pressing START instead");
    app.Click(app.ByText(L"START - F2"));
    if (!WaitFor(running, 30s)) {
        Say("demo: the session did not start; Quorvel shows:\n%s", app.Describe().c_str());
        return false;
    }
    return true;
}

// Reports each fish as the pond counts it, until `fishWanted` are caught or `minutes` pass.
void ReportCatches(const Pond& pond, int caughtBefore, int fishWanted, double minutes,
                   const std::function<double()>& elapsed) {
    int caught = 0;
    int looted = 0;
    WaitFor(
        [&] {
            const auto stats = pond.Stats();
            const int nowCaught = stats.count("caught") ? stats.at("caught") - caughtBefore : 0;
            const int nowLooted = stats.count("looted") ? stats.at("looted") : 0;
            while (caught < nowCaught) {
                ++caught;
                Say("demo: fish %d caught at %.1f s (%s)", caught, elapsed(), nowLooted > looted ? "looted" : "kept");
            }
            looted = nowLooted;
            return caught >= fishWanted;
        },
        std::chrono::milliseconds(static_cast<long long>(minutes * 60000)));
}

// Hands over to whoever photographs the desktop (scripts/demo.sh): a ".ready" file beside the
// snapshot's path, then waits for its ".done" file.
void WaitForSnapshot(const std::wstring& snapshot) {
    const std::wstring ready = snapshot + L".ready", done = snapshot + L".done";
    DeleteFileW(done.c_str());
    WriteWholeFile(ready, "");
    WaitFor([&] { return FileExists(done); }, 30s);
    DeleteFileW(ready.c_str());
    DeleteFileW(done.c_str());
}

// F3, the summary of the pond's counters since the start, and File > Exit. The demo's exit status.
int StopAndSummarise(Quorvel& app, const Pond& pond, int castsBefore, int caughtBefore,
                     const std::function<double()>& elapsed) {
    Say("demo: F3 stops after the fish under way");
    HoldKeyUntil(VK_F3, [&] { return app.Status() != L"Running"; });
    WaitFor([&] { return app.Status() == L"Not Running"; }, 60s);
    const double seconds = elapsed();
    const auto stats = pond.Stats();
    const int casts = (stats.count("casts") ? stats.at("casts") : 0) - castsBefore;
    const int fish = (stats.count("caught") ? stats.at("caught") : 0) - caughtBefore;
    Say("demo: summary: %d casts, %d fish caught, catch rate %.0f%%, %.1f s (%.1f fish per minute)", casts, fish,
        casts > 0 ? 100.0 * fish / casts : 0.0, seconds, seconds > 0 ? fish * 60.0 / seconds : 0.0);
    std::printf("demo: pond counters:");
    for (const auto& [key, value] : stats)
        std::printf(" %s=%d", key.c_str(), value);
    Say("");
    Say("demo: File > Exit");
    app.ChooseFileMenuItem(L"Exit");
    app.Proc().WaitForExit(10s);
    return fish > 0 ? 0 : 1;
}

}  // namespace

int RunDemo(const DemoOptions& demo) {
    const int fishWanted = demo.fish;
    const double minutes = demo.minutes, soakEvery = demo.soakEvery;
    std::wstring work = demo.work;
    const std::wstring& snapshot = demo.snapshot;
    if (work.empty())
        work = BinaryDir() + L"\\demo-work";
    CreateDirectoryW(work.c_str(), nullptr);
    Say("demo: starting Quorvel");
    Quorvel app(QuorvelExe(), work);
    if (!app.Ready()) {
        Say("demo: Quorvel's window never appeared");
        return 1;
    }
    PondOptions options;
    options.seed = 2024;
    options.position = {WindowRectOf(app.Window()).right + 20, 40};
    if (demo.biteMin >= 0) {
        options.biteMin = demo.biteMin;
        options.biteMax = demo.biteMax;
    }
    options.firstRow = demo.firstRow;
    Say("demo: starting the practice pond");
    Pond pond(options, work + L"\\pond-stats.txt", work);
    if (!pond.Ready()) {
        Say("demo: the pond never opened");
        return 1;
    }

    Say("demo: calibrating as a player does: F5 on the bobber, then the pixel picked from the frame");
    const Calibration calibration =
        CalibrateByPicking(app, pond, [](const std::string& step) { Say("demo:   %s", step.c_str()); });
    if (!calibration.ok) {
        Say("demo: calibration failed: %s", calibration.failure.c_str());
        Say("demo: Quorvel shows:\n%s", app.Describe().c_str());
        return 1;
    }
    Say("demo: bobber colour %06X at X %ld, Y %ld", static_cast<unsigned>(calibration.colour), calibration.position.x,
        calibration.position.y);

    const int castsBefore = pond.Stat("casts");
    const int caughtBefore = pond.Stat("caught");
    Say("demo: the pond before the session: casts=%d caught=%d escaped=%d", castsBefore, caughtBefore,
        pond.Stat("escaped"));
    if (!StartSession(app))
        return 1;
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    if (soakEvery > 0)
        Soak(app, pond, minutes, soakEvery, castsBefore, demo.casts);
    else
        ReportCatches(pond, caughtBefore, fishWanted, minutes, elapsed);
    if (!snapshot.empty())
        WaitForSnapshot(snapshot);
    return StopAndSummarise(app, pond, castsBefore, caughtBefore, elapsed);
}

}  // namespace e2e
