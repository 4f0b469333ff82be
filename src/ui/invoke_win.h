// The blocking hand-off from a worker thread to a window's own thread: the worker sends the
// window a registered message that carries a callable, and SendMessage returns only once the
// window's thread has run it. The window's thread never waits for a worker.
#pragma once

#include <windows.h>

#include <functional>

namespace ui {

// Runs `action` on the thread that owns `window` and waits until it has run. On the window's own
// thread it runs at once. Nothing runs when the window no longer exists.
void InvokeOn(HWND window, const std::function<void()>& action);

// For window procedures: runs the callable of a hand-off message and returns true, or returns
// false for any other message.
bool HandleInvoke(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ui
