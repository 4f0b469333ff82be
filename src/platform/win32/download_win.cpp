// The held download through WinINet: a read loop that counts the bytes, reports them and stops on
// a cancel, a stall or too many bytes; the file is opened for this download only, shared for
// reading alone, and kept open until it is renamed into place or deleted.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/download.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

class WinHeldDownload final : public HeldDownload {
  public:
    WinHeldDownload(HANDLE file, std::wstring path, DownloadEnd end) : file_(file), path_(std::move(path)), end_(end) {}
    ~WinHeldDownload() override {
        if (file_ != INVALID_HANDLE_VALUE) {
            if (!placed_) {
                // Deleted as it closes: nobody can open it in between.
                FILE_DISPOSITION_INFO dispose{TRUE};
                SetFileInformationByHandle(file_, FileDispositionInfo, &dispose, sizeof dispose);
            }
            CloseHandle(file_);
            if (!placed_)
                DeleteFileW(path_.c_str());  // where the disposition is not supported
        }
    }
    DownloadEnd End() const override { return end_; }

    std::optional<std::string> ReadAll() override {
        LARGE_INTEGER size{}, start{};
        if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) ||
            !SetFilePointerEx(file_, start, nullptr, FILE_BEGIN)) {
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD read = 0;
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
            if (!ReadFile(file_, bytes.data() + done, want, &read, nullptr) || read == 0)
                return std::nullopt;
            done += read;
        }
        return bytes;
    }

    bool PutInPlace(const std::wstring& path) override {
        if (file_ == INVALID_HANDLE_VALUE || !FlushFileBuffers(file_))
            return false;
        // The rename acts on the open file: what was read back is what takes the name.
        std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = FALSE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
        std::copy(path.begin(), path.end(), rename->FileName);
        if (!SetFileInformationByHandle(file_, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
            return false;
        FlushFileBuffers(file_);
        placed_ = true;
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return true;
    }

  private:
    HANDLE file_;
    std::wstring path_;
    DownloadEnd end_;
    bool placed_ = false;
};

std::uint64_t ContentLength(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
        return 0;
    return std::wcstoull(text, nullptr, 10);
}

DownloadEnd Fetch(const std::wstring& url, HANDLE file, const DownloadWatch& watch) {
    // The download service answers from its cache when it holds the address: forgotten first.
    DeleteUrlCacheEntryW(url.c_str());
    const HINTERNET session = InternetOpenW(L"Quorvel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        return DownloadEnd::Failed;
    DWORD timeout = watch.stallMs;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);

    // The watch: every 50 ms it looks for a cancel or a stall, and breaks the wait of a read.
    std::atomic<DownloadEnd> stoppedAs{DownloadEnd::Done};
    std::atomic<Clock::rep> lastByte{Clock::now().time_since_epoch().count()};
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    // The request handle is closed once: by the watch, to break a read that waits (closing the
    // handle is how WinINet cancels a blocking call), or here when the loop is done.
    HINTERNET request = nullptr;
    std::mutex requestMutex;
    const auto closeRequest = [&] {
        std::lock_guard lock(requestMutex);
        if (request)
            InternetCloseHandle(request);
        request = nullptr;
    };
    const auto stop = [&](DownloadEnd why) {
        DownloadEnd expected = DownloadEnd::Done;
        stoppedAs.compare_exchange_strong(expected, why);
        closeRequest();
    };
    std::thread watcher([&] {
        std::unique_lock lock(doneMutex);
        while (!doneChanged.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            const auto quiet = Clock::now() - Clock::time_point(Clock::duration(lastByte.load()));
            if (watch.cancel && *watch.cancel)
                stop(DownloadEnd::Cancelled);
            else if (quiet > std::chrono::milliseconds(watch.stallMs))
                stop(DownloadEnd::Stalled);
        }
    });

    DownloadEnd end = DownloadEnd::Failed;
    const HINTERNET opened = InternetOpenUrlW(
        session, url.c_str(), nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES, 0);
    if (opened) {
        {
            std::lock_guard lock(requestMutex);
            request = opened;
        }
        DWORD status = 0, size = sizeof status;
        const std::uint64_t total = ContentLength(opened);
        if (stoppedAs != DownloadEnd::Done) {
            end = stoppedAs;  // while the connection was being made
        } else if (!HttpQueryInfoW(opened, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
            status != HTTP_STATUS_OK) {
            end = DownloadEnd::Failed;
        } else if (total > watch.maxBytes) {
            end = DownloadEnd::TooLarge;
        } else {
            std::vector<char> chunk(64 * 1024);
            std::uint64_t received = 0;
            if (watch.progress)
                watch.progress(0, total);
            for (;;) {
                // A read waits until its whole buffer is filled: ask first what has come, and read
                // only that, so that each arrival is counted, reported and looked at at once.
                DWORD available = 0;
                if (!InternetQueryDataAvailable(opened, &available, 0, 0)) {
                    end = GetLastError() == ERROR_INTERNET_TIMEOUT ? DownloadEnd::Stalled : DownloadEnd::Failed;
                    break;
                }
                const DWORD want = std::min<DWORD>(std::max<DWORD>(available, 1), static_cast<DWORD>(chunk.size()));
                DWORD read = 0;
                if (!InternetReadFile(opened, chunk.data(), want, &read)) {
                    end = GetLastError() == ERROR_INTERNET_TIMEOUT ? DownloadEnd::Stalled : DownloadEnd::Failed;
                    break;
                }
                if (read == 0) {
                    end = DownloadEnd::Done;
                    break;
                }
                lastByte = Clock::now().time_since_epoch().count();
                received += read;
                if (received > watch.maxBytes) {
                    end = DownloadEnd::TooLarge;
                    break;
                }
                DWORD written = 0;
                if (!WriteFile(file, chunk.data(), read, &written, nullptr) || written != read) {
                    end = DownloadEnd::Failed;
                    break;
                }
                if (watch.progress)
                    watch.progress(received, total);
                if (watch.cancel && *watch.cancel) {
                    end = DownloadEnd::Cancelled;
                    break;
                }
            }
        }
    }
    {
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneChanged.notify_all();
    watcher.join();
    closeRequest();
    InternetCloseHandle(session);
    // A read the watch broke failed for the watch's reason.
    if (stoppedAs != DownloadEnd::Done && end != DownloadEnd::Done && end != DownloadEnd::TooLarge)
        end = stoppedAs;
    return end;
}

}  // namespace

std::unique_ptr<HeldDownload> DownloadAndHold(const std::wstring& url, const std::wstring& path,
                                              const DownloadWatch& watch) {
    // Shared for reading only: nobody else may write, rename or delete it while it is held.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::make_unique<WinHeldDownload>(INVALID_HANDLE_VALUE, path, DownloadEnd::Failed);
    const DownloadEnd end =
        watch.cancel && *watch.cancel ? DownloadEnd::Cancelled : Fetch(url, file, watch);
    return std::make_unique<WinHeldDownload>(file, path, end);
}

bool RenameWriteThrough(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace platform
