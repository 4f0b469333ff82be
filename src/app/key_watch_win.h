// Wakes a polling loop when one of a few keys is pressed anywhere on the desktop.
//
// The hotkey poller tests the asynchronous key state about every millisecond while a hotkey is
// held. While none is held it need not wake a thousand times a second beside the game: a
// low-level keyboard hook on a thread of its own (which never blocks, so it never delays anyone's
// typing) signals an event when one of the keys goes down, and the poller waits on that event.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace app {

class KeyWatch {
  public:
    explicit KeyWatch(std::initializer_list<int> virtualKeys);
    KeyWatch(const KeyWatch&) = delete;
    KeyWatch& operator=(const KeyWatch&) = delete;

    // Waits until one of the keys is pressed or `milliseconds` pass; true when a key was pressed.
    // The hook hears of a press before the key state shows it: poll closely for a while after.
    bool Wait(DWORD milliseconds);

  private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    HANDLE pressed_ = nullptr;  // auto-reset; lives as long as the process
};

}  // namespace app
