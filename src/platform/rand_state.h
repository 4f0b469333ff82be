// Test-only control of the process-wide generator: the program itself never seeds it.
#pragma once

#include <cstdint>

namespace platform {

// Restarts the sequence as if the process had just started (seed 1 by default).
void ResetRandForTesting(std::uint32_t seed = 1);

}  // namespace platform
