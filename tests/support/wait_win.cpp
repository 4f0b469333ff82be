/*
 * Waits by polling: each round dispatches the thread's messages, tests the condition, then looks
 * at the deadline and sleeps briefly.
 */
#include "support/wait_win.h"

#include <windows.h>

#include <thread>

namespace test_support {

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    // The steady clock keeps the deadline right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        PumpMessages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace test_support
