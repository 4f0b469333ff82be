// The user's calibration of Quorvel against the practice pond, done as a user does it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/practice_pond_win.h"
#include "app/quorvel_win.h"

namespace e2e {

struct Calibration {
    bool ok = false;
    std::string failure;
    POINT position{};  // the bobber colour position, in frame pixels
    std::uint32_t colour = 0;
    bool clipboardHeldFrame = false;
};

// Casts, finds the bobber with the pointer, takes the screenshot with F5, shows the frame from the
// clipboard in a viewer over the game, picks the indicator colour from it with the ink button and
// Enter, and types the position into the boxes. `note` hears of each step.
using Note = std::function<void(const std::string&)>;
Calibration CalibrateAsUser(Quorvel& app, Pond& pond, const Note& note);

// Casts, finds the bobber with the pointer, takes the screenshot with F5, opens File ▸ Pick
// Bobber Pixel… and clicks the indicator pixel in the frame it shows. `beforeClick`, when given,
// runs with the pick window open and the pointer on that pixel.
Calibration CalibrateByPicking(Quorvel& app, Pond& pond, const Note& note,
                               const std::function<void(HWND pickWindow)>& beforeClick = {});

// The open pick window of Quorvel's process, or null.
HWND PickPixelWindow(const Quorvel& app);

}  // namespace e2e
