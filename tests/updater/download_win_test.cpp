// The held download against a local server (run under Wine): the size limit, a stall and a cancel
// end it as they say, a whole download reads back and takes its new name on the open file, and
// whatever ends it, nothing is left where it was written.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/download.h"
#include "updater/http_server_win.h"

namespace {

namespace fs = std::filesystem;
using platform::DownloadEnd;

// Beside the update window's tests, which use the port below this one.
constexpr std::uint16_t kPort = QUORVEL_UPDATER_TEST_PORT + 1;

TEST(HeldDownloadTest, EndsAsItsWatchSaysAndLeavesNothingBehind) {
    updater_test::HttpServer server(kPort);
    ASSERT_TRUE(server.Listening()) << "port " << kPort << " is taken";
    const std::string body(256 * 1024, 'Q');
    server.Serve("/whole.exe", body);
    server.ServeWithoutLength("/unsized.exe", body);
    server.ServeSlowly("/stalls.exe", body, 1024, 3000);
    server.ServeSlowly("/slow.exe", body, 4096, 50);

    const fs::path folder = fs::temp_directory_path() / ("quorvel-download-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path target = folder / "QuorvelNEW.exe";
    struct Case {
        const char* path;
        std::uint64_t maxBytes;
        std::uint32_t stallMs;
        bool cancelOnFirstBytes;
        DownloadEnd end;
    };
    const Case cases[] = {
        {"/whole.exe", 1 << 20, 5000, false, DownloadEnd::Done},
        {"/whole.exe", 100 * 1024, 5000, false, DownloadEnd::TooLarge},    // said by the server
        {"/unsized.exe", 100 * 1024, 5000, false, DownloadEnd::TooLarge},  // counted
        {"/slow.exe", 1 << 20, 5000, true, DownloadEnd::Cancelled},
        {"/missing.exe", 1 << 20, 5000, false, DownloadEnd::Failed},
        // Last: the test server goes on trickling into a connection the download has left.
        {"/stalls.exe", 1 << 20, 1000, false, DownloadEnd::Stalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::atomic<bool> cancel{false};
        std::uint64_t lastReceived = 0;
        platform::DownloadWatch watch;
        watch.maxBytes = c.maxBytes;
        watch.stallMs = c.stallMs;
        watch.cancel = &cancel;
        watch.progress = [&](std::uint64_t received, std::uint64_t) {
            lastReceived = received;
            if (c.cancelOnFirstBytes && received > 0)
                cancel = true;
        };
        const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(kPort) +
                                 std::wstring(c.path, c.path + std::strlen(c.path));
        auto held = platform::DownloadAndHold(url, target.wstring(), watch);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->End(), c.end);
        if (c.end == DownloadEnd::Done) {
            EXPECT_EQ(lastReceived, body.size());
            EXPECT_EQ(held->ReadAll(), std::optional<std::string>(body));
            // Nobody else may write it while it is held.
            const HANDLE other = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                             FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
            EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "another writer opened the held download";
            if (other != INVALID_HANDLE_VALUE)
                CloseHandle(other);
            const fs::path placed = folder / "Quorvel.exe";
            ASSERT_TRUE(held->PutInPlace(placed.wstring()));
            held.reset();
            EXPECT_TRUE(fs::exists(placed));
            EXPECT_EQ(fs::file_size(placed), body.size());
            fs::remove(placed);
        }
        held.reset();
        EXPECT_FALSE(fs::exists(target)) << "the download was left behind";
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
