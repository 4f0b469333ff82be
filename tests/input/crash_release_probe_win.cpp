// A program that fails on purpose with the left button held down, as Quorvel would if it faulted
// in the middle of a click: it takes the window titled by its argument as the game, presses the
// button there with the input operations and then reads through a null pointer. Quorvel's crash
// action must let go of the button.
#include <windows.h>

#include "input/input.h"
#include "platform/win32/crash_win.h"
#include "platform/win32/win_handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    // No crash dialog or debugger: the process ends as soon as the action has run.
    win::RunOnCrash(ReleaseHeldInputAfterCrash, win::AfterCrash::EndAtOnce);
    const HWND game = FindWindowW(nullptr, argv[1]);
    if (!game)
        return 3;
    ClickDown(0, 0, win::FromHwnd(game));
    if (!platform::IsKeyDown(VK_LBUTTON))
        return 4;  // the press was held back: nothing to let go of
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
