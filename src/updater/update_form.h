// The update window and the start-up clean-up, for the main window (Windows only).
#pragma once

#include <windows.h>

// Creates a new update window and shows it without blocking `owner`; every call opens another one.
void ShowUpdateForm(HWND owner);

// For the main window's load: deletes "update.txt" (working directory), then "QuorvelOLD.exe"
// beside the program. Failures are ignored.
void RemoveUpdateLeftovers();
