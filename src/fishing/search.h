// The bobber search: sweeps the pointer over the scan area until the indicator pixel of a fresh
// frame shows exactly the bobber colour, which the game shows only while the pointer rests on the
// bobber. All coordinates are window coordinates (from the outer rectangle's top-left corner).
// Each function gets its own copy of the scratch image.
#pragma once

#include <functional>

#include "bmp/bmp.h"
#include "fishing/indicator.h"
#include "input/input.h"
#include "platform/platform.h"

namespace fishing {

// Captures a frame and answers whether the indicator pixel has exactly the bobber colour.
bool IsPointerOnBobber(platform::WindowHandle hwnd, BMP image, const BobberIndicator& indicator);

// The pointer moves only while the game is in front: the player's pointer is theirs while they
// work in another program. A jump or glide that could not move it says so, and the sweep then
// stops where it is, having found nothing.

// Jumps the pointer to (windowX, windowY) plus 0..2 pixels of jitter, unless the pointer is already
// on the bobber; then performs `click` at the target (the search passes ClickMode::None). False
// when the jump was held back.
bool JumpPointerUnlessOnBobber(int windowX,
                               int windowY,
                               ClickMode click,
                               platform::WindowHandle hwnd,
                               BMP image,
                               const BobberIndicator& indicator);

// Glides the pointer in stepCount - 1 straight steps toward (endX, endY) plus jitter, testing
// before each step and stopping where the pointer is on the bobber. False when a step was held
// back.
bool GlidePointerUntilOnBobber(int endX,
                               int endY,
                               int stepCount,
                               int stepDelayMs,
                               platform::WindowHandle hwnd,
                               BMP image,
                               const BobberIndicator& indicator);

// The whole sweep: for each of the eight rows a jump to its start and a glide along it.
// `meanwhile` (when set) runs before each row: what must not wait for the sweep's end (the sound
// that came in, which a listener holds for a limited time).
void SearchForBobber(platform::WindowHandle hwnd,
                     BMP image,
                     const BobberIndicator& indicator,
                     const std::function<void()>& meanwhile = {});

}  // namespace fishing
