// Helpers shared by the tests that run under Wine: waiting on a condition with a deadline, a
// child process that never outlives its test, and the peer window that logs what it receives.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win_handles.h"

namespace wine_test {

// Polls `condition` until it holds or the deadline passes; says whether it held.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(10),
                    std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(poll);
    }
    return condition();
}

inline std::wstring Widen(const std::string& s) {
    return {s.begin(), s.end()};
}

// A process started from a command line and terminated (and waited for) when this object goes.
class ChildProcess {
  public:
    explicit ChildProcess(std::wstring commandLine) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            process_.reset(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    ~ChildProcess() { Stop(); }
    // Terminates the process and waits for it to end; does nothing once it has been stopped.
    void Stop() {
        if (process_) {
            TerminateProcess(process_.get(), 0);
            WaitForSingleObject(process_.get(), 5000);
            process_.reset();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return static_cast<bool>(process_); }
    HANDLE handle() const { return process_.get(); }

  private:
    win::KernelHandle process_;
};

// The peer window program (tests/platform/peer_window_win.cpp) in a process of its own: a window
// with a unique title that logs the key, button and pointer messages it receives, one a line.
class PeerWindow {
  public:
    PeerWindow(const std::string& program, const std::string& name)
        : title_(L"Quorvel " + Widen(name) + L" " + std::to_wstring(GetCurrentProcessId())),
          logPath_(name + "_" + std::to_string(GetCurrentProcessId()) + ".log"),
          process_((std::remove(logPath_.c_str()),
                    L"\"" + Widen(program) + L"\" \"" + title_ + L"\" \"" + Widen(logPath_) + L"\"")) {}
    ~PeerWindow() {
        process_.Stop();  // first, so that nothing holds the log any more
        std::remove(logPath_.c_str());
    }
    bool started() const { return process_.started(); }
    const std::wstring& title() const { return title_; }
    // Waits for the window to appear and brings it to the front (a game is in front while it is
    // played); its handle, or 0 when it never appeared or never came to the front.
    platform::WindowHandle WaitUntilInFront() const {
        platform::WindowHandle window = 0;
        if (!WaitFor([&] { return (window = platform::FindTopLevelWindow(title_)) != 0; }))
            return 0;
        platform::BringToForeground(window);
        return WaitFor([&] { return GetForegroundWindow() == win::ToHwnd(window); }) ? window : 0;
    }
    // The logged messages, pointer moves left out unless asked for.
    std::vector<std::string> Lines(bool withMoves = false) const {
        std::ifstream in(logPath_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (withMoves || line.rfind("MOUSEMOVE", 0) != 0)
                lines.push_back(line);
        return lines;
    }
    std::string Text() const {
        std::ostringstream s;
        for (const auto& line : Lines(true))
            s << line << "\n";
        return s.str();
    }

  private:
    std::wstring title_;
    std::string logPath_;
    ChildProcess process_;
};

}  // namespace wine_test
