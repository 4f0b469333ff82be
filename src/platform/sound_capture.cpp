#include "platform/sound_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound.h"

namespace platform {

bool CanConvert(SampleLayout layout) {
    return layout.isFloat ? layout.bytes == 4 || layout.bytes == 8 : layout.bytes >= 1 && layout.bytes <= 4;
}

void ConvertSamples(SampleLayout layout, const unsigned char* data, std::size_t count, float* out) {
    if (!CanConvert(layout)) {
        std::fill_n(out, count, 0.0f);
        return;
    }
    const std::size_t step = static_cast<std::size_t>(layout.bytes);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * step;
        if (layout.isFloat && layout.bytes == 8) {
            double v;
            std::memcpy(&v, p, 8);
            out[i] = static_cast<float>(v);
        } else if (layout.isFloat) {
            std::memcpy(&out[i], p, 4);
        } else if (layout.bytes == 1) {
            out[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else {
            // Little-endian, the sign in the top byte: shifted up to 32 bits, then scaled.
            std::uint32_t v = 0;
            for (int b = 0; b < layout.bytes; ++b)
                v |= static_cast<std::uint32_t>(p[b]) << (8 * (4 - layout.bytes + b));
            out[i] = static_cast<float>(static_cast<std::int32_t>(v)) / 2147483648.0f;
        }
    }
}

void SilenceWatch::Heard(const float* samples, std::size_t count, std::int64_t atMs) {
    constexpr float kLeastStep = 1.0f / 32768;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(samples[i]) > kLeastStep) {
            lastSoundMs_ = std::max(lastSoundMs_, atMs);
            return;
        }
    }
}

bool SilenceWatch::GaveNothing(std::int64_t nowMs) const {
    return nowMs - lastSoundMs_ >= kNothingForMs;
}

}  // namespace platform
