// The held download on the simulated desktop: its download handler writes the file; holding it
// open is the real platform's part.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/download.h"
#include "platform/sim/sim.h"

namespace platform {
namespace {

// Keeps the path rather than an open file: ReadAll opens it afresh, and the destructor removes
// what is at that path, however the download ended, unless PutInPlace has renamed it.
class SimHeldDownload final : public HeldDownload {
  public:
    SimHeldDownload(std::filesystem::path path, DownloadEnd end) : path_(std::move(path)), end_(end) {}
    ~SimHeldDownload() override {
        std::error_code ignored;
        if (!placed_)
            std::filesystem::remove(path_, ignored);
    }
    DownloadEnd End() const override { return end_; }
    std::optional<std::string> ReadAll() override {
        std::ifstream in(path_, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool PutInPlace(const std::wstring& path) override {
        std::error_code error;
        std::filesystem::rename(path_, path, error);
        // A failed rename leaves this false, so the destructor still removes the file.
        placed_ = !error;
        return placed_;
    }

  private:
    std::filesystem::path path_;
    DownloadEnd end_;
    bool placed_ = false;
};

}  // namespace

std::unique_ptr<HeldDownload> DownloadAndHold(const std::wstring& url, const std::wstring& path,
                                              const DownloadWatch& watch) {
    // Stays Failed when the handler refuses or none is set.
    DownloadEnd end = DownloadEnd::Failed;
    // Looked at once, before the download; the handler then runs to its end.
    if (watch.cancel && *watch.cancel) {
        end = DownloadEnd::Cancelled;
    } else if (sim::Desktop::Get().Download(url, path)) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // The error is tested first because file_size returns the largest possible number on
        // failure, which would pass for TooLarge. With maxBytes 100, a file of 100 bytes is Done
        // and one of 101 is TooLarge.
        end = error ? DownloadEnd::Failed : size > watch.maxBytes ? DownloadEnd::TooLarge : DownloadEnd::Done;
        if (!error && watch.progress)
            watch.progress(size, size);
    }
    return std::make_unique<SimHeldDownload>(path, end);
}

bool RenameWriteThrough(const std::wstring& from, const std::wstring& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

}  // namespace platform
