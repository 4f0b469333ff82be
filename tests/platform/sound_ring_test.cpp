// The ring between a capture thread and the session: it holds what it says at every format, by
// frames; a full ring gives up the oldest sound for the newest, counts it and marks the gap; a new
// format keeps what was held; one writer and one reader side by side lose nothing they did not count.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sound_ring.h"

namespace {

using platform::SoundBlock;
using platform::SoundRing;

struct Drained {
    std::vector<SoundBlock> blocks;
    std::vector<float> samples;
};

Drained DrainAll(SoundRing& ring) {
    Drained d;
    ring.Drain([&](const SoundBlock& b) {
        d.blocks.push_back(b);
        d.samples.insert(d.samples.end(), b.samples, b.samples + static_cast<std::size_t>(b.frames) * b.channels);
    });
    return d;
}

// Pushes `ms` of sound in packets of `packetMs`, sample values counting up from `from`.
float PushCounting(SoundRing& ring, int rate, int channels, int ms, int packetMs, float from = 0) {
    const int frames = rate * packetMs / 1000;
    std::vector<float> packet(static_cast<std::size_t>(frames) * channels);
    for (int t = 0; t < ms; t += packetMs) {
        for (float& v : packet)
            v = from++;
        ring.Push(t, rate, channels, packet.data(), frames, false);
    }
    return from;
}

TEST(SoundRing, HoldsItsSecondsAtEveryFormatAndThenDropsTheOldest) {
    struct Case {
        int rate, channels, packetMs;
    };
    for (const Case c :
         {Case{48000, 2, 10}, Case{192000, 8, 10}, Case{48000, 1, 1}, Case{44100, 2, 10}, Case{96000, 6, 3}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, packets of " +
                     std::to_string(c.packetMs) + " ms");
        SoundRing ring(2);
        const int ms = 2000 / c.packetMs * c.packetMs;
        const float pushed = PushCounting(ring, c.rate, c.channels, ms, c.packetMs);
        EXPECT_EQ(ring.DroppedMs(), 0);
        Drained all = DrainAll(ring);
        ASSERT_EQ(all.samples.size(), static_cast<std::size_t>(pushed));
        EXPECT_EQ(all.samples.back(), pushed - 1);
        EXPECT_FALSE(all.blocks.front().discontinuous);

        // Full again, and one packet more: the oldest packet goes, the newest is kept.
        const float next = PushCounting(ring, c.rate, c.channels, ms + c.packetMs, c.packetMs, pushed);
        EXPECT_EQ(ring.DroppedMs(), c.packetMs);
        all = DrainAll(ring);
        ASSERT_FALSE(all.blocks.empty());
        EXPECT_TRUE(all.blocks.front().discontinuous);
        EXPECT_EQ(all.blocks.front().firstMs, c.packetMs);
        EXPECT_EQ(all.samples.back(), next - 1);
        EXPECT_EQ(all.samples.front(), pushed + static_cast<float>(c.rate * c.packetMs / 1000 * c.channels));
    }
}

TEST(SoundRing, KeepsTheNewestOfAPacketLongerThanItselfAndPassesGapsOn) {
    SoundRing ring(1);
    std::vector<float> packet(150);  // 1.5 s at 100 Hz
    for (std::size_t i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<float>(i);
    ring.Push(1000, 100, 1, packet.data(), 150, false);
    EXPECT_EQ(ring.DroppedMs(), 500);
    Drained d = DrainAll(ring);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_TRUE(d.blocks[0].discontinuous);
    EXPECT_EQ(d.blocks[0].firstMs, 1500);
    EXPECT_EQ(d.samples, std::vector<float>(packet.begin() + 50, packet.end()));

    const float one = 7;
    ring.Push(2500, 100, 1, &one, 1, true);  // the system said a glitch came before it
    ring.Push(2510, 100, 1, &one, 1, false);
    d = DrainAll(ring);
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_TRUE(d.blocks[0].discontinuous);
    EXPECT_FALSE(d.blocks[1].discontinuous);
    EXPECT_EQ(ring.DroppedMs(), 500);
}

TEST(SoundRing, ANewFormatKeepsWhatWasHeld) {
    SoundRing ring(1);
    const float stereo[4] = {1, 2, 3, 4};
    ring.Push(0, 100, 2, stereo, 2, false);
    std::vector<float> surround(static_cast<std::size_t>(480) * 8, 5.0f);
    ring.Push(20, 48000, 8, surround.data(), 480, true);
    const Drained d = DrainAll(ring);
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_EQ(d.blocks[0].channels, 2);
    EXPECT_EQ(std::vector<float>(d.samples.begin(), d.samples.begin() + 4), std::vector<float>(stereo, stereo + 4));
    EXPECT_EQ(d.blocks[1].channels, 8);
    EXPECT_EQ(d.blocks[1].rate, 48000);
    EXPECT_EQ(ring.DroppedMs(), 0);
}

TEST(SoundRing, OneWriterAndOneReaderSideBySide) {
    SoundRing ring(1);
    constexpr int kPackets = 20000;
    constexpr int kFrames = 10;  // 10 ms at 1 kHz: the ring holds 100 of them
    std::thread writer([&] {
        float packet[kFrames];
        for (int i = 0; i < kPackets; ++i) {
            std::fill(std::begin(packet), std::end(packet), static_cast<float>(i));
            ring.Push(static_cast<std::int64_t>(i) * 10, 1000, 1, packet, kFrames, false);
        }
    });
    std::int64_t last = -10;
    std::int64_t read = 0;
    bool done = false;
    while (!done) {
        done = read + ring.DroppedMs() / 10 >= kPackets;
        ring.Drain([&](const SoundBlock& block) {
            EXPECT_GT(block.firstMs, last);
            // A gap is marked exactly where one is.
            EXPECT_EQ(block.discontinuous, block.firstMs != last + 10);
            for (int f = 0; f < block.frames; ++f)
                ASSERT_EQ(block.samples[f], static_cast<float>(block.firstMs / 10));
            last = block.firstMs;
            ++read;
        });
    }
    writer.join();
    EXPECT_EQ(read + ring.DroppedMs() / 10, kPackets);
}

}  // namespace
