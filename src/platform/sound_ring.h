// The sound between one thread that fills it (a capture thread) and one that empties it (the
// session). It holds `seconds` of sound at whatever format it is given, by frames: a packet takes
// the room of its own samples and one entry in a table of packets, which has room for one packet
// a millisecond (a capture thread gathers what a poll brought into one packet).
//
// Each side holds the lock only to copy samples in or out, never while the reader works on them.
// When the reader falls behind by the whole ring, the oldest sound makes room for the newest (a
// listener wants what plays now): what was dropped is counted, and the first block after the gap
// is marked discontinuous.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sound.h"

namespace platform {

class SoundRing {
  public:
    explicit SoundRing(int seconds)
        : seconds_(std::max(1, seconds)), packets_(static_cast<std::size_t>(seconds_) * 1000) {}

    // The writer: interleaved samples, `frames` of `channels` at `rate`, the first played at `firstMs`.
    void Push(std::int64_t firstMs, int rate, int channels, const float* samples, int frames, bool discontinuous) {
        if (rate <= 0 || channels <= 0 || frames <= 0)
            return;
        std::lock_guard lock(mutex_);
        Reserve(static_cast<std::size_t>(seconds_) * static_cast<std::size_t>(rate) *
                static_cast<std::size_t>(channels));
        const std::size_t width = static_cast<std::size_t>(channels);
        // A packet longer than the whole ring keeps its newest part.
        if (static_cast<std::size_t>(frames) * width > samples_.size()) {
            const int kept = static_cast<int>(samples_.size() / width);
            Count(frames - kept, rate);
            samples += static_cast<std::size_t>(frames - kept) * width;
            firstMs += static_cast<std::int64_t>(frames - kept) * 1000 / rate;
            frames = kept;
            discontinuous = true;
        }
        const std::size_t size = static_cast<std::size_t>(frames) * width;
        while (used_ + size > samples_.size() || count_ == packets_.size())
            DropOldest();
        discontinuous = discontinuous || dropPending_;
        dropPending_ = false;
        const std::size_t at = (start_ + used_) % samples_.size();
        const std::size_t before = std::min(size, samples_.size() - at);
        std::memcpy(samples_.data() + at, samples, before * sizeof(float));
        std::memcpy(samples_.data(), samples + before, (size - before) * sizeof(float));
        packets_[(first_ + count_) % packets_.size()] = {firstMs, rate, channels, frames, at, discontinuous};
        ++count_;
        used_ += size;
    }

    // The reader: every block pushed so far and still held, oldest first.
    template <typename Take>
    void Drain(Take&& take) {
        for (;;) {
            SoundBlock block;
            {
                std::lock_guard lock(mutex_);
                if (count_ == 0)
                    return;
                const Packet& packet = packets_[first_];
                const std::size_t size =
                    static_cast<std::size_t>(packet.frames) * static_cast<std::size_t>(packet.channels);
                if (out_.size() < size)
                    out_.resize(size);
                const std::size_t before = std::min(size, samples_.size() - packet.at);
                std::memcpy(out_.data(), samples_.data() + packet.at, before * sizeof(float));
                std::memcpy(out_.data() + before, samples_.data(), (size - before) * sizeof(float));
                block = {packet.firstMs, packet.rate, packet.channels,
                         packet.frames,  out_.data(), packet.discontinuous};
                Pop();
            }
            take(static_cast<const SoundBlock&>(block));
        }
    }

    // All the sound dropped so far, in milliseconds.
    std::int64_t DroppedMs() const {
        std::lock_guard lock(mutex_);
        return droppedUs_ / 1000;
    }

  private:
    struct Packet {
        std::int64_t firstMs = 0;
        int rate = 0;
        int channels = 0;
        int frames = 0;
        std::size_t at = 0;  // its first sample's place in samples_
        bool discontinuous = false;
    };

    // Room for `floats` samples; what is held moves into the new room in order.
    void Reserve(std::size_t floats) {
        if (samples_.size() >= floats)
            return;
        std::vector<float> grown(floats);
        const std::size_t before = std::min(used_, samples_.size() - std::min(start_, samples_.size()));
        if (used_ > 0) {
            std::memcpy(grown.data(), samples_.data() + start_, before * sizeof(float));
            std::memcpy(grown.data() + before, samples_.data(), (used_ - before) * sizeof(float));
        }
        for (std::size_t i = 0; i < count_; ++i) {
            Packet& packet = packets_[(first_ + i) % packets_.size()];
            packet.at = (packet.at + samples_.size() - start_) % samples_.size();
        }
        samples_ = std::move(grown);
        start_ = 0;
    }

    void Pop() {
        const Packet& packet = packets_[first_];
        const std::size_t size = static_cast<std::size_t>(packet.frames) * static_cast<std::size_t>(packet.channels);
        used_ -= size;
        start_ = used_ == 0 ? 0 : (start_ + size) % samples_.size();
        first_ = (first_ + 1) % packets_.size();
        --count_;
    }

    void DropOldest() {
        const Packet& packet = packets_[first_];
        Count(packet.frames, packet.rate);
        Pop();
        if (count_ > 0)
            packets_[first_].discontinuous = true;
        else
            dropPending_ = true;
    }

    void Count(int frames, int rate) { droppedUs_ += static_cast<std::int64_t>(frames) * 1000000 / rate; }

    const int seconds_;
    mutable std::mutex mutex_;
    std::vector<float> samples_;  // circular: used_ of them from start_
    std::size_t start_ = 0;
    std::size_t used_ = 0;
    std::vector<Packet> packets_;  // circular: count_ of them from first_
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    bool dropPending_ = false;  // all that was held was dropped: the next packet starts after a gap
    std::int64_t droppedUs_ = 0;
    std::vector<float> out_;  // the reader's copy of the block it hands over
};

}  // namespace platform
