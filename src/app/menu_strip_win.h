// A menu bar drawn as a strip inside the client area, so that the window's other controls keep
// their client positions: each item opens its drop-down menu when clicked, and the chosen
// command reaches the top-level window as WM_COMMAND with no control.
#pragma once

#include <windows.h>

namespace app {

inline constexpr wchar_t kMenuStripClass[] = L"Quorvel.MenuStrip";

void RegisterMenuStripClass();

// Adds an item that opens `menu` (owned by the caller) after the strip's existing items.
void AddMenuStripItem(HWND strip, const wchar_t* text, HMENU menu);

}  // namespace app
