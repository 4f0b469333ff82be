// The demonstration (scripts/demo.sh) and the soak, run by app_e2e_tests.exe --demo.
#pragma once

#include <string>

namespace e2e {

// Starts Quorvel and the practice pond in `work` (the build tree's demo-work when empty),
// calibrates as a user does, presses F2 and fishes until `fishWanted` fish are caught or `minutes`
// have passed, then F3 and File > Exit; prints each step and a summary. 0 when a fish was caught.
//
// With `soakEvery` > 0 a soak instead: fishes for `minutes` and prints Quorvel's handle, GDI and
// USER object counts and working set every `soakEvery` minutes.
// With a `snapshot` path, before stopping it creates PATH.ready and waits (up to 30 s) for
// PATH.done, so that a script outside can photograph the desktop while everything is shown.
int RunDemo(int fishWanted, double minutes, std::wstring work, const std::wstring& snapshot, double soakEvery);

}  // namespace e2e
