#include "app/overlay_reading_win.h"

#include <algorithm>

#include "app/game_overlay_win.h"
#include "platform/win32/win_handles.h"
#include "ui/layout_win.h"

namespace e2e {
namespace {

using test_support::Pixels;
using test_support::Rgb;

constexpr std::uint32_t ToPixel(COLORREF c) {
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

std::optional<RECT> BoundingBox(const Pixels& shot, std::uint32_t colour, const RECT& area) {
    std::optional<RECT> box;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, shot.height); ++y) {
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, shot.width); ++x) {
            if (shot.At(x, y) != colour)
                continue;
            if (!box)
                box = RECT{x, y, x + 1, y + 1};
            box = RECT{std::min<LONG>(box->left, x), std::min<LONG>(box->top, y), std::max<LONG>(box->right, x + 1),
                       std::max<LONG>(box->bottom, y + 1)};
        }
    }
    return box;
}

}  // namespace

std::optional<RECT> FindOverlayPanel(const Pixels& shot, const RECT& area) {
    const std::optional<RECT> box = BoundingBox(shot, ToPixel(app::GameOverlay::kPanelEdge), area);
    // The edge's corners, and the inside next to them, tell a panel from a stray pixel.
    if (!box || box->right - box->left < 20 || box->bottom - box->top < 20)
        return std::nullopt;
    const std::uint32_t edge = ToPixel(app::GameOverlay::kPanelEdge), back = ToPixel(app::GameOverlay::kPanelBack);
    if (shot.At(box->left, box->top) != edge || shot.At(box->right - 1, box->bottom - 1) != edge ||
        shot.At(box->left + 1, box->top + 1) != back)
        return std::nullopt;
    return box;
}

std::optional<std::wstring> ReadOverlayLine(const Pixels& shot,
                                            const RECT& panel,
                                            int index,
                                            const std::vector<std::wstring>& candidates,
                                            int dpi) {
    win::GdiObject<HFONT> font(app::GameOverlay::CreatePanelFont(dpi));
    win::WindowDc screen;
    win::MemoryDc dc(screen.get());
    win::SelectGuard keepFont(dc.get(), font.get());
    const int lineHeight = app::GameOverlay::LineHeight(dc.get());
    const int padding = app::GameOverlay::PanelPadding(lineHeight);
    const int left = panel.left + padding, top = panel.top + padding + index * lineHeight;
    const int width = panel.right - 1 - left, height = lineHeight;
    if (width <= 0 || top + height > panel.bottom - 1)
        return std::nullopt;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    win::GdiObject<HBITMAP> bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return std::nullopt;
    win::SelectGuard keepBitmap(dc.get(), bitmap.get());
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), app::GameOverlay::kPanelText);
    const auto* drawn = static_cast<const std::uint32_t*>(bits);
    for (const std::wstring& candidate : candidates) {
        const RECT all{0, 0, width, height};
        SetBkColor(dc.get(), app::GameOverlay::kPanelBack);
        ExtTextOutW(dc.get(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        TextOutW(dc.get(), 0, 0, candidate.c_str(), static_cast<int>(candidate.size()));
        GdiFlush();
        bool same = true;
        for (int y = 0; y < height && same; ++y) {
            for (int x = 0; x < width && same; ++x)
                same = (drawn[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == shot.At(left + x, top + y);
        }
        if (same)
            return candidate;
    }
    return std::nullopt;
}

std::wstring CountLine(int casts, int clicks) {
    return std::to_wstring(casts) + (casts == 1 ? L" cast, " : L" casts, ") + std::to_wstring(clicks) +
           (clicks == 1 ? L" click" : L" clicks");
}

std::vector<std::wstring> CountLines(int mostCasts, int mostClicks) {
    std::vector<std::wstring> lines;
    for (int casts = 0; casts <= mostCasts; ++casts) {
        for (int clicks = 0; clicks <= std::min(casts, mostClicks); ++clicks)
            lines.push_back(CountLine(casts, clicks));
    }
    return lines;
}

std::optional<RECT> FindSquareOutline(const Pixels& shot) {
    return BoundingBox(shot, ToPixel(app::GameOverlay::kOutline), {0, 0, shot.width, shot.height});
}

}  // namespace e2e
