// The bobber search: sweeps the pointer over the scan area until the pixel at the bobber colour
// position (X, Y) of a fresh frame shows exactly the bobber colour (R, G, B), which the game shows
// only while the pointer rests on the bobber. All coordinates are window coordinates (from the
// outer rectangle's top-left corner). Each function gets its own copy of the scratch image.
#pragma once

#include "bmp/bmp.h"
#include "platform/platform.h"

namespace fishing {

// Captures a frame and answers whether pixel (X, Y) has exactly the colour (R, G, B).
bool correctFish(platform::WindowHandle hwnd, BMP image, int R, int G, int B, int X, int Y);

// Jumps the pointer to (x, y) plus 0..2 pixels of jitter, unless the pointer is already on the
// bobber; then performs click mode `rmouse` at the target (the search passes 0: none).
void teleportMouse(int x, int y, int rmouse, platform::WindowHandle hwnd, BMP image, int R, int G, int B, int X, int Y);

// Glides the pointer in stepCount - 1 straight steps toward (endX, endY) plus jitter, testing
// before each step and stopping where the test holds.
void newMouseMove(int endX,
                  int endY,
                  int stepCount,
                  int stepDelay,
                  platform::WindowHandle hwnd,
                  BMP image,
                  int R,
                  int G,
                  int B,
                  int X,
                  int Y);

// The whole sweep: for each of the eight rows a teleport to its start and a glide along it.
void scanForFish(platform::WindowHandle hwnd, BMP image, int R, int G, int B, int X, int Y);

}  // namespace fishing
