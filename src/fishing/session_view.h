// What a running session shows the player over the game: its step, its counts, the square the
// bite watch looks at and, while it listens, what it hears. The session reports it through its
// host; the game overlay draws it.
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
    Caught,
    Jumping,
    WaitingForGame,  // keys and clicks held back until the game is in front again
};

struct SessionView {
    SessionStep step = SessionStep::Casting;
    int casts = 0;                              // casts that went out
    int fish = 0;                               // catches whose click went out
    std::int64_t startedAt = 0;                 // clock reading at the session's start
    std::optional<std::int64_t> logoutAt;       // clock reading at which "Logout in minutes" ends it
    std::optional<platform::Rect> watchSquare;  // window coordinates, while watching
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

// The overlay's text lines at clock reading `now`: the step; "Cast N, fish N"; "N fish an hour";
// with a logout time, "Logout in M:SS" (or H:MM:SS).
std::vector<std::wstring> SessionViewLines(const SessionView& view, std::int64_t now);

// Fish an hour since the session started, rounded; 0 before any time has passed.
long long FishAnHour(const SessionView& view, std::int64_t now);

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

// The outline drawn around the watch square: `gap` pixels clear of it, `thickness` pixels wide.
// Its four bars, in window coordinates (right and bottom exclusive).
std::vector<platform::Rect> SquareOutline(const platform::Rect& square, int gap, int thickness);

}  // namespace fishing
