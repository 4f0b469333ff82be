// Listening for the bite: what the listener hears goes through the splash detector, and each
// splash is judged against what is known of the player's own bobber.
//
// Whose splash it is: another player's bobber farther off sounds the same, only quieter. A
// splash-shaped sound in the watch is ours, at any volume the game can be heard at, unless
// something tells it apart:
//   - the level taken as ours (learnt from the bites taken and the splashes the pixels saw; it
//     follows the game's volume down as well as up, and what plays on and on falling tells at once
//     that the whole game was turned down);
//   - our own landing plop, when one clear plop-shaped sound came in the cast's landing window and
//     no such sound plays at other times (drums, steps);
//   - with neither, a louder splash after it in the same cast: the first splash is held a moment.
// Where two cannot be told apart, none is taken: a miss costs one fish, an early click the cast.
// Every rule compares mean power (HeardSound::meanPowerDb), never a peak; the log names both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fishing/session_view.h"
#include "fishing/splash_detector.h"
#include "platform/sound.h"

namespace fishing {

// Our splash is expected this much above our plop (mean powers) until a splash taken tells better.
inline constexpr double kSplashOverPlopDb = 3.0;
// A splash this much quieter (mean power) than the level taken as ours is not ours.
inline constexpr double kOwnSplashToleranceDb = 5.0;
// Our plop is heard this soon after the cast key; a bite heard before it is judged is held until
// then (or until this time has passed, for a game whose landing is silent).
inline constexpr std::int64_t kPlopWithinMs = 2500;
// No bite comes this soon after the cast key: the line is still in the air or just landing (a
// farther splash that sounds with our plop is heard there as one splash).
inline constexpr std::int64_t kNoBiteWithinMs = 1500;
// With nothing to compare with, a splash is held this long for a louder one (ours) after it: ours
// may come up to 2 s later, and is reported some 0.7 s after its onset.
inline constexpr std::int64_t kHoldAloneMs = 2800;

// What the level meter shows: the newest level against the one taken as ours.
struct HearingMeter {
    std::optional<double> levelDb;  // mean power of the newest 50 ms
    std::optional<double> oursDb;   // mean power expected of our splash
    bool heard = false;             // this cast's bite was heard
    bool rejected = false;          // a splash of this cast was judged not ours
};

// The meter on the live view's scale: 0 to 1 from 30 dB under the level taken as ours to 10 dB
// over it (ours at 0.75); while none is known, from -80 to -10 dBFS.
void ShowOnView(const HearingMeter& meter, SessionView& view);

class Hearing {
  public:
    explicit Hearing(std::unique_ptr<platform::SoundListener> listener);

    // Once at the start, with its line feed: what it listens to, or why it cannot.
    std::string StartLine() const;
    bool Listening() const;

    // Waits (at most a few seconds) until a second of sound has come in: an onset is heard only
    // against what played before it, and a capture stream may take a while to start flowing.
    void WaitForSound();
    // The cast key goes out now (clock time `atMs`): what is heard from now on belongs to it.
    void Cast(std::int64_t atMs);
    // Takes in what arrived; the onset of this cast's bite once one has been heard.
    std::optional<std::int64_t> Listen();
    // The pixels saw this cast's bite at `atMs`. True when a splash was heard there too (of any
    // loudness: it is ours), which then teaches its loudness and spectrum.
    bool ConfirmSeen(std::int64_t atMs);
    // The log's lines, with their line feeds: a device that changed, a splash not taken and why.
    std::optional<std::string> TakeChangeLine();

    HearingMeter Meter() const;
    // Called from Listen() when the meter has something new to show (at most every 100 ms).
    void OnMeter(std::function<void(const HearingMeter&)> show) { onMeter_ = std::move(show); }

  private:
    // What the listener says of its sound, as lines for the log.
    void TakeSoundChanges();
    // The mean power expected of our splash now, if anything tells it; of `splash`, when one heard
    // is judged.
    std::optional<double> ExpectedDb(const HeardSound* splash = nullptr) const;
    // What plays on and on, as it has held for the last two seconds (the loudest of its figures).
    void FollowBackground();
    std::optional<double> SteadyBackgroundDb() const;
    void Judge(const HeardSound& splash);
    void Take(const HeardSound& splash);
    void Learn(const HeardSound& splash);
    void NotTaken(const HeardSound& splash, const std::string& why);
    bool PlopTrusted() const;
    bool ProfileDiffers(const HeardSound& splash) const;

    std::unique_ptr<platform::SoundListener> listener_;
    SplashDetector detector_;
    std::vector<HeardSound> fresh_;
    std::int64_t castAt_ = -1;
    std::int64_t lastHeardMs_ = -1;  // clock time of the newest sample taken in
    std::int64_t firstHeardMs_ = -1;
    // This cast's plop-shaped sounds in the landing window, and the last one heard elsewhere.
    std::optional<HeardSound> castPlop_;
    int castPlops_ = 0;
    std::int64_t strayPlopMs_ = std::numeric_limits<std::int64_t>::min() / 2;
    // This cast's splashes waiting for the plop's window to pass, and one held for a louder one.
    std::vector<HeardSound> waiting_;
    std::optional<HeardSound> held_;
    // The level taken as ours, with what played on and on when it was learnt.
    std::optional<double> oursDb_;
    std::optional<double> oursBackgroundDb_;
    static constexpr std::size_t kSteadyBackgrounds = 4;  // looks half a second apart
    std::array<double, kSteadyBackgrounds> backgrounds_{};
    std::size_t backgroundsSeen_ = 0;
    std::int64_t backgroundSeenMs_ = -1000000;
    std::array<double, HeardSound::kProfileBands> learnedProfile_{};
    std::array<int, HeardSound::kProfileBands> learnedBands_{};  // splashes each band was learnt from
    bool learnedOnHigh_ = false;  // from a splash heard on its high band alone
    std::vector<HeardSound> castSplashes_;  // for ConfirmSeen
    // The splash judged too quiet in each of the last casts that took none and heard no other (the
    // game turned down while nothing else tells it).
    std::optional<double> castQuietestRejectDb_;
    int castJudged_ = 0;  // splashes this cast judged in the watch
    std::vector<double> quietCasts_;
    std::optional<std::int64_t> bite_;
    bool rejected_ = false;
    std::vector<std::string> changes_;
    std::function<void(const HearingMeter&)> onMeter_;
    std::int64_t meterShownMs_ = -1;
};

}  // namespace fishing
