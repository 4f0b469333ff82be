#include "support/peer_window_win.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/build_paths_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace test_support {

PeerWindow::PeerWindow(const std::string& program, const std::string& name)
    : title_(L"Quorvel " + Widen(name) + L" " + std::to_wstring(GetCurrentProcessId())),
      logPath_(name + "_" + std::to_string(GetCurrentProcessId()) + ".log") {
    std::remove(logPath_.c_str());
    process_ = ChildProcess(Widen(program), L"\"" + title_ + L"\" \"" + Widen(logPath_) + L"\"");
}

PeerWindow::~PeerWindow() {
    process_.Terminate();  // first, so that nothing holds the log any more
    std::remove(logPath_.c_str());
}

HWND PeerWindow::WaitUntilInFront() const {
    HWND window = nullptr;
    if (!WaitFor([&] { return (window = FindTopLevelOf(process_.Id(), title_)) != nullptr; }))
        return nullptr;
    return BringToFront(window, std::chrono::seconds(15)) ? window : nullptr;
}

std::vector<std::string> PeerWindow::Lines(bool withMoves) const {
    std::ifstream in(logPath_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (withMoves || line.rfind("MOUSEMOVE", 0) != 0)
            lines.push_back(line);
    return lines;
}

std::string PeerWindow::Text() const {
    std::ostringstream s;
    for (const auto& line : Lines(true))
        s << line << "\n";
    return s.str();
}

}  // namespace test_support
