// The classic Windows runtime generator, the same on every platform so that every home
// draws exactly the sequence the Windows program draws: 41, 18467, 6334, 26500, 19169, ...
#include <atomic>

#include "platform/platform.h"
#include "platform/rand_state.h"

namespace platform {
namespace {
constexpr std::uint32_t kInitialSeed = 1;
std::atomic<std::uint32_t> g_state{kInitialSeed};
}  // namespace

int Rand() {
    std::uint32_t current = g_state.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = current * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

void ResetRandForTesting(std::uint32_t seed) {
    g_state.store(seed, std::memory_order_relaxed);
}

}  // namespace platform
