#include "app/game_overlay_win.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win_handles.h"
#include "ui/layout_win.h"
#include "ui/window_win.h"

namespace app {
namespace {

constexpr wchar_t kPanelClass[] = L"Quorvel.GameOverlay";
constexpr wchar_t kOutlineClass[] = L"Quorvel.GameOverlayOutline";
constexpr DWORD kFollowPassMs = 30;  // the view lags a moved game by at most this much
constexpr int kPassesPerRaise = 8;
constexpr DWORD kExcludeFromCapture = 0x11;       // WDA_EXCLUDEFROMCAPTURE
constexpr DWORD kFirstBuildThatExcludes = 19041;  // Windows 10 version 2004

// Windows' own build number (GetVersionEx answers what the manifest declares, not the system).
DWORD SystemBuild() {
    struct VersionInfo {
        ULONG size, major, minor, build, platform;
        WCHAR servicePack[128];
    };
    using RtlGetVersionFunction = LONG(WINAPI*)(VersionInfo*);
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    VersionInfo info{};
    info.size = sizeof info;
    if (!rtlGetVersion || rtlGetVersion(&info) != 0)
        return 0;
    return info.major >= 10 ? info.build : 0;
}

// Earlier systems take the flag for "show as black", which would put a black square into every
// frame: it is asked for only where it means "leave out", and counts only when the window has it.
bool ExcludeFromCapture(HWND window) {
    if (SystemBuild() < kFirstBuildThatExcludes)
        return false;
    DWORD affinity = 0;
    return SetWindowDisplayAffinity(window, kExcludeFromCapture) && GetWindowDisplayAffinity(window, &affinity) &&
           affinity == kExcludeFromCapture;
}

bool IsTopmost(HWND window) {
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

// One window of the view, on the overlay's thread: opaque, with nothing see-through to get wrong,
// layered and transparent to the mouse, so every click at its place goes to the game below, and
// never activated. The panel paints its text; an outline bar is its class's colour.
class GameOverlay::Piece : public ui::Window {
  public:
    bool Open(const wchar_t* className, HBRUSH background, const wchar_t* title) {
        Class pieceClass;
        pieceClass.name = className;
        pieceClass.background = background;
        Placement placement;
        placement.exStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        placement.style = WS_POPUP;
        placement.size = {1, 1};
        if (!Create(pieceClass, title, placement))
            return false;
        SetLayeredWindowAttributes(Handle(), 0, 255, LWA_ALPHA);
        excluded_ = ExcludeFromCapture(Handle());
        return true;
    }
    bool Excluded() const { return excluded_; }

    // Shows the piece at `place` (screen pixels) over `game`, or hides it (none); with `raise`,
    // asks for its place in the Z order again even where the window manager already lists it there.
    void Place(HWND game, const std::optional<RECT>& place, bool raise) {
        const bool shown = IsWindowVisible(Handle()) != FALSE;
        if (!place) {
            if (shown)
                ShowWindow(Handle(), SW_HIDE);
            return;
        }
        const bool moved = !shown || !EqualRect(&*place, &placed_);
        placed_ = *place;
        // Topmost only while the game is in front; otherwise just above the game, under whatever
        // the player put over it.
        HWND after = nullptr;  // none: the place in the Z order stays
        if (GetForegroundWindow() == game) {
            if (raise || !shown || !IsTopmost(Handle()))
                after = HWND_TOPMOST;
        } else {
            if (IsTopmost(Handle()))
                SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            const HWND above = GetWindow(game, GW_HWNDPREV);
            if (above != Handle())
                after = !above || IsTopmost(above) ? HWND_TOP : above;
        }
        if (!moved && !after)
            return;
        const UINT flags =
            SWP_NOACTIVATE | SWP_SHOWWINDOW | (after ? 0 : SWP_NOZORDER) | (moved ? 0 : SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(Handle(), after, place->left, place->top, place->right - place->left, place->bottom - place->top,
                     flags);
    }

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_MOUSEACTIVATE:
                return MA_NOACTIVATE;
            case WM_NCHITTEST:
                return HTTRANSPARENT;
            default:
                return DefaultHandling(message, wParam, lParam);
        }
    }

  private:
    RECT placed_{};
    bool excluded_ = false;
};

// The panel: the session's lines, and the level bar while it listens.
class GameOverlay::Panel final : public GameOverlay::Piece {
  public:
    bool Open() {
        static const HBRUSH back = CreateSolidBrush(kPanelBack);  // lives with the class, for the process
        if (!Piece::Open(kPanelClass, back, kTitle))
            return false;
        ChangeDpi(ui::DpiOf(Handle()));
        return true;
    }

    // The panel's size for `view` in its font, and its padding (how far it keeps from the game's
    // edge too).
    std::pair<platform::Point, int> SizeFor(const fishing::SessionView& view) {
        const std::vector<std::wstring> lines = Lines(view);
        if (measured_ && lines == measuredLines_ && view.listening == measuredListening_)
            return *measured_;
        measuredLines_ = lines;
        measuredListening_ = view.listening;
        measured_ = Measured(view);
        return *measured_;
    }

  private:
    std::pair<platform::Point, int> Measured(const fishing::SessionView& view) {
        win::WindowDc screen;
        win::SelectGuard keepFont(screen.get(), font_.get());
        const std::vector<std::wstring> lines = Lines(view);
        const Metrics m = Measure(screen.get(), lines, view.listening);
        const platform::Point size{m.textWidth + 2 * m.padding,
                                   static_cast<int>(lines.size()) * m.lineHeight + m.barHeight + 2 * m.padding};
        return {size, m.padding};
    }

  public:
    void Show(const fishing::SessionView& view) {
        if (view == shown_ && lines_ == Lines(view))
            return;
        shown_ = view;
        lines_ = Lines(view);
        InvalidateRect(Handle(), nullptr, FALSE);
    }

  private:
    struct Metrics {
        int lineHeight = 0, padding = 0, textWidth = 0, barHeight = 0;
    };

    std::vector<std::wstring> Lines(const fishing::SessionView& view) const {
        std::vector<std::wstring> lines = fishing::SessionViewLines(view, platform::Clock());
        if (view.listening)
            lines.push_back(view.heard ? L"Splash heard" : view.rejected ? L"not ours" : L"Listening");
        return lines;
    }

    Metrics Measure(HDC dc, const std::vector<std::wstring>& lines, bool listening) const {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        Metrics m;
        m.lineHeight = metrics.tmHeight;
        m.padding = PanelPadding(m.lineHeight);
        for (const std::wstring& line : lines) {
            SIZE extent{};
            GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
            m.textWidth = std::max<int>(m.textWidth, extent.cx);
        }
        m.barHeight = listening ? m.lineHeight / 2 + m.padding : 0;
        return m;
    }

    void ChangeDpi(int dpi) {
        font_.reset(ui::CreateMessageFont(dpi, ANTIALIASED_QUALITY));
        measured_.reset();
        InvalidateRect(Handle(), nullptr, FALSE);
    }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                const HDC dc = BeginPaint(Handle(), &ps);
                Paint(dc);
                EndPaint(Handle(), &ps);
                return 0;
            }
            case WM_DPICHANGED:
                // The place follows the game, not the system's suggestion; only the font changes.
                ChangeDpi(HIWORD(wParam));
                return 0;
            default:
                return Piece::HandleMessage(message, wParam, lParam);
        }
    }

    void Paint(HDC target) {
        RECT client{};
        GetClientRect(Handle(), &client);
        win::MemoryDc dc(target);
        win::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
        if (!dc.get() || !bitmap)
            return;
        win::SelectGuard keepBitmap(dc.get(), bitmap.get());
        win::SelectGuard keepFont(dc.get(), font_.get());
        const Metrics m = Measure(dc.get(), lines_, shown_.listening);
        Fill(dc.get(), client, kPanelEdge);
        Fill(dc.get(), {1, 1, client.right - 1, client.bottom - 1}, kPanelBack);
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), kPanelText);
        int y = m.padding;
        for (const std::wstring& line : lines_) {
            TextOutW(dc.get(), m.padding, y, line.c_str(), static_cast<int>(line.size()));
            y += m.lineHeight;
        }
        if (shown_.listening) {
            // The level bar under the text, and the heard mark at its right end.
            const int markSide = m.lineHeight / 2;
            const int barRight = client.right - m.padding - (markSide + m.padding / 2);
            const RECT bar{m.padding, y + m.padding / 2, barRight, y + m.padding / 2 + markSide};
            Fill(dc.get(), bar, kLevelBack);
            const double level = std::clamp(shown_.level, 0.0, 1.0);
            Fill(dc.get(),
                 {bar.left, bar.top, bar.left + static_cast<int>((bar.right - bar.left) * level + 0.5), bar.bottom},
                 kLevelFill);
            if (shown_.oursLevel > 0) {
                // Where the level taken as ours lies: a thin mark across the bar.
                const int x = bar.left + static_cast<int>((bar.right - bar.left) * std::clamp(shown_.oursLevel, 0.0, 1.0));
                Fill(dc.get(), {x, bar.top - 1, x + std::max(1, markSide / 4), bar.bottom + 1}, kPanelText);
            }
            if (shown_.heard)
                Fill(dc.get(), {client.right - m.padding - markSide, bar.top, client.right - m.padding, bar.bottom},
                     kHeardMark);
        }
        BitBlt(target, 0, 0, client.right, client.bottom, dc.get(), 0, 0, SRCCOPY);
    }

    win::GdiObject<HFONT> font_;
    fishing::SessionView shown_;
    std::vector<std::wstring> lines_;
    // The last size measured, for the lines it was measured for.
    std::optional<std::pair<platform::Point, int>> measured_;
    std::vector<std::wstring> measuredLines_;
    bool measuredListening_ = false;
};

namespace {

// The game's client area in its window coordinates (where the game draws).
platform::Rect GameClientArea(HWND game) {
    RECT outer{}, client{};
    GetWindowRect(game, &outer);
    GetClientRect(game, &client);
    POINT origin{0, 0};
    ClientToScreen(game, &origin);
    const int left = origin.x - outer.left, top = origin.y - outer.top;
    return {left, top, left + client.right, top + client.bottom};
}

}  // namespace

GameOverlay::GameOverlay(HWND game, platform::Point indicator, const fishing::SessionView& view)
    : game_(game), indicator_(indicator), view_(view) {
    thread_.RunWorkerAsync([this] { Run(); });
}

GameOverlay::~GameOverlay() {
    thread_.CancelAsync();
    if (const HWND window = window_)
        PostMessageW(window, WM_NULL, 0, 0);  // wakes its thread to see the request
    thread_.Join();
}

void GameOverlay::Show(const fishing::SessionView& view) {
    {
        const std::lock_guard<std::mutex> lock(viewLock_);
        if (view_ == view)
            return;
        view_ = view;
    }
    // Wakes the view's thread, which lays the view out anew at once.
    if (const HWND window = window_)
        PostMessageW(window, WM_NULL, 0, 0);
}

void GameOverlay::Run() {
    Panel panel;
    std::array<Piece, 4> outline;
    static const HBRUSH outlineBrush = CreateSolidBrush(kOutline);  // lives with the class, for the process
    if (!panel.Open())
        return;
    for (Piece& bar : outline) {
        if (!bar.Open(kOutlineClass, outlineBrush, L""))
            return;
    }
    excluded_ = panel.Excluded() && outline[0].Excluded();
    window_ = panel.Handle();
    while (!thread_.CancellationPending()) {
        fishing::SessionView view;
        {
            const std::lock_guard<std::mutex> lock(viewLock_);
            view = view_;
        }
        Follow(view, panel, outline);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kFollowPassMs, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    window_ = nullptr;
}

void GameOverlay::Follow(const fishing::SessionView& view, Panel& panel, std::array<Piece, 4>& outline) {
    // Everything is laid out in the game's window coordinates, then placed on the screen where the
    // game is now; nothing shows while the game is minimised, hidden or gone.
    const bool gameShown = IsWindow(game_) && !IsIconic(game_) && IsWindowVisible(game_);
    RECT outer{};
    GetWindowRect(game_, &outer);
    const auto onScreen = [&](const platform::Rect& r) -> std::optional<RECT> {
        if (!gameShown)
            return std::nullopt;
        return RECT{outer.left + r.left, outer.top + r.top, outer.left + r.right, outer.top + r.bottom};
    };
    // A game brought to the front may be raised over every window by the display system (Wine's
    // X11 driver does so) while the window manager still lists the view above it: the view asks for
    // its place again every few passes (not at every pass, which would cost the session's captures).
    const bool raise = ++passes_ % kPassesPerRaise == 0;
    std::optional<platform::Rect> avoid;
    if (view.watchSquare) {
        const std::vector<platform::Rect> bars =
            fishing::SquareOutline(*view.watchSquare, kOutlineGap, kOutlineThickness);
        for (std::size_t i = 0; i < outline.size(); ++i)
            outline[i].Place(game_, onScreen(bars[i]), raise);
        const int reach = kOutlineGap + kOutlineThickness;
        const platform::Rect& s = *view.watchSquare;
        avoid = platform::Rect{s.left - reach, s.top - reach, s.right + reach, s.bottom + reach};
    } else {
        for (Piece& bar : outline)
            bar.Place(game_, std::nullopt, raise);
    }
    const auto [size, margin] = panel.SizeFor(view);
    const std::optional<platform::Rect> place =
        gameShown ? fishing::PlacePanel(size, GameClientArea(game_), indicator_, avoid, margin) : std::nullopt;
    // Nowhere free of what the session reads: only the outline shows.
    panel.Place(game_, place ? onScreen(*place) : std::nullopt, raise);
    panel.Show(view);
}

}  // namespace app
