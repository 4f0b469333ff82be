// The game overlay ("Overlay"): while a session runs, a small view over the game window of what the
// session does: its step, the casts and clicks so far, clicks an hour, the time left before its
// logout, "Stopping" once Stop was asked for, the outline of the square the bite watch looks at
// and, while it listens for the splash, a level bar and a mark when a splash was heard; for a few
// seconds after the session's end, its summary.
//
// The view follows the game window (moved, minimised, restored, closed), lies over it (topmost only
// while the game is in front), lets every click through to it, is never activated and never shows
// in the taskbar or Alt+Tab; a window of another program in front of the game hides what of the
// view it would cover. Where the system can keep a window out of screen captures it is kept out;
// everywhere it draws only where the session reads nothing: outside the watch square, never over
// the bobber colour position's pixel, and never in the whisper colour. Where frames cannot leave
// the panel out, it says where it has been (ShownPlaces), and the bite watch judges no pixel there.
//
// The view has a thread of its own, with its own messages, so that following the game never waits
// on the main window and the main window never waits on the game.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "fishing/session_view.h"
#include "platform/platform.h"
#include "ui/background_worker_win.h"
#include "ui/layout_win.h"

namespace app {

// Where the overlay's panel has shown over the game, in the game window's coordinates, for the bite
// watch to leave out of what it judges. The view writes it from its thread; the session takes it
// from its own.
class ShownPlaces {
  public:
    // The panel is now at `place`, or hidden (none).
    void Shown(const std::optional<platform::Rect>& place);
    // Appends every place the panel has had since the last call, the one it has now included.
    void Take(std::vector<platform::Rect>& places);

  private:
    std::mutex lock_;
    std::optional<platform::Rect> current_;  // guarded by lock_
    std::vector<platform::Rect> since_;      // guarded by lock_
};

class GameOverlay {
  public:
    static constexpr wchar_t kTitle[] = L"Quorvel Overlay";

    // The panel's colours are neutral greys, so its text's smoothed edges are greys too: no pixel
    // of the view ever has the whisper colour (255, 128, 255), whatever the font.
    static constexpr COLORREF kPanelBack = RGB(24, 24, 24);
    static constexpr COLORREF kPanelEdge = RGB(96, 96, 96);
    static constexpr COLORREF kPanelText = RGB(236, 236, 236);
    static constexpr COLORREF kOutline = RGB(0, 200, 255);
    static constexpr COLORREF kLevelBack = RGB(64, 64, 64);
    static constexpr COLORREF kLevelFill = RGB(60, 200, 80);
    static constexpr COLORREF kHeardMark = RGB(255, 210, 60);
    // The outline: two pixels wide, two pixels clear of the square the watch reads.
    static constexpr int kOutlineGap = 2;
    static constexpr int kOutlineThickness = 2;
    // How long the summary shows after the session's end.
    static constexpr std::uint32_t kSummaryShowMs = 6000;
    static constexpr int kPanelPoints = 11;

    // The panel's font: the system's message face at 11 points for `dpi`, smoothed in greys, so it
    // reads at a glance over the game at every scale. (Inline: tests that read the panel off the
    // screen draw its lines in it.)
    static HFONT CreatePanelFont(int dpi) {
        // The message face names the system's own font (and its character set); only its size is ours.
        LOGFONTW face{};
        if (const HFONT message = ui::CreateMessageFont(dpi, ANTIALIASED_QUALITY)) {
            GetObjectW(message, sizeof face, &face);
            DeleteObject(message);
        }
        face.lfHeight = -MulDiv(kPanelPoints, dpi, 72);
        face.lfWidth = 0;
        face.lfWeight = FW_NORMAL;
        face.lfQuality = ANTIALIASED_QUALITY;
        return CreateFontIndirectW(&face);
    }
    // With the panel's font selected into `dc`: how far apart its lines are, and how far its text
    // lies inside the panel's edge (which is also how far the panel keeps from the game's edge).
    static int LineHeight(HDC dc) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        return metrics.tmHeight + metrics.tmHeight / 5;  // a little air between the lines
    }
    static int PanelPadding(int lineHeight) { return lineHeight / 2 > 5 ? lineHeight / 2 : 5; }

    // Opens the view over `game`; `indicator` is the bobber colour position in window coordinates.
    // Where the view cannot be kept out of captures, it writes its panel's places to `places`
    // (which must outlive it; none: nowhere).
    GameOverlay(HWND game,
                platform::Point indicator,
                const fishing::SessionView& view,
                ShownPlaces* places = nullptr);
    // Closes the view and waits for its thread (which never waits on another window).
    ~GameOverlay();
    GameOverlay(const GameOverlay&) = delete;
    GameOverlay& operator=(const GameOverlay&) = delete;

    // What the session does now; from any thread. A view with step Ended shows for kSummaryShowMs,
    // then the view hides for good.
    void Show(const fishing::SessionView& view);

    // The panel's window once it is open (null before, and after it failed to open).
    HWND Handle() const { return window_; }
    // The outline's window once it is open.
    HWND OutlineHandle() const { return outlineWindow_; }
    // Whether the system keeps the view out of screen captures (Windows 10 version 2004 and later).
    bool ExcludedFromCapture() const { return excluded_; }

  private:
    class Piece;
    class Panel;
    class Outline;
    void Run();
    // Lays the panel and the outline out for `view` over the game where it is now.
    void Follow(const fishing::SessionView& view, Panel& panel, Outline& outline);

    const HWND game_;
    const platform::Point indicator_;
    ShownPlaces* const places_;
    std::mutex viewLock_;
    fishing::SessionView view_;  // guarded by viewLock_
    std::atomic<HWND> window_{nullptr};
    std::atomic<HWND> outlineWindow_{nullptr};
    std::atomic<bool> excluded_{false};
    int passes_ = 0;  // of the view's thread
    ui::BackgroundWorker thread_;
};

}  // namespace app
