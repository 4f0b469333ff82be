/*
 * Locates the running executable, relaunches it with the same arguments and ends the process. A
 * restart starts the new process first and takes the exit path only if that worked, so a failed
 * launch leaves this one running.
 */
#include "platform/win32/process_win.h"

#include <windows.h>

#include <vector>

#include "platform/win32/frame_capture_win.h"
#include "platform/win32/win_handles.h"

namespace win {
namespace {

// The arguments part of this process's command line: what follows the program name.
std::wstring OwnArguments() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    return p;  // keeps its leading separator, if any
}

void (*g_beforeExit)() = nullptr;

}  // namespace

void RunBeforeExit(void (*action)()) {
    g_beforeExit = action;
}

std::wstring OwnExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A path that does not fit returns the buffer size itself: 300 characters in 260 slots
        // give 260, so the loop retries with 520.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring OwnExecutableFolder() {
    std::wstring path = OwnExecutablePath();
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

bool StartWithSameArguments(const std::wstring& executable) {
    // No space is added after the quote, because OwnArguments keeps the separator: `"a.exe" -x`
    // gives ` -x`.
    std::wstring commandLine = L"\"" + executable + L"\"" + OwnArguments();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return false;
    }
    // Closing these handles on return does not end the started process.
    KernelHandle process(pi.hProcess), thread(pi.hThread);
    return true;
}

void ExitProgram() {
    if (g_beforeExit)
        g_beforeExit();
    // Must precede ExitProcess, which never returns.
    SettleClipboard();
    ExitProcess(0);
}

void RestartProgram() {
    if (StartWithSameArguments(OwnExecutablePath())) ExitProgram();
}

}  // namespace win
