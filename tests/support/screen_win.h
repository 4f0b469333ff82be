// What the screen and the clipboard show, as 0x00RRGGBB pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0x00RRGGBB, rows from the top
    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// A screen area as it shows now; empty for an empty area.
Pixels CaptureScreen(const RECT& area);
// One screen pixel.
std::uint32_t ScreenPixel(int x, int y);
// The bitmap on the clipboard (as a device-independent bitmap of 24 or 32 bits), if there is one.
std::optional<Pixels> ReadClipboardBitmap();
// Text on the clipboard, as the player copies it (replacing what was there); and what text the
// clipboard holds now, if any.
bool PutClipboardText(const std::wstring& text);
std::optional<std::wstring> ReadClipboardText();
// The points that have exactly `colour`, row by row.
std::vector<POINT> FindColour(const Pixels& pixels, std::uint32_t colour);

}  // namespace test_support
