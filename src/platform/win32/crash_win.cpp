#include "platform/win32/crash_win.h"

#include <windows.h>

#include <cstdlib>
#include <exception>

namespace win {
namespace {

void (*g_onCrash)() = nullptr;
AfterCrash g_after = AfterCrash::SystemHandling;

LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS*) {
    if (g_onCrash)
        g_onCrash();
    // The system's own handling goes on (the error report, a debugger, the end of the process), or
    // the process ends here.
    return g_after == AfterCrash::SystemHandling ? EXCEPTION_CONTINUE_SEARCH : EXCEPTION_EXECUTE_HANDLER;
}

void OnUncaughtException() {
    if (g_onCrash)
        g_onCrash();
    std::abort();
}

}  // namespace

void RunOnCrash(void (*action)(), AfterCrash after) {
    g_onCrash = action;
    g_after = after;
    SetUnhandledExceptionFilter(OnUnhandledFault);
    std::set_terminate(OnUncaughtException);
}

}  // namespace win
