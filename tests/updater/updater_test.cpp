#include "updater/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "support/files.h"
#include "updater/sha256.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

// Each test works in a fresh directory, which is also the working directory; the program's
// own folder is a separate "bin" inside it, as when the program is started from elsewhere.
class UpdaterFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Desktop::Get().Reset();
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("quorvel-updater-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        sim::Desktop::Get().SetDownloadHandler(nullptr);
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path bin() const { return root_ / "bin"; }

    fs::path root_;
    fs::path previous_;
};

TEST(ManifestLinesTest, SplitsAtLineFeedsDroppingTheCarriageReturnBeforeThem) {
    struct Case {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"v2.0.0", {"v2.0.0"}},
        {"v2.0.0\n", {"v2.0.0", ""}},
        {"a\nb\nc", {"a", "b", "c"}},
        {"a\r\nb\r\nc\r\n", {"a", "b", "c", ""}},
        {"a\rb\n\r", {"a\rb", "\r"}},  // a carriage return elsewhere stays
        {"\n\n", {"", "", ""}},
        {"\xEF\xBB\xBFv2.0.0\r\n", {"\xEF\xBB\xBFv2.0.0", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitManifestLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(VersionTest, AnyOtherFirstLineIsAnotherVersion) {
    EXPECT_FALSE(IsOtherVersion("v2.0.0", "v2.0.0"));
    for (const char* tag : {"v2.0.1", "v1.9.9", "V2.0.0", "v2.0.0 ", " v2.0.0", "", "\xEF\xBB\xBFv2.0.0", "v2.0.0\r"}) {
        EXPECT_TRUE(IsOtherVersion(tag, "v2.0.0")) << '"' << tag << '"';
    }
}

TEST(UrlTest, OnlyHttpAndHttpsAddressesWithAHost) {
    for (const char* url : {"https://example.org/Quorvel.exe", "http://127.0.0.1:8080/q.exe", "HTTPS://host"}) {
        EXPECT_TRUE(IsHttpUrl(url)) << url;
    }
    for (const char* url : {"", "https://", "http:///path", "ftp://host/q.exe", "file:///C:/q.exe", "C:\\Quorvel.exe",
                            "https://host/a b.exe", "https://host/q.exe\r", " https://host"}) {
        EXPECT_FALSE(IsHttpUrl(url)) << url;
    }
}

TEST_F(UpdaterFilesTest, ReadsTheManifestWithASizeBound) {
    EXPECT_FALSE(ReadManifestLines("update.txt")) << "no file";

    WriteWholeFile("update.txt", "v2.0.0\r\nabc\r\n");
    EXPECT_EQ(ReadManifestLines("update.txt"), (Lines{"v2.0.0", "abc", ""}));

    WriteWholeFile("update.txt", std::string(kMaxManifestBytes, 'x'));
    ASSERT_TRUE(ReadManifestLines("update.txt"));
    WriteWholeFile("update.txt", std::string(kMaxManifestBytes + 1, 'x'));
    EXPECT_FALSE(ReadManifestLines("update.txt"));
    WriteWholeFile("update.txt", "v2.0.1\n" + std::string(3 << 20, 'x'));
    EXPECT_FALSE(ReadManifestLines("update.txt"));
}

// The version check downloads to update.txt in the working directory; the sim serves `manifest`.
class VersionCheckTest : public UpdaterFilesTest {
  protected:
    void Serve(std::optional<std::string> manifest) {
        sim::Desktop::Get().SetDownloadHandler([this, manifest](const std::wstring& url, const std::wstring& path) {
            requested_.push_back(url);
            if (!manifest)
                return false;
            WriteWholeFile(sim::NarrowPath(path), *manifest);
            return true;
        });
    }
    std::vector<std::wstring> requested_;
};

TEST_F(VersionCheckTest, ComparesTheFirstLineAfterAOneSecondPause) {
    struct Case {
        std::string manifest;
        CheckResult result;
    };
    const Case cases[] = {
        {"v2.0.0", CheckResult::kUpToDate},      {"v2.0.0\r\nsomething\r\nhttps://host/x\r\n", CheckResult::kUpToDate},
        {"v2.0.0\n", CheckResult::kUpToDate},    {"v2.0.1\n", CheckResult::kNewVersion},
        {"v1.0.0\n", CheckResult::kNewVersion},  {"V2.0.0\n", CheckResult::kNewVersion},
        {"v2.0.0 \n", CheckResult::kNewVersion}, {"\xEF\xBB\xBFv2.0.0\n", CheckResult::kNewVersion},
        {"", CheckResult::kNewVersion},          {"<html><body>404 Not Found</body></html>", CheckResult::kNewVersion},
    };
    for (const Case& c : cases) {
        Serve(c.manifest);
        const std::int64_t before = sim::Desktop::Get().Now();
        EXPECT_EQ(CheckForUpdate(L"https://releases.example/update.txt", "v2.0.0"), c.result) << c.manifest;
        EXPECT_EQ(sim::Desktop::Get().Now() - before, 1000) << c.manifest;
        EXPECT_EQ(ReadWholeFile("update.txt"), c.manifest);
    }
    EXPECT_EQ(requested_.back(), L"https://releases.example/update.txt");
}

TEST_F(VersionCheckTest, FailedOrOversizedManifestFailsAtOnce) {
    Serve(std::nullopt);
    EXPECT_EQ(CheckForUpdate(L"https://releases.example/update.txt", "v2.0.0"), CheckResult::kFailed);
    EXPECT_EQ(requested_.size(), 1u);

    Serve("v2.0.0\n" + std::string(4 << 20, '#'));
    EXPECT_EQ(CheckForUpdate(L"https://releases.example/update.txt", "v2.0.0"), CheckResult::kFailed);
    EXPECT_EQ(sim::Desktop::Get().Now(), 0) << "no pause before showing a failure";
}

// The update action, with the download and the renames injected.
class SwapTest : public UpdaterFilesTest {
  protected:
    static constexpr char kOldBytes[] = "MZ old program";
    static constexpr char kNewBytes[] = "MZ new program, verified";

    void SetUp() override {
        UpdaterFilesTest::SetUp();
        WriteWholeFile(bin() / kProgramFile, kOldBytes);
        served_ = kNewBytes;
        operations_.download = [this](const std::wstring& url, const fs::path& to) {
            downloads_.push_back(url);
            if (!downloadSucceeds_)
                return false;
            WriteWholeFile(to, served_);
            return true;
        };
        operations_.rename = [this](const fs::path& from, const fs::path& to) {
            renames_.push_back(from.filename().string() + ">" + to.filename().string());
            if (renames_.size() == failingRename_ || (failingRename_ == 2 && failRestoreToo_ && renames_.size() == 3)) {
                return false;
            }
            return RealSwapOperations().rename(from, to);
        };
    }
    static std::string Manifest(const std::string& digestLine, const std::string& urlLine) {
        return "v9.9.9\n" + digestLine + "\n" + urlLine + "\n";
    }
    static std::string GoodManifest() { return Manifest(ToHex(Sha256Of(kNewBytes)), "https://host/dl/Quorvel.exe"); }
    UpdateResult Run() { return PerformUpdate("update.txt", bin(), operations_); }

    // Nothing swapped: the program untouched, no new or old executable left.
    void ExpectUntouched() {
        EXPECT_EQ(ReadWholeFile(bin() / kProgramFile), kOldBytes);
        EXPECT_FALSE(fs::exists(bin() / kNewProgramFile));
        EXPECT_FALSE(fs::exists(bin() / kOldProgramFile));
    }

    SwapOperations operations_;
    std::string served_;
    bool downloadSucceeds_ = true;
    std::size_t failingRename_ = 0;  // 1-based index of the rename that fails, 0 for none
    bool failRestoreToo_ = false;
    std::vector<std::wstring> downloads_;
    std::vector<std::string> renames_;
};

TEST_F(SwapTest, VerifiedDownloadIsSwappedInBesideTheProgram) {
    WriteWholeFile("update.txt", GoodManifest());
    EXPECT_EQ(Run(), UpdateResult::kDone);
    EXPECT_EQ(downloads_, std::vector<std::wstring>{L"https://host/dl/Quorvel.exe"});
    EXPECT_EQ(renames_, (std::vector<std::string>{"Quorvel.exe>QuorvelOLD.exe", "QuorvelNEW.exe>Quorvel.exe"}));
    EXPECT_EQ(ReadWholeFile(bin() / kProgramFile), kNewBytes);
    EXPECT_EQ(ReadWholeFile(bin() / kOldProgramFile), kOldBytes);
    EXPECT_FALSE(fs::exists(bin() / kNewProgramFile));
    EXPECT_FALSE(fs::exists(kProgramFile)) << "nothing lands in the working directory";
    EXPECT_TRUE(fs::exists("update.txt"));
}

TEST_F(SwapTest, CarriageReturnsAndUpperCaseDigestAreAccepted) {
    std::string digest = ToHex(Sha256Of(kNewBytes));
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    WriteWholeFile("update.txt", "v9.9.9\r\n" + digest + "\r\nhttp://127.0.0.1:8000/Quorvel.exe\r\n");
    EXPECT_EQ(Run(), UpdateResult::kDone);
    EXPECT_EQ(downloads_, std::vector<std::wstring>{L"http://127.0.0.1:8000/Quorvel.exe"});
}

TEST_F(SwapTest, BadManifestIsRefusedBeforeAnyDownload) {
    const std::string digest = ToHex(Sha256Of(kNewBytes));
    struct Case {
        std::string manifest;
        UpdateResult result;
    };
    const Case cases[] = {
        {"", UpdateResult::kNoDigest},
        {"v9.9.9", UpdateResult::kNoDigest},
        {"v9.9.9\nhttps://host/Quorvel.exe\n", UpdateResult::kNoDigest},
        {Manifest("", "https://host/Quorvel.exe"), UpdateResult::kNoDigest},
        {Manifest(digest.substr(1), "https://host/Quorvel.exe"), UpdateResult::kNoDigest},
        {Manifest(digest + " ", "https://host/Quorvel.exe"), UpdateResult::kNoDigest},
        {"v9.9.9\n" + digest, UpdateResult::kNoAddress},
        {"v9.9.9\n" + digest + "\n", UpdateResult::kNoAddress},
        {Manifest(digest, "ftp://host/Quorvel.exe"), UpdateResult::kNoAddress},
        {Manifest(digest, "Quorvel.exe"), UpdateResult::kNoAddress},
        {"v9.9.9\n" + std::string(kMaxManifestBytes, '0'), UpdateResult::kUnreadableManifest},
    };
    for (const Case& c : cases) {
        WriteWholeFile("update.txt", c.manifest);
        EXPECT_EQ(Run(), c.result) << c.manifest;
    }
    fs::remove("update.txt");
    EXPECT_EQ(Run(), UpdateResult::kUnreadableManifest);
    EXPECT_TRUE(downloads_.empty());
    EXPECT_TRUE(renames_.empty());
    ExpectUntouched();
}

TEST_F(SwapTest, FailedOrWrongDownloadIsRefusedAndRemoved) {
    WriteWholeFile("update.txt", GoodManifest());
    downloadSucceeds_ = false;
    EXPECT_EQ(Run(), UpdateResult::kDownloadFailed);

    // An HTTP error page saved as if it were the file.
    downloadSucceeds_ = true;
    served_ = "<html><head><title>404 Not Found</title></head></html>";
    EXPECT_EQ(Run(), UpdateResult::kDigestMismatch);

    served_ = std::string(kNewBytes) + "x";
    EXPECT_EQ(Run(), UpdateResult::kDigestMismatch);
    EXPECT_TRUE(renames_.empty());
    ExpectUntouched();
}

TEST_F(SwapTest, StaleNewFileIsNotTakenForTheDownload) {
    WriteWholeFile("update.txt", GoodManifest());
    WriteWholeFile(bin() / kNewProgramFile, kNewBytes);  // left by an earlier attempt
    downloadSucceeds_ = false;
    EXPECT_EQ(Run(), UpdateResult::kDownloadFailed);
    ExpectUntouched();
}

TEST_F(SwapTest, ProgramThatCannotBeMovedAsideStaysInPlace) {
    WriteWholeFile("update.txt", GoodManifest());
    failingRename_ = 1;
    EXPECT_EQ(Run(), UpdateResult::kMoveAsideFailed);
    EXPECT_EQ(renames_.size(), 1u);
    ExpectUntouched();
}

TEST_F(SwapTest, NewFileThatCannotTakeTheNameBringsTheOldOneBack) {
    WriteWholeFile("update.txt", GoodManifest());
    failingRename_ = 2;
    EXPECT_EQ(Run(), UpdateResult::kPutInPlaceFailed);
    EXPECT_EQ(renames_, (std::vector<std::string>{"Quorvel.exe>QuorvelOLD.exe", "QuorvelNEW.exe>Quorvel.exe",
                                                  "QuorvelOLD.exe>Quorvel.exe"}));
    ExpectUntouched();
}

TEST_F(SwapTest, FailedRestoreIsReportedAsSuch) {
    WriteWholeFile("update.txt", GoodManifest());
    failingRename_ = 2;
    failRestoreToo_ = true;
    EXPECT_EQ(Run(), UpdateResult::kRestoreFailed);
    EXPECT_EQ(ReadWholeFile(bin() / kOldProgramFile), kOldBytes);
    EXPECT_NE(DescribeUpdateResult(UpdateResult::kRestoreFailed),
              DescribeUpdateResult(UpdateResult::kPutInPlaceFailed));
}

TEST_F(UpdaterFilesTest, LeftoversAreRemovedFromTheirOwnPlaces) {
    const auto plant = [&] {
        for (const fs::path& p : {fs::path("update.txt"), fs::path("update"), bin() / kOldProgramFile,
                                  bin() / kProgramFile, fs::path(kOldProgramFile)}) {
            WriteWholeFile(p, "x");
        }
    };
    plant();
    RemoveLeftoversAtStart(bin());
    EXPECT_FALSE(fs::exists("update.txt"));
    EXPECT_FALSE(fs::exists(bin() / kOldProgramFile));
    EXPECT_TRUE(fs::exists("update"));
    EXPECT_TRUE(fs::exists(bin() / kProgramFile));
    EXPECT_TRUE(fs::exists(kOldProgramFile)) << "only the one beside the program is ours";

    plant();
    RemoveLeftoversAtWindowOpening(bin());
    EXPECT_FALSE(fs::exists(bin() / kOldProgramFile));
    EXPECT_FALSE(fs::exists("update"));
    EXPECT_TRUE(fs::exists("update.txt"));
    EXPECT_TRUE(fs::exists(bin() / kProgramFile));

    // Nothing there: nothing happens.
    fs::remove(bin() / kProgramFile);
    RemoveLeftoversAtStart(bin());
    RemoveLeftoversAtWindowOpening(bin() / "missing");
}

}  // namespace
}  // namespace updater
