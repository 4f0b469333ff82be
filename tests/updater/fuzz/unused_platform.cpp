// The readers under fuzzing never reach the network or the clock; these stand in for the seam's
// two operations the updater's library refers to, and end the run if that ever changes.
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

bool DownloadUrlToFile(const std::wstring&, const std::wstring&) {
    std::abort();
}

void Sleep(std::uint32_t) {
    std::abort();
}

}  // namespace platform
