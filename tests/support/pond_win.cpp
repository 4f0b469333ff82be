#include "support/pond_win.h"

#include <cstdlib>
#include <fstream>

#include "support/build_paths_win.h"
#include "support/windows_win.h"

namespace test_support {

std::wstring PondExe() {
    return BuildPath("src/pond/pond.exe");
}

HWND FindPondWindow(DWORD processId) {
    return FindTopLevelOf(processId, L"World of Warcraft");
}

std::map<std::string, int> ReadPondStats(const std::filesystem::path& path) {
    std::map<std::string, int> stats;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            stats[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    return stats;
}

int PondStat(const std::filesystem::path& path, const std::string& name) {
    const auto stats = ReadPondStats(path);
    const auto it = stats.find(name);
    return it == stats.end() ? 0 : it->second;
}

}  // namespace test_support
