// The pond's fishing lure, as the game has it: a key (a macro on the action bar) that applies the
// lure to the fishing pole with a cast of a few seconds, after which the lure holds for its
// minutes. The cast shows in the game's cast bar, bottom centre: a bar that fills in the game's
// casting orange, flashes green when the cast has finished and red when it was stopped. The same
// bar shows the fishing channel in green while a bobber is out.
//
// What the game does with a lure key pressed at the wrong time, as players meet it:
//   - while a bobber is out, the lure's cast ends the fishing cast (the bobber goes, a fish on it
//     gets away);
//   - while a lure still holds, the game asks whether to replace it (a question in the top middle
//     of the window) and casts nothing; Escape closes the question;
//   - while the lure's own cast runs, the cast key is refused, and a jump stops the lure's cast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace pond {

class Canvas;
struct Color;

// Where the game draws its cast bar (window coordinates, right and bottom exclusive), and the
// question that asks whether to replace a lure that still holds.
inline constexpr platform::Rect kCastBarRect{412, 636, 612, 652};
inline constexpr platform::Rect kReplaceQuestionRect{342, 24, 682, 84};
inline constexpr char kReplaceQuestionText[] = "Replace the lure on your pole?";

struct LureOptions {
    std::uint16_t key = 0x32;  // main-row 2
    int minutes = 10;
    // How long a minute of the lure lasts: tests run lures short.
    int minuteMs = 60000;
    int castMs = 3000;
    friend bool operator==(const LureOptions&, const LureOptions&) = default;
};

struct LureCounters {
    int keys = 0;               // lure key presses
    int on = 0;                 // lures that went on
    int endedCasts = 0;         // fishing casts a lure key ended
    int replaceQuestions = 0;   // presses while a lure still held
    int early = 0;              // of those, presses while it held for more than 10 s of the game's time
    int castsUnlured = 0;       // casts that went out with no lure on
    int mostUnluredInARow = 0;  // the most such casts between two lures
    friend bool operator==(const LureCounters&, const LureCounters&) = default;
};

// "lure_keys=N" ... one line each, with their line feeds; nothing while no lure key was pressed
// (a pond nobody put a lure on reads as it always did).
std::string FormatLureCounters(const LureCounters& counters);

// Applies a lure option of pond.exe's command line ("--lure KEY,MINUTES", "--lure-minute MS",
// "--lure-cast MS"). Nothing when `name` is no lure option; otherwise an empty text when the value
// was taken, or what the option expects.
bool IsLureOption(const std::wstring& name);
std::optional<std::string> ApplyLureOption(const std::wstring& name, const std::wstring& value, LureOptions& options);

class PondLure {
  public:
    // What the lure adds to a frame; equal looks draw equal pixels.
    struct Look {
        int castStep = -1;  // -1: no lure cast runs; else how far its bar has filled
        bool finishedFlash = false;
        bool stoppedFlash = false;
        bool question = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    explicit PondLure(const LureOptions& options) : options_(options) {}

    bool IsLureKey(std::uint16_t virtualKey) const { return virtualKey == options_.key; }
    // The lure key went down; true when its cast ends the fishing cast (a bobber was out).
    bool KeyDown(std::int64_t now, bool bobberOut);
    // A fishing cast went out (the pond refuses it while Casting()).
    void CountCast(std::int64_t now);
    // A jump stops the lure's cast.
    void Interrupt(std::int64_t now);
    void CloseQuestion() { question_ = false; }
    void Advance(std::int64_t now);

    bool Casting() const { return castEnd_ >= 0; }
    bool Holds(std::int64_t now) const { return heldUntil_ > now; }
    // When the lure on the pole runs out; -1 when none was ever put on.
    std::int64_t HeldUntil() const { return heldUntil_; }

    // The cast bar (the fishing channel's while `channelling`) and the question; `indicator` is
    // the one colour that must never show.
    void Paint(Canvas& canvas, bool channelling, Color indicator) const;
    Look CurrentLook() const;
    // The first time after `now` at which CurrentLook() may change by itself; -1: never.
    std::int64_t NextLookChange() const;
    const LureCounters& counters() const { return counters_; }

  private:
    static constexpr int kCastSteps = 20;
    static constexpr int kFlashMs = 400;

    LureOptions options_;
    LureCounters counters_;
    std::int64_t now_ = 0;
    std::int64_t castStart_ = -1;
    std::int64_t castEnd_ = -1;  // -1: no lure cast runs
    std::int64_t heldUntil_ = -1;
    std::int64_t finishedAt_ = -1;
    std::int64_t stoppedAt_ = -1;
    bool question_ = false;
    int unluredInARow_ = 0;
};

}  // namespace pond
