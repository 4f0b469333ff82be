// Quorvel's entry point: themed controls, the main window and its message loop.
#include <windows.h>

#include <commctrl.h>

#include "app/main_window_win.h"
#include "input/input.h"
#include "platform/win32/crash_win.h"
#include "platform/win32/process_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    // The program runs elevated: libraries loaded on demand come from System32 only, never from
    // the working directory or the PATH.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // Closing the window, Exit, Restart and an update's restart may come in the middle of a
    // catch: whatever the session holds down is let go first, for good (the session's thread,
    // still running, sends no press after it), so no key or button stays down for the whole
    // desktop. A fault that ends the process lets go of it too.
    win::RunBeforeExit(ReleaseHeldInputForGood);
    win::RunOnCrash(ReleaseHeldInputAfterCrash);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    LoadLibraryW(L"Msftedit.dll");  // the log's rich edit control

    app::MainWindow window;
    if (!window.Open())
        return 1;
    window.Show(showCommand);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the controls as in a dialog.
        const HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if ((root == window.Handle() || app::IsLureWindow(root)) && IsDialogMessageW(root, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window is gone. Background workers may still be running (a session in the middle of a
    // cast, the hotkey poller): the program ends here at once, wherever they stand, as Exit and
    // closing the window promise. (Leaving this scope would wait for them.)
    win::ExitProgram();
}
