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
};

class SoundListener {
  public:
    virtual ~SoundListener() = default;
    virtual SoundSource Source() const = 0;
    // The device listened to ("Speakers", "Monitor of Null Output"), or, with SoundSource::None,
    // why nothing can be listened to, in plain words.
    virtual std::string DeviceName() const = 0;
    // Hands every block that arrived since the last call to `take`, oldest first; never waits.
    virtual void Drain(const std::function<void(const SoundBlock&)>& take) = 0;
    // Once for each change since the last call: the device went away (false) or is back (true).
    // Meanwhile nothing arrives.
    virtual std::optional<bool> TakeDeviceChange() = 0;
};

// Starts listening for the sound of the game whose window is `game`, on a thread of its own where
// the system needs one. Never null: with nothing to listen to, its source says None.
std::unique_ptr<SoundListener> ListenToGame(WindowHandle game);

}  // namespace platform
