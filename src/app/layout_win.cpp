/*
 * Derives a window layout's scale from the font in use and supplies the dialog font itself. Width
 * and height are measured separately, and either keeps its design value of 6 or 13 when its
 * measurement fails, leaving that axis unscaled.
 */
#include "app/layout_win.h"

#include <cmath>

#include "platform/win32/win_handles.h"

namespace app {
namespace {

constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kAlphabetLength = 52;
// Line spacing is measured on a magnified copy of the font so that its fraction is not lost to
// the rounding of the small size.
constexpr int kMagnification = 16;

}  // namespace

LayoutScale LayoutScale::ForFont(HFONT font) {
    LayoutScale scale;
    LOGFONTW logFont{};
    if (!font || !GetObjectW(font, sizeof logFont, &logFont))
        return scale;
    win::WindowDc screen;
    {
        win::SelectGuard select(screen.get(), font);
        SIZE extent{};
        if (GetTextExtentPoint32W(screen.get(), kAlphabet, kAlphabetLength, &extent) && extent.cx > 0) {
            // An extent of 364 pixels over 52 letters gives a cell width of 7, so X(60) becomes
            // 70.
            scale.cellWidth_ = static_cast<int>(std::lround(static_cast<double>(extent.cx) / kAlphabetLength));
        }
    }
    LOGFONTW large = logFont;
    // Multiplying keeps the sign of lfHeight, which tells GDI whether it means character or cell
    // height.
    large.lfHeight = logFont.lfHeight * kMagnification;
    large.lfWidth = 0;
    win::GdiObject<HFONT> magnified(CreateFontIndirectW(&large));
    if (magnified) {
        win::SelectGuard select(screen.get(), magnified.get());
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(screen.get(), &metrics) && metrics.tmHeight > 0) {
            const int lineSpacing = metrics.tmHeight + metrics.tmExternalLeading;
            // Adding 15 before dividing rounds up: 240 gives 15, 245 gives 16.
            scale.cellHeight_ = (lineSpacing + kMagnification - 1) / kMagnification;
        }
    }
    return scale;
}

HFONT DialogFont() {
    // Initialised on the first call; later callers share the handle, so none may delete it.
    static const HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            if (HFONT created = CreateFontIndirectW(&metrics.lfMessageFont))
                return created;
        }
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

}  // namespace app
