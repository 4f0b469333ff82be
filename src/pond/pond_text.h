// Text in the practice pond: a small pixel font, drawn without smoothing so that every pixel of a
// letter has exactly its colour, with a one-pixel shadow as the game's chat text has.
#pragma once

#include <string_view>

#include "pond/pond.h"

namespace pond {

// Each letter is 3 x 5 cells of `scale` x `scale` pixels, 4 cells apart; lower case is drawn as
// upper case, and a character the font lacks as a filled block.
inline constexpr int kGlyphColumns = 3;
inline constexpr int kGlyphRows = 5;
inline constexpr int kGlyphAdvance = 4;

// Draws `text` with its top-left corner at (x, y); the shadow goes one pixel right and down.
void DrawText(Canvas& canvas, int x, int y, std::string_view text, Color color, Color shadow, int scale = 2);

// How many cells of `text` are lit (each gives scale x scale pixels of its colour).
int LitCells(std::string_view text);

}  // namespace pond
