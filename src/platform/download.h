// A file downloaded to be put in place of another (the program's update): written by this
// download alone and kept open, without letting anyone else write, rename or delete it, from the
// first byte to the moment it takes its new name, so that what was checked is what is put in place.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class DownloadEnd {
    Done,
    Failed,     // no connection, an HTTP error, the file could not be written
    Cancelled,  // the caller asked to stop
    TooLarge,   // more bytes than allowed, said by the server or counted
    Stalled,    // no byte came for the allowed time
};

struct DownloadWatch {
    std::uint64_t maxBytes = 0;
    std::uint32_t stallMs = 0;
    // Called on the downloading thread with the bytes received so far and the whole size (0 when
    // the server does not say it).
    std::function<void(std::uint64_t received, std::uint64_t total)> progress;
    // Set from any thread to stop the download; it ends within a fraction of a second.
    const std::atomic<bool>* cancel = nullptr;
};

class HeldDownload {
  public:
    // Closes the file and, unless it was put in place, deletes it.
    virtual ~HeldDownload() = default;
    virtual DownloadEnd End() const = 0;
    // The whole file, read back through the open file; none when it cannot be read.
    virtual std::optional<std::string> ReadAll() = 0;
    // Writes the file through to the disk and gives it the name `path` (in the same folder), on the
    // open file; false when it could not be renamed (it is still held, and deleted at the end).
    virtual bool PutInPlace(const std::wstring& path) = 0;
};

// Downloads `url` into a new file `path` (replacing any file there), fresh from the server. Blocks
// until the download has ended; the result tells how (End()) and holds the file when it is Done.
std::unique_ptr<HeldDownload> DownloadAndHold(const std::wstring& url, const std::wstring& path,
                                              const DownloadWatch& watch);

// Renames a file and returns only once the rename is on the disk.
bool RenameWriteThrough(const std::wstring& from, const std::wstring& to);

}  // namespace platform
