// What every listener does with what it captures, whatever the system: samples of the system's
// layout become floats, and a source that gives nothing for a long while is noticed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How a packet's samples are stored: integers in containers of `bytes` (8-bit ones unsigned, the
// wider ones signed, their valid bits at the top), or IEEE floats of 4 or 8 bytes.
struct SampleLayout {
    bool isFloat = false;
    int bytes = 0;
};

// Whether ConvertSamples reads this layout.
bool CanConvert(SampleLayout layout);

// `count` samples (all channels) into floats at full scale +-1.0; zeros for a layout it cannot read.
void ConvertSamples(SampleLayout layout, const unsigned char* data, std::size_t count, float* out);

// Watches one source for sound: it has given nothing once kNothingForMs have passed without a
// sample above the least step of 16-bit sound, whether packets came or not.
class SilenceWatch {
  public:
    // Counts from `nowMs` (a source opened, a device came back).
    void Restart(std::int64_t nowMs) { lastSoundMs_ = nowMs; }
    void Heard(const float* samples, std::size_t count, std::int64_t atMs);
    bool GaveNothing(std::int64_t nowMs) const;

  private:
    std::int64_t lastSoundMs_ = 0;
};

}  // namespace platform
