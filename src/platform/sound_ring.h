// A fixed ring of sound blocks between one thread that fills it (a capture thread) and one that
// empties it: nothing is allocated once it exists, and neither side ever waits for the other. When
// the reader falls behind by the whole ring, new blocks are dropped (and counted) rather than
// overwrite what the reader may be reading.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/sound.h"

namespace platform {

class SoundRing {
  public:
    // Blocks of up to kBlockFloats samples (all channels), `blocks` of them.
    static constexpr int kBlockFloats = 4096;
    explicit SoundRing(int blocks) : slots_(static_cast<std::size_t>(blocks)) {
        for (Slot& slot : slots_)
            slot.samples.resize(kBlockFloats);
    }

    // The writer: interleaved samples, cut into blocks as needed.
    void Push(std::int64_t firstMs, int rate, int channels, const float* samples, int frames) {
        const int perBlock = std::max(1, kBlockFloats / std::max(1, channels));
        for (int done = 0; done < frames;) {
            const int count = std::min(perBlock, frames - done);
            const std::uint64_t write = write_.load(std::memory_order_relaxed);
            if (write - read_.load(std::memory_order_acquire) >= slots_.size()) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            Slot& slot = slots_[write % slots_.size()];
            slot.block = {firstMs + static_cast<std::int64_t>(done) * 1000 / std::max(1, rate), rate, channels, count,
                          slot.samples.data()};
            std::copy_n(samples + static_cast<std::size_t>(done) * channels, static_cast<std::size_t>(count) * channels,
                        slot.samples.begin());
            write_.store(write + 1, std::memory_order_release);
            done += count;
        }
    }

    // The reader: every block written so far, oldest first.
    template <typename Take>
    void Drain(Take&& take) {
        std::uint64_t read = read_.load(std::memory_order_relaxed);
        const std::uint64_t write = write_.load(std::memory_order_acquire);
        for (; read < write; ++read) {
            take(slots_[read % slots_.size()].block);
            read_.store(read + 1, std::memory_order_release);
        }
    }

    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    struct Slot {
        SoundBlock block;
        std::vector<float> samples;
    };
    std::vector<Slot> slots_;
    std::atomic<std::uint64_t> write_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace platform
