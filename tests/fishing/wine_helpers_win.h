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
#include "wine_support_win.h"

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

using wine_test::WaitFor;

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
class PondProcess : public wine_test::ChildProcess {
  public:
    explicit PondProcess(const std::wstring& arguments)
        : ChildProcess(L"\"" + BuildPath("src/pond/pond.exe") + L"\" " + arguments) {}
};

}  // namespace fishing_test
