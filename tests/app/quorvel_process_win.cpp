// Starting Quorvel.exe, or taking over a running instance; the process ends with the driver's
// object (see test_support::ChildProcess).
#include "app/quorvel_win.h"

#include "support/build_paths_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {

using namespace test_support;

std::wstring QuorvelExe() {
    return BuildPath("src/app/Quorvel.exe");
}

Quorvel::Quorvel(const std::wstring& executable, const std::wstring& workingDirectory)
    : process_(executable, L"", workingDirectory) {
    WaitFor([&] { return (window_ = FindTopLevelOf(process_.Id(), L"Quorvel")) != nullptr; }, 30s);
}

Quorvel::Quorvel(HWND window) : process_(ChildProcess::Attach(OwnerProcess(window))), window_(window) {}

}  // namespace e2e
