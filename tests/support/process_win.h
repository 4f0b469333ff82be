// A child process that never outlives its test: whoever holds it last ends it.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/win32/win_handles.h"

namespace test_support {

class ChildProcess {
  public:
    ChildProcess() = default;
    // Starts `executable` (a path, or a name found as CreateProcess finds one) with `arguments`,
    // in `workingDirectory` (the test's own when empty). With `errorOutput` (an inheritable
    // handle) the child writes its standard error there.
    explicit ChildProcess(const std::wstring& executable,
                          const std::wstring& arguments = L"",
                          const std::wstring& workingDirectory = L"",
                          HANDLE errorOutput = nullptr);
    // Takes over a running process by its id (one that another process started), to end it too.
    static ChildProcess Attach(DWORD processId);
    ~ChildProcess() { Terminate(); }
    ChildProcess(ChildProcess&&) noexcept = default;
    // Ends the process held so far before taking over the other one.
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return static_cast<bool>(handle_); }
    bool Running() const;
    // Waits for the process to end by itself; true once it has (or when there is none).
    bool WaitForExit(std::chrono::milliseconds deadline);
    // Its exit code once it has ended.
    std::optional<DWORD> ExitCode() const;
    // Ends the process if it still runs and waits until it has gone.
    void Terminate();

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return handle_.get(); }

  private:
    win::KernelHandle handle_;
    DWORD id_ = 0;
};

}  // namespace test_support
