#include "app/game_overlay_win.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win_handles.h"
#include "ui/layout_win.h"
#include "ui/window_win.h"

namespace app {
namespace {

constexpr wchar_t kViewClass[] = L"Quorvel.GameOverlay";
constexpr DWORD kFollowPassMs = 15;
constexpr std::int64_t kClockRedrawMs = 1000;     // fish an hour and the time left move on by themselves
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

RECT ToRect(const platform::Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

bool IsTopmost(HWND window) {
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

// The window itself, on the overlay's thread.
class GameOverlay::View final : public ui::Window {
  public:
    explicit View(GameOverlay& owner) : owner_(owner) {}

    bool Open() {
        Class viewClass;
        viewClass.name = kViewClass;
        Placement placement;
        // Layered with a colour key and transparent to the mouse: only the panel and the outline
        // show, and every click goes to the game below.
        placement.exStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        placement.style = WS_POPUP;
        RECT game{};
        GetWindowRect(owner_.game_, &game);
        placement.at = {game.left, game.top};
        placement.size = {game.right - game.left, game.bottom - game.top};
        if (!Create(viewClass, kTitle, placement))
            return false;
        SetLayeredWindowAttributes(Handle(), kKey, 255, LWA_COLORKEY);
        owner_.excluded_ = ExcludeFromCapture(Handle());
        dpi_ = ui::DpiOf(Handle());
        font_.reset(ui::CreateMessageFont(dpi_, ANTIALIASED_QUALITY));
        Follow();
        return true;
    }

    // Lies over the game where it is now, as the game is now.
    void Follow() {
        const HWND game = owner_.game_;
        const bool shown = IsWindowVisible(Handle()) != FALSE;
        if (!IsWindow(game) || IsIconic(game) || !IsWindowVisible(game)) {
            if (shown)
                ShowWindow(Handle(), SW_HIDE);
            return;
        }
        RECT outer{};
        GetWindowRect(game, &outer);
        const bool moved = !shown || !EqualRect(&outer, &placed_);
        placed_ = outer;
        // Topmost only while the game is in front; otherwise just above the game, under whatever
        // the player put over it.
        HWND after = nullptr;  // none: the place in the Z order stays
        if (GetForegroundWindow() == game) {
            // Asked again at every pass: a game brought to the front may be raised over every
            // window by the display system (Wine's X11 driver does so) while the window manager
            // still lists the view above it.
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
        SetWindowPos(Handle(), after, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, flags);
    }

    void Redraw() { InvalidateRect(Handle(), nullptr, FALSE); }

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_MOUSEACTIVATE:
                return MA_NOACTIVATE;
            case WM_NCHITTEST:
                return HTTRANSPARENT;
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
                // The size follows the game, not the system's suggestion; only the font changes.
                dpi_ = HIWORD(wParam);
                font_.reset(ui::CreateMessageFont(dpi_, ANTIALIASED_QUALITY));
                Redraw();
                return 0;
            default:
                return DefaultHandling(message, wParam, lParam);
        }
    }

    // Everything in window coordinates of the game, which are the view's client coordinates.
    void Paint(HDC target) {
        RECT client{};
        GetClientRect(Handle(), &client);
        win::WindowDc screen;
        win::MemoryDc dc(screen.get());
        win::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
        if (!dc.get() || !bitmap)
            return;
        win::SelectGuard keepBitmap(dc.get(), bitmap.get());
        Fill(dc.get(), client, kKey);
        fishing::SessionView view;
        {
            const std::lock_guard<std::mutex> lock(owner_.viewLock_);
            view = owner_.view_;
        }
        std::optional<platform::Rect> avoid;
        if (view.watchSquare) {
            for (const platform::Rect& bar : fishing::SquareOutline(*view.watchSquare, kOutlineGap, kOutlineThickness))
                Fill(dc.get(), ToRect(bar), kOutline);
            const int reach = kOutlineGap + kOutlineThickness;
            const platform::Rect& s = *view.watchSquare;
            avoid = platform::Rect{s.left - reach, s.top - reach, s.right + reach, s.bottom + reach};
        }
        PaintPanel(dc.get(), view, avoid);
        BitBlt(target, 0, 0, client.right, client.bottom, dc.get(), 0, 0, SRCCOPY);
    }

    void PaintPanel(HDC dc, const fishing::SessionView& view, const std::optional<platform::Rect>& avoid) {
        win::SelectGuard keepFont(dc, font_.get());
        std::vector<std::wstring> lines = fishing::SessionViewLines(view, platform::Clock());
        if (view.listening)
            lines.push_back(view.heard ? L"Splash heard" : L"Listening");
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        const int lineHeight = metrics.tmHeight;
        const int padding = PanelPadding(lineHeight);
        int textWidth = 0;
        for (const std::wstring& line : lines) {
            SIZE extent{};
            GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
            textWidth = std::max<int>(textWidth, extent.cx);
        }
        const int barHeight = view.listening ? lineHeight / 2 + padding : 0;
        const platform::Point size{textWidth + 2 * padding,
                                   static_cast<int>(lines.size()) * lineHeight + barHeight + 2 * padding};
        const std::optional<platform::Rect> place =
            fishing::PlacePanel(size, GameClientArea(), owner_.indicator_, avoid, padding);
        if (!place)
            return;  // nowhere free of what the session reads: only the outline shows
        const RECT panel = ToRect(*place);
        Fill(dc, panel, kPanelEdge);
        const RECT inside{panel.left + 1, panel.top + 1, panel.right - 1, panel.bottom - 1};
        Fill(dc, inside, kPanelBack);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kPanelText);
        int y = panel.top + padding;
        for (const std::wstring& line : lines) {
            TextOutW(dc, panel.left + padding, y, line.c_str(), static_cast<int>(line.size()));
            y += lineHeight;
        }
        if (view.listening) {
            // The level bar under the text, and the heard mark at its right end.
            const int markSide = lineHeight / 2;
            const int barRight = panel.right - padding - (markSide + padding / 2);
            const RECT bar{panel.left + padding, y + padding / 2, barRight, y + padding / 2 + markSide};
            Fill(dc, bar, kLevelBack);
            const double level = std::clamp(view.level, 0.0, 1.0);
            const RECT fill{bar.left, bar.top, bar.left + static_cast<int>((bar.right - bar.left) * level + 0.5),
                            bar.bottom};
            Fill(dc, fill, kLevelFill);
            if (view.heard) {
                const RECT mark{panel.right - padding - markSide, bar.top, panel.right - padding, bar.bottom};
                Fill(dc, mark, kHeardMark);
            }
        }
    }

    // The game's client area in its window coordinates (where the game draws).
    platform::Rect GameClientArea() const {
        RECT outer{}, client{};
        GetWindowRect(owner_.game_, &outer);
        GetClientRect(owner_.game_, &client);
        POINT origin{0, 0};
        ClientToScreen(owner_.game_, &origin);
        const int left = origin.x - outer.left, top = origin.y - outer.top;
        return {left, top, left + client.right, top + client.bottom};
    }

    GameOverlay& owner_;
    win::GdiObject<HFONT> font_;
    int dpi_ = 96;
    RECT placed_{};
};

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
    if (const HWND window = window_)
        InvalidateRect(window, nullptr, FALSE);
}

void GameOverlay::Run() {
    View view(*this);
    if (!view.Open())
        return;
    window_ = view.Handle();
    view.Redraw();
    std::int64_t lastClockRedraw = platform::Clock();
    while (!thread_.CancellationPending()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kFollowPassMs, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!view.Handle())
            break;
        view.Follow();
        if (platform::Clock() - lastClockRedraw >= kClockRedrawMs) {
            lastClockRedraw = platform::Clock();
            view.Redraw();
        }
    }
    window_ = nullptr;
}

}  // namespace app
