// Reading the game overlay off the screen, as a player reads it: its panel found by its edge, and
// each of its lines told from the texts it might show by drawing them in the overlay's font.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "support/screen_win.h"

namespace e2e {

// The overlay's panel (its edge included) in `shot`, looked for in `area` of it; none when no panel
// shows there.
std::optional<RECT> FindOverlayPanel(const test_support::Pixels& shot, const RECT& area);

// Which of `candidates` line `index` of the panel shows, drawn in the panel's font at `dpi`; none
// when it shows none of them. A candidate matches only when the whole line, up to the panel's edge,
// is exactly its drawing (so "1 click" never reads as "10 clicks").
std::optional<std::wstring> ReadOverlayLine(const test_support::Pixels& shot,
                                            const RECT& panel,
                                            int index,
                                            const std::vector<std::wstring>& candidates,
                                            int dpi);

// "N casts, M clicks" as the panel gives it, and the same for every N and M up to the given ones.
std::wstring CountLine(int casts, int clicks);
std::vector<std::wstring> CountLines(int mostCasts, int mostClicks);

// The bounding box of the watch square's outline in `shot`; none when none shows.
std::optional<RECT> FindSquareOutline(const test_support::Pixels& shot);

}  // namespace e2e
