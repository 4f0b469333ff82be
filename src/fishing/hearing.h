// Listening for the bite: what the listener hears goes through the splash detector, and each
// splash is judged against what is known of the player's own bobber.
//
// Whose splash it is: another player's bobber farther off sounds the same, only 10 dB or more
// quieter. Our own bobber's landing plop, heard right after each cast, tells how loud the player's
// sound is; splashes the pixels saw tell how loud our splash is and what its spectrum looks like,
// and then rule. A splash well below what is expected is someone else's. What is heard before the
// cast key, and the landing plop itself, is never a bite.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fishing/splash_detector.h"
#include "platform/sound.h"

namespace fishing {

// Our splash is expected this much above our plop until splashes the pixels saw tell better.
inline constexpr double kSplashOverPlopDb = 3.0;
// A splash this much quieter than expected is not ours.
inline constexpr double kOwnSplashToleranceDb = 5.0;
// Without anything to compare with, a splash must be at least this loud (the game at its lowest
// volume plays its splash near -27 dBFS).
inline constexpr double kLoneSplashMinDb = -33.0;
// Our plop is heard this soon after the cast key; a bite heard before it is judged is held until
// then (or until this time has passed, for a game whose landing is silent).
inline constexpr std::int64_t kPlopWithinMs = 2500;
// No bite comes this soon after the cast key: the line is still in the air or just landing (a
// farther splash that sounds with our plop is heard there as one splash).
inline constexpr std::int64_t kNoBiteWithinMs = 1500;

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
    // Once per change of the device, with its line feed.
    std::optional<std::string> TakeChangeLine();

  private:
    bool IsOurs(const HeardSound& splash) const;
    // What the listener says of its sound, as lines for the log.
    void TakeSoundChanges();

    std::unique_ptr<platform::SoundListener> listener_;
    SplashDetector detector_;
    std::vector<HeardSound> heard_;  // this cast's, in order
    std::vector<HeardSound> fresh_;
    std::int64_t castAt_ = -1;
    std::int64_t lastHeardMs_ = -1;  // clock time of the newest sample taken in
    std::optional<HeardSound> castPlop_;
    std::optional<double> plopDb_;           // our last plop's level
    std::optional<double> loudestSplashDb_;  // of every splash heard this session
    std::int64_t firstHeardMs_ = -1;
    // What the splashes the pixels saw taught.
    int learned_ = 0;
    double learnedDb_ = 0;
    std::array<double, HeardSound::kProfileBands> learnedProfile_{};
    std::optional<std::int64_t> bite_;
    std::vector<std::string> changes_;
};

}  // namespace fishing
