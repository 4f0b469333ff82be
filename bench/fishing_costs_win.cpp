// Costs of the fishing cycle's steps under Windows (or Wine), capturing pond.exe's window.
// Run: scripts/wine-bed.sh <build-dir> wine <build-dir>/tests/fishing/fishing_costs_win.exe
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "fishing/contract.h"
#include "fishing_costs.h"

int main(int argc, char** argv) {
    // pond.exe beside this program's build tree: <build>/src/pond/pond.exe.
    std::wstring pond =
        argc > 1 ? std::wstring(argv[1], argv[1] + std::strlen(argv[1])) : L"..\\..\\src\\pond\\pond.exe";
    std::wstring command = L"\"" + pond + L"\" --pos 40,30";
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
    } else {
        std::printf("pond.exe never showed its window\n");
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return hwnd ? 0 : 1;
}
