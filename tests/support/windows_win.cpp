/*
 * Reads window properties through Win32 and builds the searches on them: each search walks a
 * snapshot from VisibleTopLevelWindows and compares title, class or owning process exactly. The
 * searches use TitleOf rather than WindowText, so a window that is busy or hung does not hold them
 * up. A window may close between the snapshot and the reading; its title then reads as empty.
 */
#include "support/windows_win.h"

#include "support/wait_win.h"

namespace test_support {

std::wstring WindowText(HWND window) {
    constexpr UINT kPatience = 5000;  // ms for a window whose thread is busy
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kPatience, &length))
        return {};
    // One more than the length, because WM_GETTEXT counts the terminator in the buffer size it is
    // given; the count it returns leaves the terminator out, so the resize below drops it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                             reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, kPatience, &copied)) {
        return {};
    }
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return title;
}

std::wstring ClassName(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

RECT WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT RectIn(HWND window, HWND reference) {
    RECT r = WindowRectOf(window);
    // A RECT is laid out as two POINTs, so both corners are converted in one call; a null source
    // window means screen coordinates.
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

POINT ClientOrigin(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

DWORD OwnerProcess(HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner;
}

std::vector<HWND> VisibleTopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            // TRUE goes on to the next window; FALSE would end the enumeration early.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND FindTopLevel(const std::wstring& title, HWND except) {
    for (HWND window : VisibleTopLevelWindows()) {
        if (window != except && TitleOf(window) == title)
            return window;
    }
    return nullptr;
}

std::vector<HWND> TopLevelWindowsOfClass(const std::wstring& className) {
    std::vector<HWND> found;
    for (HWND window : VisibleTopLevelWindows()) {
        if (ClassName(window) == className)
            found.push_back(window);
    }
    return found;
}

HWND FindTopLevelOf(DWORD processId, const std::wstring& title) {
    for (HWND window : VisibleTopLevelWindows()) {
        if (OwnerProcess(window) == processId && TitleOf(window) == title)
            return window;
    }
    return nullptr;
}

bool BringToFront(HWND window, std::chrono::milliseconds deadline) {
    // Asked again while it is not there: a window that opens meanwhile may take the front first.
    return WaitFor(
        [&] {
            // Success is read from the actual foreground window, not from what SetForegroundWindow
            // returns, so a request shows its effect in the next round.
            if (GetForegroundWindow() == window)
                return true;
            SetForegroundWindow(window);
            return false;
        },
        deadline);
}

}  // namespace test_support
