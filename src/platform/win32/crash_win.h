// The last thing a failing process does: an unhandled fault (an access violation, say) or an
// uncaught C++ exception runs one action before the system ends the process as it would anyway.
#pragma once

namespace win {

// How the process ends after the action: as the system ends a failing process (its error report
// on Windows, the crash dialog and debugger under Wine), or at once with the fault's code.
enum class AfterCrash { SystemHandling, EndAtOnce };

// `action` runs on a damaged process: it must take no lock and allocate nothing.
void RunOnCrash(void (*action)(), AfterCrash after = AfterCrash::SystemHandling);

}  // namespace win
