// Keys and the mouse as a user works them: input injected with SendInput, which the desktop gives
// to whichever window has the foreground or lies under the pointer.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

void KeyDown(WORD virtualKey);
void KeyUp(WORD virtualKey);
void PressKey(WORD virtualKey);
// Types text with the keys of a US keyboard: digits, letters, '-', '.', the space and backspace;
// other characters are left out.
void TypeKeys(const std::wstring& text);
// Holds a key until `condition` holds (or the deadline passes), repeating its key-down as a held
// key does, then lets it go; says whether the condition held.
bool HoldKeyUntil(WORD virtualKey,
                  const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Holds a key down for `held`, then lets it go: one key-down, no typematic repeats. (Under Wine a
// window that gains the focus takes the X server's keyboard state, which knows nothing of injected
// keys and lets them go; a repeat after that would read as a new press, which a real held key,
// known to the X server, never does.)
void HoldKeyFor(WORD virtualKey, std::chrono::milliseconds held);

// Places the pointer (with an absolute move, so that the window under it hears of it) and waits
// until it stands there.
void MovePointer(int x, int y);
// One mouse button event (MOUSEEVENTF_LEFTDOWN, ...) where the pointer stands.
void SendMouseButton(DWORD flags);
// A left click at a screen point, or in the middle of a window.
void ClickAt(int x, int y);
void ClickWindow(HWND window);

}  // namespace test_support
