#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/rand_state.h"

TEST(Rand, DrawsTheClassicWindowsSequence) {
    platform::ResetRandForTesting();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(platform::Rand(), value);
}

// One sequence for the whole process: threads drawing at once share out its values between them,
// each drawn by one thread (a generator per thread would start every thread at 41).
TEST(Rand, ThreadsDrawFromOneSequence) {
    constexpr int kThreads = 4, kEach = 5000;
    platform::ResetRandForTesting();
    std::vector<int> alone(kThreads * kEach);
    for (int& v : alone)
        v = platform::Rand();

    platform::ResetRandForTesting();
    std::vector<std::vector<int>> drawn(kThreads);
    {
        std::vector<std::thread> threads;
        for (auto& mine : drawn)
            threads.emplace_back([&mine] {
                for (int i = 0; i < kEach; ++i)
                    mine.push_back(platform::Rand());
            });
        for (auto& t : threads)
            t.join();
    }
    std::vector<int> together;
    for (const auto& mine : drawn)
        together.insert(together.end(), mine.begin(), mine.end());
    std::sort(alone.begin(), alone.end());
    std::sort(together.begin(), together.end());
    EXPECT_EQ(together, alone);
}
