// What a running session shows the player over the game: its step, its counts, the square the
// bite watch looks at and, while it listens, what it hears; and, for a few seconds after its end,
// what it did. The session reports it through its host; the game overlay draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fishing {

enum class SessionStep {
    Casting,
    Searching,
    Watching,
    Biting,   // a bite was found: its click follows after the catch delay
    Clicked,  // the catch's click went out (whether a fish came with it is the game's to say)
    Jumping,
    WaitingForGame,  // keys and clicks held back until the game is in front again
    Ended,           // the session is over: the view sums it up
};

struct SessionView {
    SessionStep step = SessionStep::Casting;
    int casts = 0;                              // casts that went out
    int clicks = 0;                             // catches whose click went out
    std::int64_t startedAt = 0;                 // clock reading at the session's start
    std::optional<std::int64_t> logoutAt;       // clock reading at which "Logout in minutes" ends it
    std::optional<platform::Rect> watchSquare;  // window coordinates, while watching
    bool stopping = false;                      // Stop was asked for: the session ends after this cycle
    // Once ended (the summary's counts): how long it ran, and what its sweeps and watches found.
    std::int64_t endedAt = 0;
    int bobbers = 0;
    int splashes = 0;
    // While the session listens for the splash: the level heard, 0 to 1, where on that scale the
    // level taken as ours lies (0: none yet), whether this watch heard its bite and whether it
    // heard a splash it judged not ours. A session that does not listen shows none of these.
    bool listening = false;
    double level = 0.0;
    double oursLevel = 0.0;
    bool heard = false;
    bool rejected = false;
    friend bool operator==(const SessionView&, const SessionView&) = default;
};

// The overlay's text lines at clock reading `now`. While the session runs: "Stopping" once Stop
// was asked for; the step; "N casts, N clicks"; "N clicks an hour"; with a logout time, "Logout in
// M:SS" (or H:MM:SS). Once ended, the summary: "Session ended after H:MM:SS", "N casts, N bobbers
// found", "N splashes seen, N clicks", "N clicks an hour". Clicks are what the session knows: the
// game alone tells a catch from a click that caught nothing.
std::vector<std::wstring> SessionViewLines(const SessionView& view, std::int64_t now);

// Views whose lines are at their widest at clock reading `now`, for a panel that keeps one width at
// every step: each step, with counts and times of as many digits as a session reaches, listening
// with and without a splash heard.
struct WidestViews {
    std::int64_t now = 0;
    std::vector<SessionView> views;
};
WidestViews WidestSessionViews();

// Clicks an hour since the session started (until it ended), rounded; 0 before any time has passed.
long long ClicksAnHour(const SessionView& view, std::int64_t now);

// Where the overlay's panel of `panel` pixels goes inside the game's client area `client` (both in
// window coordinates): a corner, `margin` pixels in, whose panel covers neither the bobber colour
// position's pixel nor any pixel of `avoid` (the watch square with its outline). Top left first,
// then top right, bottom right and bottom left, where the game's chat lies (a panel there could hide
// a whisper). None when no corner is free.
std::optional<platform::Rect> PlacePanel(platform::Point panel,
                                         const platform::Rect& client,
                                         platform::Point indicator,
                                         const std::optional<platform::Rect>& avoid,
                                         int margin);

// The outline drawn around the watch square: `gap` pixels clear of it, `thickness` pixels wide,
// cut to `client` (the game's client area: never over its title bar or frame). Its four bars, in
// window coordinates (right and bottom exclusive); a bar wholly outside the client area is empty.
std::vector<platform::Rect> SquareOutline(const platform::Rect& square,
                                          int gap,
                                          int thickness,
                                          const platform::Rect& client);

}  // namespace fishing
