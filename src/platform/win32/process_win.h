// Process-level helpers for the Windows programs (not part of the portable seam).
#pragma once

#include <string>

namespace win {

// Full path of the running executable.
std::wstring OwnExecutablePath();

// The folder that holds the running executable, without a trailing separator.
std::wstring OwnExecutableFolder();

// Starts `executable` with this process's own command-line arguments (the program name is
// replaced by `executable`) in the current working directory. True when the process started.
bool StartWithSameArguments(const std::wstring& executable);

// Ends the process at once, wherever its threads stand, leaving the last captured frame on the
// clipboard. The action given to RunBeforeExit runs first.
[[noreturn]] void ExitProgram();

// The one action every way out of the program takes before it ends (the program releases the
// keys and buttons it holds down). Replaces any earlier one.
void RunBeforeExit(void (*action)());

// Starts the running executable again with the same command line, then ends this process.
// Returns only if the new process could not be started.
void RestartProgram();

}  // namespace win
