// The readers under fuzzing never reach the network, the clock or the file system; these stand in
// for the seam's operations the updater's library refers to, and end the run if that ever changes.
#include <cstdlib>

#include "platform/download.h"
#include "platform/platform.h"

namespace platform {

bool DownloadUrlToFile(const std::wstring&, const std::wstring&) {
    std::abort();
}

void Sleep(std::uint32_t) {
    std::abort();
}

std::unique_ptr<HeldDownload> DownloadAndHold(const std::wstring&, const std::wstring&, const DownloadWatch&) {
    std::abort();
}

bool RenameWriteThrough(const std::wstring&, const std::wstring&) {
    std::abort();
}

}  // namespace platform
