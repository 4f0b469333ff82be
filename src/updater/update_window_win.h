// The update window and the start-up clean-up, for the main window.
#pragma once

#include <windows.h>

namespace updater {

// Opens a new update window beside `owner` without blocking it; every call opens another one.
// The window checks for a new release at once and offers to install it.
void ShowUpdateWindow(HWND owner);

// For the main window's load: deletes "update.txt" (working directory), then "QuorvelOLD.exe"
// beside the program. Failures are ignored.
void RemoveUpdateLeftovers();

}  // namespace updater
