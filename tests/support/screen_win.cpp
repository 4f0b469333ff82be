/*
 * Copies pixels off the screen and passes bitmaps and text through the clipboard with GDI and
 * Win32 calls. Both bitmap readers bring what Windows gives them into one form, rows from the top
 * and the high byte zero, so FindColour can compare pixels of either with a value from Rgb by
 * plain equality. Each clipboard function opens a session of its own and reports a failed step as
 * an empty result or false.
 */
#include "support/screen_win.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/win_handles.h"

namespace test_support {

Pixels CaptureScreen(const RECT& area) {
    Pixels pixels;
    pixels.width = area.right - area.left;
    pixels.height = area.bottom - area.top;
    if (pixels.width <= 0 || pixels.height <= 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    // A negative height asks for rows from the top, the order Pixels::At expects; at 32 bits a row
    // needs no padding either, so the whole bitmap can be copied below as one run.
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    win::WindowDc screen;
    win::MemoryDc memory(screen.get());
    void* bits = nullptr;
    win::GdiObject<HBITMAP> bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    {
        win::SelectGuard select(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, pixels.width, pixels.height, screen.get(), area.left, area.top, SRCCOPY);
    }
    // GDI may batch drawing calls, so the copy has to be flushed before the bitmap's memory is
    // read directly.
    GdiFlush();
    const auto* source = static_cast<const std::uint32_t*>(bits);
    pixels.argb.assign(source, source + static_cast<std::size_t>(pixels.width) * pixels.height);
    // The fourth byte of a BI_RGB pixel carries no colour; cleared, it cannot spoil an exact
    // comparison.
    for (auto& p : pixels.argb)
        p &= 0x00FFFFFF;
    return pixels;
}

std::uint32_t ScreenPixel(int x, int y) {
    win::WindowDc screen;
    const COLORREF c = GetPixel(screen.get(), x, y);
    // A COLORREF keeps red in its low byte, so the channels are repacked: pure red comes as
    // 0x000000FF and leaves as 0x00FF0000.
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

std::optional<Pixels> ReadClipboardBitmap() {
    win::ClipboardSession clipboard;
    if (!clipboard.open())
        return std::nullopt;
    HANDLE data = GetClipboardData(CF_DIB);
    if (!data)
        return std::nullopt;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    if (!header)
        return std::nullopt;
    std::optional<Pixels> result;
    const int bitCount = header->biBitCount;
    if ((bitCount == 24 || bitCount == 32) &&
        (header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS)) {
        Pixels pixels;
        pixels.width = header->biWidth;
        pixels.height = std::abs(header->biHeight);
        const bool bottomUp = header->biHeight > 0;
        // After a 40-byte header BI_BITFIELDS puts three 4-byte colour masks before the pixels, 12
        // bytes to skip; longer headers count the masks within biSize.
        const std::size_t masks = header->biCompression == BI_BITFIELDS && header->biSize == 40 ? 12 : 0;
        const auto* base = reinterpret_cast<const std::uint8_t*>(header) + header->biSize + masks;
        // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 = 3
        // words, so 12 bytes for the 9 in use.
        const std::size_t stride = ((static_cast<std::size_t>(pixels.width) * bitCount + 31) / 32) * 4;
        pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
        for (int y = 0; y < pixels.height; ++y) {
            const auto* row = base + stride * static_cast<std::size_t>(bottomUp ? pixels.height - 1 - y : y);
            for (int x = 0; x < pixels.width; ++x) {
                const auto* p = row + static_cast<std::size_t>(x) * (bitCount / 8);
                pixels.argb[static_cast<std::size_t>(y) * pixels.width + x] = Rgb(p[2], p[1], p[0]);
            }
        }
        result = std::move(pixels);
    }
    GlobalUnlock(data);
    return result;
}

std::vector<POINT> FindColour(const Pixels& pixels, std::uint32_t colour) {
    std::vector<POINT> found;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.At(x, y) == colour)
                found.push_back({x, y});
        }
    }
    return found;
}

bool PutClipboardText(const std::wstring& text) {
    win::ClipboardSession clipboard;
    if (!clipboard.open() || !EmptyClipboard())
        return false;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, text.c_str(), bytes);
        GlobalUnlock(memory);
        // Once this succeeds the system owns the memory and it must not be freed here; if locking
        // or setting fails it is still ours and is freed below.
        if (SetClipboardData(CF_UNICODETEXT, memory))
            return true;
    }
    GlobalFree(memory);
    return false;
}

std::optional<std::wstring> ReadClipboardText() {
    win::ClipboardSession clipboard;
    if (!clipboard.open())
        return std::nullopt;
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data)
        return std::nullopt;
    const auto* text = static_cast<const wchar_t*>(GlobalLock(data));
    if (!text)
        return std::nullopt;
    // The block's size bounds the search for the terminator, so text stored without one is not
    // read past its end.
    std::wstring out(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)));
    GlobalUnlock(data);
    return out;
}

}  // namespace test_support
