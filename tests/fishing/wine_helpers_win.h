// Small helpers for the fishing cycle's tests under Wine: waiting on conditions with a deadline
// and a pond.exe process that is ended with the test.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/win_handles.h"

namespace fishing_test {

// A path under the build tree, as Windows sees it (drive Z:, backslashes).
inline std::wstring BuildPath(const std::string& relative) {
    std::string narrow = std::string(QUORVEL_BINARY_DIR) + "/" + relative;
    std::wstring wide(narrow.begin(), narrow.end());
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return wide;
}

inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// The pond's stats file: one "name=value" line per counter.
inline std::map<std::string, int> ReadStats(const std::wstring& path) {
    std::map<std::string, int> stats;
    std::ifstream in{std::filesystem::path(path)};
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            stats[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return stats;
}

// pond.exe with the given arguments, terminated when this object goes.
class PondProcess {
  public:
    explicit PondProcess(const std::wstring& arguments) {
        std::wstring command = L"\"" + BuildPath("src/pond/pond.exe") + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            process_.reset(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    ~PondProcess() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    bool started() const { return static_cast<bool>(process_); }

  private:
    win::KernelHandle process_;
};

}  // namespace fishing_test
