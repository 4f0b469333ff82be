// The game overlay ("Overlay"): while a session runs, a small view over the game window of what the
// session does: its step, the casts and fish so far, fish an hour, the time left before its logout,
// the outline of the square the bite watch looks at and, while it listens for the splash, a level
// bar and a mark when a splash was heard.
//
// The view follows the game window (moved, minimised, restored, closed), lies over it (topmost only
// while the game is in front), lets every click through to it, is never activated and never shows
// in the taskbar or Alt+Tab. Where the system can keep a window out of screen captures it is kept
// out; everywhere it draws only where the session reads nothing: outside the watch square, never
// over the bobber colour position's pixel, and never in the whisper colour.
//
// The view has a thread of its own, with its own messages, so that following the game never waits
// on the main window and the main window never waits on the game.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>

#include "fishing/session_view.h"
#include "platform/platform.h"
#include "ui/background_worker_win.h"

namespace app {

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
    // The panel's text is in the system's message font (ui::CreateMessageFont, smoothed in greys) at
    // the monitor's DPI; each line is the font's height, and the text lies this far inside the
    // panel's edge (which is also how far the panel keeps from the game's edge).
    static int PanelPadding(int lineHeight) { return lineHeight / 2 > 5 ? lineHeight / 2 : 5; }

    // Opens the view over `game`; `indicator` is the bobber colour position in window coordinates.
    GameOverlay(HWND game, platform::Point indicator, const fishing::SessionView& view);
    // Closes the view and waits for its thread (which never waits on another window).
    ~GameOverlay();
    GameOverlay(const GameOverlay&) = delete;
    GameOverlay& operator=(const GameOverlay&) = delete;

    // What the session does now; from any thread.
    void Show(const fishing::SessionView& view);

    // The panel's window once it is open (null before, and after it failed to open).
    HWND Handle() const { return window_; }
    // Whether the system keeps the view out of screen captures (Windows 10 version 2004 and later).
    bool ExcludedFromCapture() const { return excluded_; }

  private:
    class Piece;
    class Panel;
    void Run();
    // Lays the panel and the outline out for `view` over the game where it is now.
    void Follow(const fishing::SessionView& view, Panel& panel, std::array<Piece, 4>& outline);

    const HWND game_;
    const platform::Point indicator_;
    std::mutex viewLock_;
    fishing::SessionView view_;  // guarded by viewLock_
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> excluded_{false};
    int passes_ = 0;  // of the view's thread
    ui::BackgroundWorker thread_;
};

}  // namespace app
