// What another process uses of the machine, as the system's process list tells: Wine answers
// GetProcessTimes and GetProcessHandleCount for another process with the caller's own figures
// (or 0), but fills the process list from each thread's real accounting.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <utility>

#include "support/process_win.h"

namespace test_support {

// Processor time (user + kernel) the process has used, in 100 ns units.
std::uint64_t CpuTime(const ChildProcess& process);
// The same per thread, by thread id.
std::map<DWORD, std::uint64_t> ThreadCpuTimes(const ChildProcess& process);
// Kernel handles and working set (bytes); zeros when the list does not show the process.
std::pair<std::uint32_t, std::uint64_t> HandlesAndWorkingSet(const ChildProcess& process);

}  // namespace test_support
