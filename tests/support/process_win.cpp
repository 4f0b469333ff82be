#include "support/process_win.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "support/wait_win.h"

namespace test_support {

ChildProcess::ChildProcess(const std::wstring& executable,
                           const std::wstring& arguments,
                           const std::wstring& workingDirectory,
                           HANDLE errorOutput) {
    std::wstring commandLine = L"\"" + executable + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (errorOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = errorOutput;
    }
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, errorOutput != nullptr, 0, nullptr,
                       workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &info)) {
        handle_.reset(info.hProcess);
        CloseHandle(info.hThread);
        id_ = info.dwProcessId;
    } else {
        // The test then fails on Started(); this says why.
        const DWORD error = GetLastError();
        wchar_t text[256] = L"";
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                       static_cast<DWORD>(std::size(text)), nullptr);
        std::fwprintf(stderr, L"could not start %ls: error %lu: %ls\n", commandLine.c_str(), error, text);
    }
}

ChildProcess ChildProcess::Attach(DWORD processId) {
    ChildProcess process;
    process.handle_.reset(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
    if (process.handle_)
        process.id_ = processId;
    return process;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Terminate();
        handle_ = std::move(other.handle_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool ChildProcess::Running() const {
    return handle_ && WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds deadline) {
    return !handle_ || WaitFor([&] { return !Running(); }, deadline);
}

std::optional<DWORD> ChildProcess::ExitCode() const {
    DWORD code = 0;
    if (!handle_ || Running() || !GetExitCodeProcess(handle_.get(), &code))
        return std::nullopt;
    return code;
}

void ChildProcess::Terminate() {
    if (Running()) {
        TerminateProcess(handle_.get(), 1);
        WaitForSingleObject(handle_.get(), 10000);
    }
}

}  // namespace test_support
