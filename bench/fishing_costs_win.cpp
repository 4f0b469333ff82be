// Costs of the fishing cycle's steps under Windows (or Wine), capturing pond.exe's window, and
// optionally the catch rate of a real session against pond.exe with its default options.
// Run: scripts/wine-bed.sh <build-dir> wine <build-dir>/tests/fishing/fishing_costs_win.exe [pond.exe] [casts]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "fishing/contract.h"
#include "fishing/session.h"
#include "fishing_costs.h"

namespace {

// The main window's defaults (wait 17 s, Dark Mode, Autoloot on), calibrated for the pond's
// default indicator; stops after `casts` fishing cycles.
class PondSessionHost : public fishing::SessionHost {
  public:
    explicit PondSessionHost(int casts) : casts_(casts) {}
    std::wstring BobberXText() override { return L"816"; }
    std::wstring BobberYText() override { return L"650"; }
    std::wstring WaitTimeText() override { return L"17"; }
    bool AutolootChecked() override { return true; }
    int RedColor() override { return 255; }
    int GreenColor() override { return 209; }
    int BlueColor() override { return 0; }
    int Mode() override { return fishing::kModeDark; }
    void AppendLog(const std::string& text) override { scans_ += text.find("Scanning for Fish") != std::string::npos; }
    bool CancellationPending() override { return scans_ >= casts_; }
    void ShowNotRunning() override {}
    void EnableScreenshotButton() override {}
    void EnableStartButton() override {}

  private:
    int casts_;
    int scans_ = 0;
};

std::map<std::string, int> ReadStats(const char* path) {
    std::map<std::string, int> stats;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) stats[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return stats;
}

void PrintSession(int casts) {
    const auto start = std::chrono::steady_clock::now();
    PondSessionHost host(casts);
    fishing::RunSession(host);
    Sleep(1500);  // the last catch reaches the stats file
    const double hours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3600.0;
    auto stats = ReadStats("fishing_costs_pond_stats.txt");
    std::printf("real session against pond.exe (default options), %d casts in %.1f min:\n", casts, hours * 60);
    std::printf("  bites %d  caught %d  looted %d  escaped %d  early %d  catch rate %.1f%%  %.0f fish/h\n",
                stats["bites"], stats["caught"], stats["looted"], stats["escaped"], stats["early"],
                stats["bites"] ? 100.0 * stats["caught"] / stats["bites"] : 0.0, stats["caught"] / hours);
}

}  // namespace

int main(int argc, char** argv) {
    // pond.exe beside this program's build tree: <build>/src/pond/pond.exe.
    std::wstring pond =
        argc > 1 ? std::wstring(argv[1], argv[1] + std::strlen(argv[1])) : L"..\\..\\src\\pond\\pond.exe";
    const int casts = argc > 2 ? std::atoi(argv[2]) : 0;
    std::wstring command = L"\"" + pond + L"\" --pos 40,30 --stats fishing_costs_pond_stats.txt";
    DeleteFileW(L"fishing_costs_pond_stats.txt");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start %ls\n", pond.c_str());
        return 1;
    }
    platform::WindowHandle hwnd = platform::kNoWindow;
    for (int i = 0; i < 400 && !hwnd; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hwnd = fishing::FindGameWindow();
    }
    if (hwnd) {
        fishing::ResizeGameWindow(hwnd);
        fishing::FocusGameWindow(hwnd);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        fishing_bench::PrintCosts("Windows (Wine)", hwnd, 31);
        if (casts > 0) PrintSession(casts);
    } else {
        std::printf("pond.exe never showed its window\n");
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    DeleteFileW(L"fishing_costs_pond_stats.txt");
    return hwnd ? 0 : 1;
}
