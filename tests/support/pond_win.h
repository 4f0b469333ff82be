// The practice pond (pond.exe) from outside: where the build puts it, its window, and the counters
// it keeps in its stats file.
#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

namespace test_support {

// pond.exe in the build tree.
std::wstring PondExe();

// The pond window ("World of Warcraft") that the process shows, once it shows; nullptr before.
HWND FindPondWindow(DWORD processId);

// The stats file: one "name=value" line per counter; empty while there is no file.
std::map<std::string, int> ReadPondStats(const std::filesystem::path& path);
// One counter of it; 0 while the file does not have it.
int PondStat(const std::filesystem::path& path, const std::string& name);

}  // namespace test_support
