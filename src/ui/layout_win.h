// The layout font and the scale of window layouts drawn for a 6 x 13 pixel font cell.
//
// Every window of the program is designed in the cell of the classic dialog font ("MS Shell Dlg",
// which Windows maps to Microsoft Sans Serif 8.25 pt) at 96 DPI. The windows are drawn in that
// font at the screen's DPI, whatever message font the user has chosen, and grow with its cell:
// at 96 DPI they have exactly their designed sizes, at 120 or 144 DPI they grow with the font.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/win_handles.h"

namespace ui {

class LayoutScale {
  public:
    // Measures the font's cell on the screen: the average width of the letters a-z and A-Z,
    // rounded, and the height of its characters.
    static LayoutScale ForFont(HFONT font);

    int X(int designPixels) const { return MulDiv(designPixels, cellWidth_, kDesignCellWidth); }
    int Y(int designPixels) const { return MulDiv(designPixels, cellHeight_, kDesignCellHeight); }
    RECT Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(x + width), Y(y + height)}; }
    SIZE Cell() const { return {cellWidth_, cellHeight_}; }

    static constexpr int kDesignCellWidth = 6;
    static constexpr int kDesignCellHeight = 13;

  private:
    int cellWidth_ = kDesignCellWidth;
    int cellHeight_ = kDesignCellHeight;
};

// The screen's logical DPI (96 at 100 % scaling).
int ScreenDpi();

// The DPI of the monitor the window is on (GetDpiForWindow, where the system has it), otherwise
// the screen's.
int DpiOf(HWND window);

// The layout font: the classic dialog font, 8.25 pt at the screen's DPI, created once and kept
// for the process.
HFONT LayoutFont();

// A new layout font for another DPI (a window moved to a screen of its own DPI); the caller owns it.
HFONT CreateLayoutFont(int dpi);

// The system's message font (the one the user chose for message boxes) at `dpi`, drawn with
// `quality` (ANTIALIASED_QUALITY, say); the caller owns it.
HFONT CreateMessageFont(int dpi, BYTE quality);

// The scale of the layout font, measured once.
const LayoutScale& Layout();

// The layout font of one window and its scale, for the DPI of the screen the window is on: the
// process's layout font at the screen's DPI, a font of its own at any other.
class WindowFont {
  public:
    HFONT Font() const { return own_ ? own_.get() : LayoutFont(); }
    const LayoutScale& Scale() const { return scale_; }
    // The DPI the font is made for.
    int Dpi() const { return dpi_; }
    void ChangeDpi(int dpi);

  private:
    win::GdiObject<HFONT> own_;
    LayoutScale scale_ = Layout();
    int dpi_ = ScreenDpi();
};

// The size a label takes to show `text` in one line in `font`: the text's extent with a few
// pixels to spare, as self-sizing labels have, and at least one line of the font's cell high.
SIZE LabelSize(HFONT font, const std::wstring& text);

// Gives `label` the text and the size that shows it whole (its top-left corner stays).
void SetLabelText(HWND label, const std::wstring& text);

}  // namespace ui
