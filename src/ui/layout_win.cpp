#include "ui/layout_win.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/win_handles.h"

namespace ui {
namespace {

constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kAlphabetLength = 52;

// The classic dialog font's face, a name the system maps to its own face for it (Microsoft Sans
// Serif on Windows, Tahoma under Wine), and its size in hundredths of a point.
constexpr wchar_t kLayoutFace[] = L"MS Shell Dlg";
constexpr int kLayoutPointsX100 = 825;
constexpr int kPointsPerInchX100 = 7200;

// Self-sizing labels leave a few pixels beside their text so that no glyph is clipped.
constexpr int kLabelSpareWidth = 3;

}  // namespace

LayoutScale LayoutScale::ForFont(HFONT font) {
    // The cell is measured as Windows measures dialog units: the average width of the letters and
    // the font's character height, both at the size the windows are drawn in.
    LayoutScale scale;
    if (!font)
        return scale;
    win::WindowDc screen;
    win::SelectGuard select(screen.get(), font);
    SIZE extent{};
    if (GetTextExtentPoint32W(screen.get(), kAlphabet, kAlphabetLength, &extent) && extent.cx > 0)
        scale.cellWidth_ = static_cast<int>(std::lround(static_cast<double>(extent.cx) / kAlphabetLength));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(screen.get(), &metrics) && metrics.tmHeight > 0)
        scale.cellHeight_ = metrics.tmHeight;
    return scale;
}

int ScreenDpi() {
    win::WindowDc screen;
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int DpiOf(HWND window) {
    // Windows 10 1607 and later; earlier systems know one DPI for every screen.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : ScreenDpi();
}

HFONT CreateMessageFont(int dpi, BYTE quality) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Windows 10 1607 and later give the font for any DPI; earlier ones for the screen's only.
    using ForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = reinterpret_cast<ForDpiFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, ScreenDpi());
    }
    metrics.lfMessageFont.lfQuality = quality;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

HFONT CreateLayoutFont(int dpi) {
    // The stock GUI font names the classic face and its character set; only its height is made
    // for the DPI here, since the stock object keeps the DPI of the log-on.
    LOGFONTW logFont{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
    lstrcpynW(logFont.lfFaceName, kLayoutFace, LF_FACESIZE);
    logFont.lfHeight = -MulDiv(kLayoutPointsX100, dpi, kPointsPerInchX100);
    logFont.lfWidth = 0;
    return CreateFontIndirectW(&logFont);
}

HFONT LayoutFont() {
    // Kept for the process: every window uses it until the end.
    static const HFONT font = [] {
        if (HFONT created = CreateLayoutFont(ScreenDpi()))
            return created;
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

const LayoutScale& Layout() {
    static const LayoutScale scale = LayoutScale::ForFont(LayoutFont());
    return scale;
}

void WindowFont::ChangeDpi(int dpi) {
    dpi_ = dpi;
    own_.reset(dpi == ScreenDpi() ? nullptr : CreateLayoutFont(dpi));
    scale_ = LayoutScale::ForFont(Font());
}

SIZE LabelSize(HFONT font, const std::wstring& text) {
    win::WindowDc screen;
    win::SelectGuard select(screen.get(), font);
    RECT bounds{0, 0, 0, 0};
    DrawTextW(screen.get(), text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const LayoutScale scale = font == LayoutFont() ? Layout() : LayoutScale::ForFont(font);
    return {bounds.right - bounds.left + scale.X(kLabelSpareWidth),
            std::max<LONG>(bounds.bottom - bounds.top, scale.Y(LayoutScale::kDesignCellHeight))};
}

void SetLabelText(HWND label, const std::wstring& text) {
    SetWindowTextW(label, text.c_str());
    const auto font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    const SIZE size = LabelSize(font ? font : LayoutFont(), text);
    // Resizing lets the parent repaint what a longer old text covered.
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(label, nullptr, TRUE);
}

}  // namespace ui
