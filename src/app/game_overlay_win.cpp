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

bool Intersect(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

// One window of the view, on the overlay's thread: opaque, with nothing see-through to get wrong,
// layered and transparent to the mouse, so every click at its place goes to the game below, and
// never activated. The panel paints its text; the outline is its class's colour.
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

// The outline: one window over the outline's bounding box whose region is its four bars, so the
// bars appear, move and go together, and the square inside them is the game's own.
class GameOverlay::Outline final : public GameOverlay::Piece {
  public:
    bool Open() {
        static const HBRUSH brush = CreateSolidBrush(kOutline);  // lives with the class, for the process
        return Piece::Open(kOutlineClass, brush, L"");
    }

    // Shows the bars (screen pixels; empty ones are left out) over `game`, or hides them (none).
    void Show(HWND game, const std::optional<std::vector<RECT>>& bars, bool raise) {
        std::optional<RECT> box;
        if (bars) {
            for (const RECT& bar : *bars) {
                if (IsRectEmpty(&bar))
                    continue;
                if (!box)
                    box = bar;
                else
                    UnionRect(&*box, &*box, &bar);
            }
        }
        if (!box) {
            Place(game, std::nullopt, raise);
            return;
        }
        // The region in the window's own coordinates: the same ring wherever the square is, so a
        // moving square changes the window's place only.
        std::vector<RECT> shape;
        for (const RECT& bar : *bars) {
            if (!IsRectEmpty(&bar))
                shape.push_back({bar.left - box->left, bar.top - box->top, bar.right - box->left, bar.bottom - box->top});
        }
        if (!SameShape(shape, shape_)) {
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            for (const RECT& r : shape) {
                HRGN bar = CreateRectRgn(r.left, r.top, r.right, r.bottom);
                CombineRgn(region, region, bar, RGN_OR);
                DeleteObject(bar);
            }
            SetWindowRgn(Handle(), region, TRUE);  // the window owns the region from here on
            shape_ = shape;
        }
        Place(game, box, raise);
    }

  private:
    static bool SameShape(const std::vector<RECT>& a, const std::vector<RECT>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const RECT& x, const RECT& y) { return EqualRect(&x, &y) != FALSE; });
    }
    std::vector<RECT> shape_;
};

// The panel: the session's lines, and the level bar while it listens. Its width is that of its
// widest lines at every step, so it never jumps as the step or the counts change.
class GameOverlay::Panel final : public GameOverlay::Piece {
  public:
    bool Open() {
        static const HBRUSH back = CreateSolidBrush(kPanelBack);  // lives with the class, for the process
        if (!Piece::Open(kPanelClass, back, kTitle))
            return false;
        ChangeDpi(ui::DpiOf(Handle()));
        return true;
    }

    // The panel's size for `view` in its font at clock reading `now`, and its padding (how far it
    // keeps from the game's edge too).
    std::pair<platform::Point, int> SizeFor(const fishing::SessionView& view, std::int64_t now) {
        if (!metrics_) {
            win::WindowDc screen;
            win::SelectGuard keepFont(screen.get(), font_.get());
            Metrics m;
            m.lineHeight = LineHeight(screen.get());
            m.padding = PanelPadding(m.lineHeight);
            const fishing::WidestViews widest = fishing::WidestSessionViews();
            for (const fishing::SessionView& wide : widest.views)
                m.textWidth = std::max(m.textWidth, TextWidth(screen.get(), Lines(wide, widest.now)));
            metrics_ = m;
        }
        const Metrics& m = *metrics_;
        const int lines = static_cast<int>(Lines(view, now).size());
        return {{m.textWidth + 2 * m.padding, lines * m.lineHeight + BarHeight(view) + 2 * m.padding}, m.padding};
    }

    void Show(const fishing::SessionView& view, std::int64_t now) {
        std::vector<std::wstring> lines = Lines(view, now);
        if (view == shown_ && lines_ == lines)
            return;
        shown_ = view;
        lines_ = std::move(lines);
        InvalidateRect(Handle(), nullptr, FALSE);
    }

  private:
    struct Metrics {
        int lineHeight = 0, padding = 0, textWidth = 0;
    };

    // The session's lines, and under them what listening shows.
    static std::vector<std::wstring> Lines(const fishing::SessionView& view, std::int64_t now) {
        std::vector<std::wstring> lines = fishing::SessionViewLines(view, now);
        if (view.listening && view.step != fishing::SessionStep::Ended)
            lines.push_back(view.heard ? L"Splash heard" : view.rejected ? L"not ours" : L"Listening");
        return lines;
    }

    // The level bar's band under the text, while listening.
    int BarHeight(const fishing::SessionView& view) const {
        if (!view.listening || view.step == fishing::SessionStep::Ended || !metrics_)
            return 0;
        return metrics_->lineHeight / 2 + metrics_->padding;
    }

    static int TextWidth(HDC dc, const std::vector<std::wstring>& lines) {
        int width = 0;
        for (const std::wstring& line : lines) {
            SIZE extent{};
            GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
            width = std::max<int>(width, extent.cx);
        }
        return width;
    }

    void ChangeDpi(int dpi) {
        font_.reset(CreatePanelFont(dpi));
        metrics_.reset();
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
        if (!dc.get() || !bitmap || !metrics_)
            return;
        win::SelectGuard keepBitmap(dc.get(), bitmap.get());
        win::SelectGuard keepFont(dc.get(), font_.get());
        const Metrics& m = *metrics_;
        Fill(dc.get(), client, kPanelEdge);
        Fill(dc.get(), {1, 1, client.right - 1, client.bottom - 1}, kPanelBack);
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), kPanelText);
        int y = m.padding;
        for (const std::wstring& line : lines_) {
            TextOutW(dc.get(), m.padding, y, line.c_str(), static_cast<int>(line.size()));
            y += m.lineHeight;
        }
        if (BarHeight(shown_) > 0) {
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
    std::optional<Metrics> metrics_;  // for font_
    fishing::SessionView shown_;
    std::vector<std::wstring> lines_;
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

void ShownPlaces::Shown(const std::optional<platform::Rect>& place) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (place == current_)
        return;
    if (place)
        since_.push_back(*place);
    current_ = place;
}

void ShownPlaces::Take(std::vector<platform::Rect>& places) {
    const std::lock_guard<std::mutex> lock(lock_);
    places.insert(places.end(), since_.begin(), since_.end());
    since_.clear();
    if (current_)
        places.push_back(*current_);
}

GameOverlay::GameOverlay(HWND game, platform::Point indicator, const fishing::SessionView& view, ShownPlaces* places)
    : game_(game), indicator_(indicator), places_(places), view_(view) {
    thread_.RunWorkerAsync([this] { Run(); });
}

GameOverlay::~GameOverlay() {
    thread_.CancelAsync();
    if (const HWND window = window_)
        PostMessageW(window, WM_NULL, 0, 0);  // wakes its thread to see the request
    thread_.Join();
    if (places_)
        places_->Shown(std::nullopt);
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
    Outline outline;
    if (!panel.Open() || !outline.Open())
        return;
    excluded_ = panel.Excluded() && outline.Excluded();
    window_ = panel.Handle();
    outlineWindow_ = outline.Handle();
    std::optional<ULONGLONG> endedAt;  // when the view first showed the session's end
    while (!thread_.CancellationPending()) {
        fishing::SessionView view;
        {
            const std::lock_guard<std::mutex> lock(viewLock_);
            view = view_;
        }
        if (view.step == fishing::SessionStep::Ended && !endedAt)
            endedAt = GetTickCount64();
        const bool over = endedAt && GetTickCount64() - *endedAt >= kSummaryShowMs;
        if (over) {
            // The summary has been read: nothing more shows, and the thread sleeps until the view
            // is closed.
            panel.Place(game_, std::nullopt, false);
            outline.Show(game_, std::nullopt, false);
            if (places_ && !excluded_)
                places_->Shown(std::nullopt);
        } else {
            Follow(view, panel, outline);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, over ? INFINITE : kFollowPassMs, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    window_ = nullptr;
    outlineWindow_ = nullptr;
}

void GameOverlay::Follow(const fishing::SessionView& view, Panel& panel, Outline& outline) {
    // Everything is laid out in the game's window coordinates, then placed on the screen where the
    // game is now; nothing shows while the game is minimised, hidden or gone.
    const bool gameShown = IsWindow(game_) && !IsIconic(game_) && IsWindowVisible(game_);
    RECT outer{};
    GetWindowRect(game_, &outer);
    // A window of another program in front of the game: what of the view would lie over it is
    // hidden (a display system may paint the view over it whatever the Z order says; Wine's does).
    std::optional<RECT> inFront;
    const HWND front = GetForegroundWindow();
    if (front && front != game_) {
        const HWND root = GetAncestor(front, GA_ROOT);
        RECT r{};
        if (root && root != game_ && root != panel.Handle() && root != outline.Handle() && IsWindowVisible(root) &&
            !IsIconic(root) && GetWindowRect(root, &r))
            inFront = r;
    }
    const auto onScreen = [&](const platform::Rect& r) -> std::optional<RECT> {
        if (!gameShown)
            return std::nullopt;
        const RECT screen{outer.left + r.left, outer.top + r.top, outer.left + r.right, outer.top + r.bottom};
        if (inFront && Intersect(screen, *inFront))
            return std::nullopt;
        return screen;
    };
    // A game brought to the front may be raised over every window by the display system (Wine's
    // X11 driver does so) while the window manager still lists the view above it: the view asks for
    // its place again every few passes (not at every pass, which would cost the session's captures).
    const bool raise = ++passes_ % kPassesPerRaise == 0;
    const platform::Rect client = GameClientArea(game_);
    std::optional<platform::Rect> avoid;
    if (view.watchSquare && gameShown) {
        const std::vector<platform::Rect> bars =
            fishing::SquareOutline(*view.watchSquare, kOutlineGap, kOutlineThickness, client);
        std::vector<RECT> screenBars;
        bool hidden = false;
        for (const platform::Rect& bar : bars) {
            if (bar == platform::Rect{}) {
                screenBars.push_back(RECT{});
                continue;
            }
            const std::optional<RECT> at = onScreen(bar);
            hidden = hidden || !at;
            screenBars.push_back(at.value_or(RECT{}));
        }
        // All four bars or none: an outline cut by the window in front would be a strange shape.
        outline.Show(game_, hidden ? std::nullopt : std::optional<std::vector<RECT>>(screenBars), raise);
        const int reach = kOutlineGap + kOutlineThickness;
        const platform::Rect& s = *view.watchSquare;
        avoid = platform::Rect{s.left - reach, s.top - reach, s.right + reach, s.bottom + reach};
    } else {
        outline.Show(game_, std::nullopt, raise);
    }
    const std::int64_t now = platform::Clock();
    const auto [size, margin] = panel.SizeFor(view, now);
    const std::optional<platform::Rect> place =
        gameShown ? fishing::PlacePanel(size, client, indicator_, avoid, margin) : std::nullopt;
    const std::optional<RECT> screenPlace = place ? onScreen(*place) : std::nullopt;
    // Written down before the panel moves there: a frame taken from now on may show it.
    if (places_ && !excluded_)
        places_->Shown(screenPlace ? place : std::nullopt);
    // Nowhere free of what the session reads: only the outline shows.
    panel.Show(view, now);
    panel.Place(game_, screenPlace, raise);
}

}  // namespace app
