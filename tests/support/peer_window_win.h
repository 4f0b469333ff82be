// The peer window program (tests/platform/peer_window_win.cpp) in a process of its own: a window
// with a unique title that logs the key, button and pointer messages it receives, one a line.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/process_win.h"

namespace test_support {

class PeerWindow {
  public:
    // Starts `program`; `name` makes its title and its log file unique to this test process.
    PeerWindow(const std::string& program, const std::string& name);
    ~PeerWindow();
    PeerWindow(const PeerWindow&) = delete;
    PeerWindow& operator=(const PeerWindow&) = delete;

    bool Started() const { return process_.Started(); }
    const std::wstring& Title() const { return title_; }
    // Waits for the window to appear and brings it to the front (a game is in front while it is
    // played); its handle, or nullptr when it never appeared or never came to the front.
    HWND WaitUntilInFront() const;
    // The logged messages, pointer moves left out unless asked for.
    std::vector<std::string> Lines(bool withMoves = false) const;
    // The whole log.
    std::string Text() const;

  private:
    std::wstring title_;
    std::string logPath_;
    ChildProcess process_;
};

}  // namespace test_support
