// Sound enters like the screen: through the seam. A listener opens the best source the system
// offers for the game's sound and hands over blocks of samples as they arrive; what they mean is
// the portable code's business.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// Where the sound comes from, best first.
enum class SoundSource {
    GameProcess,    // only the game's own sound (process loopback)
    DefaultOutput,  // everything the default output plays (endpoint loopback)
    OutputMonitor,  // a capture endpoint that monitors the default output
    None,           // nothing to listen to
};

// Interleaved samples (full scale +-1.0); the first was played at `firstMs` on the clock.
struct SoundBlock {
    std::int64_t firstMs = 0;
    int rate = 0;
    int channels = 0;
    int frames = 0;
    const float* samples = nullptr;
    // Sound is missing right before this block (the system's capture glitched, a source was
    // opened anew, or sound was dropped for want of room): what came before does not lead into it.
    bool discontinuous = false;
};

// Something the listener has to say about where the sound comes from.
struct SoundChange {
    enum class Kind {
        Gone,        // the device went away: nothing arrives until it is back
        Back,        // the device is back and listened to again
        NewDefault,  // the default output changed to `output`; `source` and `device` are listened to now
        Nothing,     // nothing came from `from` for kNothingForMs; `source` and `device` are listened to now
        Dropped,     // `droppedMs` of sound were dropped before they were taken in, `totalDroppedMs` in all
    };
    Kind kind = Kind::Gone;
    SoundSource source = SoundSource::None;
    std::string device;
    std::string output;                    // NewDefault
    SoundSource from = SoundSource::None;  // Nothing
    std::int64_t droppedMs = 0;            // Dropped
    std::int64_t totalDroppedMs = 0;       // Dropped
};

// A source that gives nothing (no sound at all, or only silence) for this long is said once; the
// game's own sound is then given up for everything the default output plays.
inline constexpr std::int64_t kNothingForMs = 10000;

class SoundListener {
  public:
    virtual ~SoundListener() = default;
    virtual SoundSource Source() const = 0;
    // The device listened to ("Speakers", "Monitor of Null Output"), or, with SoundSource::None,
    // why nothing can be listened to, in plain words.
    virtual std::string DeviceName() const = 0;
    // Hands every block that arrived since the last call to `take`, oldest first; never waits.
    virtual void Drain(const std::function<void(const SoundBlock&)>& take) = 0;
    // Once for each change since the last call, oldest first.
    virtual std::optional<SoundChange> TakeChange() = 0;
};

// Starts listening for the sound of the game whose window is `game`, on a thread of its own where
// the system needs one. Never null: with nothing to listen to, its source says None.
std::unique_ptr<SoundListener> ListenToGame(WindowHandle game);

}  // namespace platform
