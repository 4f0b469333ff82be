/*
 * Lets the user pick one pixel of a captured frame with the mouse. The outer window keeps its own
 * copy of the frame and a GDI bitmap of it; its child view draws the bitmap and turns mouse
 * positions into frame pixels. The view reports these to its owner, which repaints the magnifier
 * on a hover, and on a click runs the callback and destroys the window. The view's size must be
 * settled before anything is created or painted, because the magnifier panel is placed from it.
 */
#include "capture/pick_pixel_window_win.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win_handles.h"
#include "ui/layout_win.h"
#include "ui/window_win.h"

namespace capture {
namespace {

constexpr wchar_t kWindowClass[] = L"Quorvel.PickPixelWindow";
// There is no sizing border and no maximize box, so the layout worked out once in Open holds for
// the window's life.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The magnifier: this many frame pixels on each side of the one under the pointer, each drawn as
// a square of kZoom design pixels, with room for its lines of text below.
constexpr int kReach = 7;
// With kReach 7 the magnifier is 2 * 7 + 1 = 15 cells across, or 150 design pixels.
constexpr int kZoom = 10;
constexpr int kMargin = 8;
constexpr int kTextLines = 5;

// The frame as a bitmap the view copies from, one frame pixel to one bitmap pixel.
class FrameBitmap {
  public:
    explicit FrameBitmap(const BMP& frame) : width_(frame.TellWidth()), height_(frame.TellHeight()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;  // top-down, as the frame is addressed
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        win::WindowDc screen;
        bitmap_.reset(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // On failure the bitmap stays empty, while the width and height still hold the frame's
        // size.
        if (!bitmap_ || !bits)
            return;
        auto* out = static_cast<std::uint32_t*>(bits);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const RGBApixel p = frame.GetPixel(x, y);
                // A 32-bit DIB holds 0x00RRGGBB, the reverse of ColorOf: pure red is 0x00FF0000
                // here and 0x000000FF there. Rows of 32-bit pixels need no padding, so y * width_
                // + x finds the pixel.
                out[static_cast<std::size_t>(y) * width_ + x] =
                    static_cast<std::uint32_t>(p.Red) << 16 | static_cast<std::uint32_t>(p.Green) << 8 | p.Blue;
            }
        }
        GdiFlush();
    }
    HBITMAP Get() const { return bitmap_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    int width_;
    int height_;
    win::GdiObject<HBITMAP> bitmap_;
};

class FrameView;

class PickPixelWindowImpl final : public ui::Window {
  public:
    PickPixelWindowImpl(const BMP& frame, std::function<void(const FramePixel&)> onPick)
        : frame_(frame), bitmap_(frame), onPick_(std::move(onPick)) {}
    bool Open(HWND owner);

    // From the view: the pixel under the pointer (none off the frame), and a click on one.
    void Hover(std::optional<FramePixel> pixel);
    void Pick(const FramePixel& pixel);
    const BMP& Frame() const { return frame_; }
    const FrameBitmap& Bitmap() const { return bitmap_; }

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintMagnifier(HDC dc);
    RECT MagnifierRect() const;

    // A copy, because the window goes on living after ShowPickPixelWindow has returned and the
    // caller's frame may be gone.
    BMP frame_;
    FrameBitmap bitmap_;
    std::function<void(const FramePixel&)> onPick_;
    // The view reads frame_ and bitmap_ through its owner; being declared after them, it is
    // destroyed before them.
    std::unique_ptr<FrameView> view_;
    ui::WindowFont font_;
    // Outer size of the view, its scroll bars included. Set by Open; the magnifier panel begins at
    // its cx.
    SIZE viewSize_{};
    // Empty while the pointer is off the frame; the panel then shows the instructions instead of
    // the cells.
    std::optional<FramePixel> hover_;
};

// The frame itself, scrolled where it does not fit.
class FrameView final : public ui::Window {
  public:
    explicit FrameView(PickPixelWindowImpl& owner) : owner_(owner) {}
    bool Open(HWND parent, const RECT& bounds, bool scrollX, bool scrollY);

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void UpdateScrollBars();
    void ScrollTo(int x, int y);
    std::optional<FramePixel> PixelUnder(LPARAM lParam) const;

    PickPixelWindowImpl& owner_;
    // The frame pixel drawn at the view's top-left corner. ScrollTo keeps it within the frame.
    POINT scroll_{0, 0};
};

bool FrameView::Open(HWND parent, const RECT& bounds, bool scrollX, bool scrollY) {
    Class viewClass;
    viewClass.name = kFrameViewClass;
    viewClass.background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    viewClass.cursor = IDC_CROSS;
    Placement placement;
    placement.style = WS_CHILD | WS_VISIBLE | (scrollX ? WS_HSCROLL : 0) | (scrollY ? WS_VSCROLL : 0);
    placement.at = {bounds.left, bounds.top};
    placement.size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    placement.parent = parent;
    placement.id = 1;
    if (!Create(viewClass, L"", placement))
        return false;
    // The page sizes come from the client area, so the window must exist first.
    UpdateScrollBars();
    return true;
}

// nMax is the last pixel, not the count, and Windows stops the thumb at nMax - nPage + 1. For a
// frame 1024 wide in a client area of 800 that is 1023 - 800 + 1 = 224, the same limit ScrollTo
// clamps to.
void FrameView::UpdateScrollBars() {
    RECT client{};
    GetClientRect(Handle(), &client);
    const FrameBitmap& bitmap = owner_.Bitmap();
    for (const int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = (bar == SB_HORZ ? bitmap.Width() : bitmap.Height()) - 1;
        info.nPage = static_cast<UINT>(bar == SB_HORZ ? client.right : client.bottom);
        info.nPos = bar == SB_HORZ ? scroll_.x : scroll_.y;
        SetScrollInfo(Handle(), bar, &info, TRUE);
    }
}

// Takes any position, so callers need no range checks of their own. The inner max keeps the upper
// limit at 0 when the view is larger than the frame; std::clamp requires that it not fall below
// the lower one.
void FrameView::ScrollTo(int x, int y) {
    RECT client{};
    GetClientRect(Handle(), &client);
    const FrameBitmap& bitmap = owner_.Bitmap();
    scroll_.x = std::clamp(x, 0, std::max(0, bitmap.Width() - static_cast<int>(client.right)));
    scroll_.y = std::clamp(y, 0, std::max(0, bitmap.Height() - static_cast<int>(client.bottom)));
    UpdateScrollBars();
    InvalidateRect(Handle(), nullptr, FALSE);
}

std::optional<FramePixel> FrameView::PixelUnder(LPARAM lParam) const {
    // Mouse coordinates are signed 16-bit values. Without the casts to short, -1 would arrive as
    // 65535 instead of a negative that PixelAt turns down.
    const platform::Point view{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PixelAt(owner_.Frame(), view, {scroll_.x, scroll_.y});
}

LRESULT FrameView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(Handle(), &paint);
            RECT client{};
            GetClientRect(Handle(), &client);
            win::MemoryDc memory(dc);
            {
                win::SelectGuard select(memory.get(), owner_.Bitmap().Get());
                // Copied without stretching and from the same offset that PixelUnder adds, so the
                // pixel shown is the pixel picked. With scroll_ at (100, 50), client point (10,
                // 20) shows and picks frame pixel (110, 70).
                BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), scroll_.x, scroll_.y, SRCCOPY);
            }
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the frame covers the view
        case WM_HSCROLL:
        case WM_VSCROLL: {
            const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            // SIF_ALL also fetches nTrackPos, the full 32-bit thumb position; the one packed in
            // wParam has only 16 bits.
            info.fMask = SIF_ALL;
            GetScrollInfo(Handle(), bar, &info);
            int position = info.nPos;
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    position -= 16;
                    break;
                case SB_LINEDOWN:
                    position += 16;
                    break;
                case SB_PAGEUP:
                    position -= static_cast<int>(info.nPage);
                    break;
                case SB_PAGEDOWN:
                    position += static_cast<int>(info.nPage);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    position = info.nTrackPos;
                    break;
                // Other codes, such as the end of a scroll, keep the current position.
                default:
                    break;
            }
            if (bar == SB_HORZ)
                ScrollTo(position, scroll_.y);
            else
                ScrollTo(scroll_.x, position);
            return 0;
        }
        case WM_MOUSEWHEEL:
            // A notch away from the user is +120, which is one WHEEL_DELTA, and moves the view up
            // 48 pixels; -240 moves it down 96.
            ScrollTo(scroll_.x, scroll_.y - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 48);
            return 0;
        case WM_MOUSEMOVE: {
            owner_.Hover(PixelUnder(lParam));
            // WM_MOUSELEAVE comes only when asked for, and each request is used up by one message,
            // so every move asks again. Without it the magnifier would keep showing the last pixel
            // after the pointer has left.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = Handle();
            TrackMouseEvent(&track);
            return 0;
        }
        case WM_MOUSELEAVE:
            owner_.Hover(std::nullopt);
            return 0;
        case WM_LBUTTONUP:
            // A release off the frame gives no pixel and leaves the window open.
            if (const auto pixel = PixelUnder(lParam))
                owner_.Pick(*pixel);  // the window, and this view with it, is gone afterwards
            return 0;
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

bool PickPixelWindowImpl::Open(HWND owner) {
    // The view shows the frame whole where the monitor's work area allows, else scrolls.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const ui::LayoutScale& scale = font_.Scale();
    // The cell size is scaled first and then multiplied, as in MagnifierRect, so both agree to the
    // pixel. Unscaled, the width is 16 + 15 * 10 = 166. The height uses scale.X for the cells too,
    // which keeps them square.
    const int panelWidth = scale.X(2 * kMargin) + (2 * kReach + 1) * scale.X(kZoom);
    const int panelHeight = scale.Y(2 * kMargin) + (2 * kReach + 1) * scale.X(kZoom) + kTextLines * scale.Cell().cy;
    const SIZE frameAllowance = ui::FrameSizeFor(0, 0, kStyle, 0, font_.Dpi());  // what the frame and title bar take
    const int maxViewWidth = monitor.rcWork.right - monitor.rcWork.left - frameAllowance.cx - panelWidth;
    // The panel stands beside the view, so it takes from the width only.
    const int maxViewHeight = monitor.rcWork.bottom - monitor.rcWork.top - frameAllowance.cy;
    bool scrollX = bitmap_.Width() > maxViewWidth;
    bool scrollY = bitmap_.Height() > maxViewHeight;
    // A scroll bar takes room from the other direction.
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // With room for 1000 x 780, a 1024 x 768 frame needs a horizontal bar; if that is 17 high, 768
    // + 17 = 785 no longer fits and a vertical bar is needed too. The next line makes the same
    // test the other way and sees the result of this one, so one pass settles both.
    scrollY = scrollY || (scrollX && bitmap_.Height() + barHeight > maxViewHeight);
    scrollX = scrollX || (scrollY && bitmap_.Width() + barWidth > maxViewWidth);
    // The view is as large as the frame plus the bar beside it, cut to the room available. The
    // floor of 64 keeps the size positive when the panel leaves next to nothing.
    viewSize_.cx = std::min(bitmap_.Width() + (scrollY ? barWidth : 0), std::max(64, maxViewWidth));
    viewSize_.cy = std::min(bitmap_.Height() + (scrollX ? barHeight : 0), std::max(64, maxViewHeight));

    Class windowClass;
    windowClass.name = kWindowClass;
    windowClass.background = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));  // shared: never freed
    Placement placement;
    placement.style = kStyle;
    placement.at = {monitor.rcWork.left, monitor.rcWork.top};
    // The client area must hold the taller of view and panel, or a low frame would cut off the
    // text under the magnifier.
    placement.size =
        ui::FrameSizeFor(viewSize_.cx + panelWidth, std::max<int>(viewSize_.cy, panelHeight), kStyle, 0, font_.Dpi());
    placement.parent = owner;
    if (!Create(windowClass, kPickPixelTitle, placement))
        return false;
    // The view needs this window's handle as its parent, so it comes second; the window is shown
    // only once both exist.
    view_ = std::make_unique<FrameView>(*this);
    if (!view_->Open(Handle(), {0, 0, viewSize_.cx, viewSize_.cy}, scrollX, scrollY))
        return false;
    ShowWindow(Handle(), SW_SHOWNORMAL);
    return true;
}

// Beside an unscaled view 800 wide, this gives left 808, top 8, right 958 and bottom 158.
RECT PickPixelWindowImpl::MagnifierRect() const {
    const ui::LayoutScale& scale = font_.Scale();
    const int cells = (2 * kReach + 1) * scale.X(kZoom);
    const int left = viewSize_.cx + scale.X(kMargin);
    const int top = scale.Y(kMargin);
    return {left, top, left + cells, top + cells};
}

void PickPixelWindowImpl::Hover(std::optional<FramePixel> pixel) {
    // Moves within one pixel, or from nothing to nothing, cause no repaint.
    if (pixel == hover_)
        return;
    hover_ = pixel;
    RECT panel{};
    GetClientRect(Handle(), &panel);
    panel.left = viewSize_.cx;
    // Only the panel right of the view is repainted. It is erased first because the text is drawn
    // with a transparent background and would otherwise pile up on the old text.
    InvalidateRect(Handle(), &panel, TRUE);
}

void PickPixelWindowImpl::Pick(const FramePixel& pixel) {
    // The callback runs while this object still exists; destroying the window may release it, so
    // nothing here is touched afterwards. An empty std::function would throw if called, hence the
    // test.
    if (onPick_)
        onPick_(pixel);
    DestroyWindow(Handle());
}

void PickPixelWindowImpl::PaintMagnifier(HDC dc) {
    const ui::LayoutScale& scale = font_.Scale();
    const RECT area = MagnifierRect();
    const int cell = scale.X(kZoom);
    win::GdiObject<HBRUSH> background(CreateSolidBrush(RGB(0, 0, 0)));
    // Cells that lie outside the frame are skipped below and keep this black.
    FillRect(dc, &area, background.get());
    std::wstring lines = L"Point at the pixel that shows only\nwhile the pointer is on the bobber,\nthen click it.";
    if (hover_) {
        for (int dy = -kReach; dy <= kReach; ++dy) {
            for (int dx = -kReach; dx <= kReach; ++dx) {
                // With the pointer on column 3, dx from -7 to -4 gives columns -4 to -1, so the
                // four leftmost columns of cells stay black.
                const int x = hover_->position.x + dx;
                const int y = hover_->position.y + dy;
                if (x < 0 || y < 0 || x >= frame_.TellWidth() || y >= frame_.TellHeight())
                    continue;
                const RECT square{area.left + (dx + kReach) * cell, area.top + (dy + kReach) * cell,
                                  area.left + (dx + kReach + 1) * cell, area.top + (dy + kReach + 1) * cell};
                // ColorOf has the byte order of a COLORREF, so its result can be used directly as
                // a brush colour.
                win::GdiObject<HBRUSH> brush(CreateSolidBrush(ColorOf(frame_.GetPixel(x, y))));
                FillRect(dc, &square, brush.get());
            }
        }
        // The pixel under the pointer, outlined in black and white so that it shows on any colour.
        const RECT centre{area.left + kReach * cell, area.top + kReach * cell, area.left + (kReach + 1) * cell,
                          area.top + (kReach + 1) * cell};
        FrameRect(dc, &centre, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // FrameRect draws a border one pixel thick, so the black outline sits just inside the
        // white one.
        const RECT inner{centre.left + 1, centre.top + 1, centre.right - 1, centre.bottom - 1};
        FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const std::uint32_t c = hover_->color;
        // Red is in the lowest byte: 0x00332211 is shown as 17, 34, 51.
        lines = L"X " + std::to_wstring(hover_->position.x) + L", Y " + std::to_wstring(hover_->position.y) +
                L"\nColour " + std::to_wstring(c & 0xFF) + L", " + std::to_wstring(c >> 8 & 0xFF) + L", " +
                std::to_wstring(c >> 16 & 0xFF) + L"\nClick to set the bobber pixel.";
    }
    // The text may run through the right margin to the panel's edge. Five line heights leave room
    // for the three written lines and some wrapping; DrawTextW clips what goes beyond.
    RECT text{area.left, area.bottom + scale.Y(kMargin), area.right + scale.X(kMargin),
              area.bottom + scale.Y(kMargin) + kTextLines * scale.Cell().cy};
    win::SelectGuard select(dc, font_.Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, lines.c_str(), static_cast<int>(lines.size()), &text, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

LRESULT PickPixelWindowImpl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(Handle(), &paint);
            PaintMagnifier(dc);
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_KEYDOWN:
            // Escape closes the window without running the callback, so nothing is picked.
            if (wParam == VK_ESCAPE) {
                DestroyWindow(Handle());
                return 0;
            }
            break;
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace

HWND ShowPickPixelWindow(HWND owner, const BMP& frame, std::function<void(const FramePixel&)> onPick) {
    auto window = std::make_unique<PickPixelWindowImpl>(frame, std::move(onPick));
    // When opening fails, the unique_ptr releases the object here and the callback never runs.
    if (!window->Open(owner))
        return nullptr;
    // The handle is read before the move, which leaves the local pointer null. From then on the
    // window's lifetime no longer depends on this call.
    const HWND handle = window->Handle();
    ui::Window::KeepUntilDestroyed(std::move(window));
    return handle;
}

}  // namespace capture
