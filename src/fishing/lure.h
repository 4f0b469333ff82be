// Keeping a fishing lure on the pole: a session with "Put a lure on every" on presses the lure's
// game key before its first cast and again whenever the lure's minutes have run out, always
// between cycles, never while a bobber is out.
//
// How the session knows that a lure went on: from the game's cast bar, bottom centre of the
// window. Applying a lure is a cast of a few seconds, which the bar shows filling in the game's
// casting orange; a cast that finishes flashes green and fades, a cast the game stops (the
// player moved, the item is not there, another action runs) turns red. So after the key:
//   - an orange bar that ends without turning red: the lure went on when the bar ended, and its
//     minutes count from then (never from the key: the cast takes seconds, and a lure counted
//     from the key runs out on the pole while the session still waits for it);
//   - a red bar: the game said no;
//   - no bar at all within two seconds: nothing changed (no lure on that key, none left in the
//     bags, or the game asked whether to replace a lure that still holds, which the session never
//     answers: that lure keeps its time).
// A lure that did not go on is tried again a minute after its key, not sooner. The same bar shows
// the fishing channel in green while a bobber is out: the session waits for it to end first, as
// a lure used while fishing ends the cast.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "bmp/bmp.h"
#include "platform/platform.h"

namespace fishing {

inline constexpr int kLureMinMinutes = 1;
inline constexpr int kLureMaxMinutes = 60;
inline constexpr int kLureDefaultMinutes = 10;
inline constexpr wchar_t kLureDefaultKey = L'2';

struct LureSettings {
    int minutes = kLureDefaultMinutes;
    std::uint16_t key = kLureDefaultKey;  // a virtual-key code: '0'-'9' or 'A'-'Z'
    // How long the session's minute is; only tests make it shorter.
    std::int64_t minuteMs = 60000;
};

// The virtual-key code of a lure key typed as text: exactly one of 0-9 or A-Z (a lower-case letter
// counts as its capital); none for anything else.
std::optional<std::uint16_t> LureKeyFromText(const std::wstring& text);

// Where the game draws its cast bar, with room around it: window coordinates, right and bottom
// exclusive, for the 1024 x 768 window the session sets.
inline constexpr platform::Rect kCastBarArea{312, 560, 712, 720};

// What the cast bar shows. `baseline` (rows kCastBarArea.top.. of a frame from before the key)
// takes away what was already of a bar's colour there; without one, everything counts.
enum class CastBar { Nothing, Casting, Green, Stopped };
CastBar ReadCastBar(const BMP& band, int firstRow, const BMP* baseline, int baselineFirstRow);

class LureKeeper {
  public:
    explicit LureKeeper(const LureSettings& settings) : settings_(settings) {}

    // Due before the first cast, then when the lure's minutes have run out (or a minute after a
    // try that failed).
    bool Due(std::int64_t now) const { return now >= nextAt_; }

    struct Outcome {
        // The log line to write, with its line feed; empty when there is nothing to say (as for a
        // key held back because the game was not in front, which the session says itself).
        std::string line;
        // Given up while waiting for a bobber still out, because `stillWanted` said so (a stop
        // request, the game gone): nothing was pressed, and the cycle should not go on.
        bool abandoned = false;
    };
    // Presses the lure key and waits for the lure's cast to end. `stillWanted` is asked while the
    // wait for a bobber still out lasts.
    Outcome PutOn(platform::WindowHandle hwnd, const BMP& scratch, const std::function<bool()>& stillWanted);

  private:
    LureSettings settings_;
    std::int64_t nextAt_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace fishing
