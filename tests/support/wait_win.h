// Waiting under Wine: on a condition, with a deadline, never on a fixed sleep.
#pragma once

#include <chrono>
#include <functional>

namespace test_support {

using namespace std::chrono_literals;

// Polls `condition` every few milliseconds until it holds or `deadline` passes, dispatching the
// calling thread's window messages meanwhile (a test's own windows stay responsive); says
// whether it held. The condition is checked at least once, also with a deadline of zero.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 15s);

// Dispatches the calling thread's pending window messages.
void PumpMessages();

}  // namespace test_support
