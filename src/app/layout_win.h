// Font-based scaling of a window layout drawn for a 6 x 13 pixel font cell.
#pragma once

#include <windows.h>

namespace app {

class LayoutScale {
  public:
    // Measures the font's cell on the screen: the average width of the letters a-z and A-Z,
    // rounded, and the font's line height (its line spacing, rounded up).
    static LayoutScale ForFont(HFONT font);

    int X(int designPixels) const { return MulDiv(designPixels, cellWidth_, kDesignCellWidth); }
    int Y(int designPixels) const { return MulDiv(designPixels, cellHeight_, kDesignCellHeight); }
    RECT Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(x + width), Y(y + height)}; }

    static constexpr int kDesignCellWidth = 6;
    static constexpr int kDesignCellHeight = 13;

  private:
    int cellWidth_ = kDesignCellWidth;
    int cellHeight_ = kDesignCellHeight;
};

// The dialog font: the system's message font, created once and kept for the process.
HFONT DialogFont();

}  // namespace app
