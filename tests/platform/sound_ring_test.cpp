// The ring between a capture thread and the session: blocks come out whole and in order, long
// packets are cut into blocks with their times, and a full ring drops what is new rather than
// overwrite what the reader may be reading.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sound_ring.h"

namespace {

using platform::SoundBlock;
using platform::SoundRing;

TEST(SoundRing, CutsLongPacketsAndKeepsTheirTimes) {
    SoundRing ring(8);
    std::vector<float> packet(static_cast<std::size_t>(SoundRing::kBlockFloats) * 3 / 2);  // 1.5 blocks of stereo
    for (std::size_t i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<float>(i);
    ring.Push(1000, 48000, 2, packet.data(), static_cast<int>(packet.size() / 2));
    std::vector<SoundBlock> blocks;
    std::vector<float> seen;
    ring.Drain([&](const SoundBlock& b) {
        blocks.push_back(b);
        seen.insert(seen.end(), b.samples, b.samples + static_cast<std::size_t>(b.frames) * b.channels);
    });
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].firstMs, 1000);
    EXPECT_EQ(blocks[1].firstMs, 1000 + blocks[0].frames * 1000 / 48000);
    EXPECT_EQ(seen, packet);
    ring.Drain([&](const SoundBlock&) { ADD_FAILURE() << "drained twice"; });
}

TEST(SoundRing, AFullRingDropsWhatIsNew) {
    SoundRing ring(2);
    const float a[4] = {1, 1, 1, 1}, b[4] = {2, 2, 2, 2}, c[4] = {3, 3, 3, 3};
    ring.Push(0, 100, 1, a, 4);
    ring.Push(40, 100, 1, b, 4);
    ring.Push(80, 100, 1, c, 4);
    EXPECT_EQ(ring.Dropped(), 1u);
    std::vector<float> firsts;
    ring.Drain([&](const SoundBlock& block) { firsts.push_back(block.samples[0]); });
    EXPECT_EQ(firsts, (std::vector<float>{1, 2}));
}

TEST(SoundRing, OneWriterAndOneReaderSideBySide) {
    SoundRing ring(16);
    constexpr int kBlocks = 20000;
    std::thread writer([&] {
        for (int i = 0; i < kBlocks; ++i) {
            const float v = static_cast<float>(i);
            ring.Push(i, 100, 1, &v, 1);
        }
    });
    std::int64_t last = -1;
    int read = 0;
    while (read + static_cast<int>(ring.Dropped()) < kBlocks) {
        ring.Drain([&](const SoundBlock& block) {
            EXPECT_GT(block.firstMs, last);
            EXPECT_EQ(block.samples[0], static_cast<float>(block.firstMs));
            last = block.firstMs;
            ++read;
        });
    }
    writer.join();
    EXPECT_EQ(read + static_cast<int>(ring.Dropped()), kBlocks);
}

}  // namespace
