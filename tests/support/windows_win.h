// Reading other processes' windows as a user (or an accessibility tool) sees them: texts, classes,
// places, owners, and the top-level windows on the desktop.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace test_support {

// The window's text as the window itself gives it (WM_GETTEXT: what a control shows now, also in
// another process); gives up on a window that does not answer.
std::wstring WindowText(HWND window);
// A top-level window's title as the system keeps it, read without asking the window.
std::wstring TitleOf(HWND window);
std::wstring ClassName(HWND window);
// The window's outer rectangle in screen coordinates.
RECT WindowRectOf(HWND window);
// The window's rectangle in the client coordinates of `reference`.
RECT RectIn(HWND window, HWND reference);
// The screen position of the window's client origin.
POINT ClientOrigin(HWND window);
// The id of the process that owns the window.
DWORD OwnerProcess(HWND window);

// Visible top-level windows of the desktop, front to back.
std::vector<HWND> VisibleTopLevelWindows();
// The first visible top-level window with this title, other than `except`; nullptr when none.
HWND FindTopLevel(const std::wstring& title, HWND except = nullptr);
// The visible top-level windows of this window class.
std::vector<HWND> TopLevelWindowsOfClass(const std::wstring& className);
// The first visible top-level window with this title that `processId` owns; nullptr when none.
HWND FindTopLevelOf(DWORD processId, const std::wstring& title);

// Asks for the window to come to the foreground until it has; says whether it did.
bool BringToFront(HWND window, std::chrono::milliseconds deadline = std::chrono::seconds(2));

}  // namespace test_support
