// The demonstration (scripts/demo.sh) and the soak, run by app_e2e_tests.exe --demo.
#pragma once

#include <string>

namespace e2e {

struct DemoOptions {
    int fish = 10;
    double minutes = 5;
    std::wstring work;
    std::wstring snapshot;
    double soakEvery = 0;
    int casts = 0;      // soak only: ends once the session has cast this often (0: by minutes alone)
    int biteMin = -1;   // the pond's bite, milliseconds after landing (-1: the driver's usual)
    int biteMax = -1;
    bool firstRow = false;  // every bobber lands across the sweep's first row
};

// Starts Quorvel and the practice pond in `work` (the build tree's demo-work when empty),
// calibrates as a user does, presses F2 and fishes until `fishWanted` fish are caught or `minutes`
// have passed, then F3 and File > Exit; prints each step and a summary. 0 when a fish was caught.
//
// With `soakEvery` > 0 a soak instead: fishes for `minutes` and prints Quorvel's handle, GDI and
// USER object counts and working set every `soakEvery` minutes, ending early once the session
// has cast `casts` times when that is above 0.
// With a `snapshot` path, before stopping it creates PATH.ready and waits (up to 30 s) for
// PATH.done, so that a script outside can photograph the desktop while everything is shown.
int RunDemo(const DemoOptions& options);

}  // namespace e2e
