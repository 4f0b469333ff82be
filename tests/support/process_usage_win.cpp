#include "support/process_usage_win.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace test_support {
namespace {

struct ProcessRecord {
    std::uint64_t cpuTime = 0;
    std::map<DWORD, std::uint64_t> threads;  // processor time by thread id
    std::uint32_t handles = 0;
    std::uint64_t workingSet = 0;  // bytes
};

// The process's record in the system's process list.
std::optional<ProcessRecord> FromProcessList(DWORD processId) {
    using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return std::nullopt;
    constexpr ULONG kSystemProcessInformation = 5;
    // The 64-bit layout: the process record, then one record per thread.
    constexpr std::size_t kProcessUserTime = 0x28, kProcessKernelTime = 0x30, kProcessId = 0x50, kHandleCount = 0x60,
                          kWorkingSet = 0x90;
    constexpr std::size_t kThreadsStart = 0x100, kThreadRecord = 0x50, kThreadKernel = 0x00, kThreadUser = 0x08,
                          kThreadId = 0x30;
    std::vector<std::uint8_t> buffer(1 << 20);
    ULONG needed = 0;
    LONG status;
    while ((status = query(kSystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
           static_cast<LONG>(0xC0000004)) {  // STATUS_INFO_LENGTH_MISMATCH
        buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
    }
    if (status < 0)
        return std::nullopt;
    const auto read = [&](std::size_t offset) {
        std::uint64_t value = 0;
        std::memcpy(&value, buffer.data() + offset, sizeof value);
        return value;
    };
    for (std::size_t at = 0;;) {
        ULONG next = 0, threads = 0;
        std::memcpy(&next, buffer.data() + at, sizeof next);
        std::memcpy(&threads, buffer.data() + at + 4, sizeof threads);
        if (read(at + kProcessId) == processId) {
            ProcessRecord record;
            for (ULONG t = 0; t < threads; ++t) {
                const std::size_t thread = at + kThreadsStart + t * kThreadRecord;
                record.threads[static_cast<DWORD>(read(thread + kThreadId))] =
                    read(thread + kThreadKernel) + read(thread + kThreadUser);
            }
            record.cpuTime = read(at + kProcessUserTime) + read(at + kProcessKernelTime);
            record.handles = static_cast<std::uint32_t>(read(at + kHandleCount));
            record.workingSet = read(at + kWorkingSet);
            return record;
        }
        if (next == 0)
            return std::nullopt;
        at += next;
    }
}

}  // namespace

std::pair<std::uint32_t, std::uint64_t> HandlesAndWorkingSet(const ChildProcess& process) {
    const auto record = FromProcessList(process.Id());
    return record ? std::pair{record->handles, record->workingSet} : std::pair<std::uint32_t, std::uint64_t>{0, 0};
}

std::map<DWORD, std::uint64_t> ThreadCpuTimes(const ChildProcess& process) {
    const auto record = FromProcessList(process.Id());
    return record ? record->threads : std::map<DWORD, std::uint64_t>{};
}

std::uint64_t CpuTime(const ChildProcess& process) {
    if (const auto record = FromProcessList(process.Id())) {
        std::uint64_t threadSum = 0;
        for (const auto& [id, time] : record->threads)
            threadSum += time;
        return std::max(threadSum, record->cpuTime);
    }
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.Handle(), &created, &exited, &kernel, &user))
        return 0;
    const auto value = [](FILETIME t) {
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

}  // namespace test_support
