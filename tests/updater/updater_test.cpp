/*
 * Tests the updater from reading a manifest's text to swapping the program file and cleaning up
 * afterwards. The plain tests give text to the line, version and address parsers. The fixtures
 * work on real files in a temporary directory. Checks for a new version run against the sim, whose
 * download handler serves a manifest and its signature and whose clock shows any pause. The swap
 * tests replace each operation passed to PerformUpdate with a lambda that records its calls and
 * can be made to fail. They then compare the result, the order of renames and the bytes left on
 * disk.
 */
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "support/files.h"
#include "updater/crypto.h"
#include "updater/minisign_signer.h"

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
        // Shared by the tests of this process, so two directories differ even when the other parts
        // of the name agree. The random number keeps apart test processes running at the same
        // time.
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                ("quorvel-updater-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        // Taken before the switch to root_, because TearDown has to leave the directory before
        // removing it. Windows does not delete a directory that is some process's working
        // directory.
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // The handler may hold a pointer to this fixture, as the one set by Serve does, so it must
        // be gone before the fixture is destroyed.
        sim::Desktop::Get().SetDownloadHandler(nullptr);
        fs::current_path(previous_);
        // With an error code remove_all reports failure without throwing, so a file that cannot be
        // deleted does not fail the test.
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
    // A line feed ends one line and begins the next, so text ending in one gives an empty last
    // line, and empty text gives one empty line, not none. In "a\rb\n\r" the final carriage return
    // has no line feed after it and so is a line of its own.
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

TEST(VersionTest, OnlyTagsOfThreeNumbersAreVersions) {
    EXPECT_EQ(ParseVersionTag("v2.0.1"), (Version{2, 0, 1}));
    EXPECT_EQ(ParseVersionTag("v10.20.300"), (Version{10, 20, 300}));
    EXPECT_EQ(ParseVersionTag("v0.0.0"), (Version{0, 0, 0}));
    // The largest number shown to be accepted has nine digits. The list below holds 1000000000,
    // one more, which must be refused.
    EXPECT_EQ(ParseVersionTag("v999999999.0.1"), (Version{999999999, 0, 1}));
    for (const char* bad : {"", "v", "2.0.1", "V2.0.1", "v2.0", "v2.0.1.0", "v2..1", "v2.0.1 ", " v2.0.1", "v2.0.1\r",
                            "v-2.0.1", "v+2.0.1", "v2.0.x", "v1000000000.0.0", "\xEF\xBB\xBFv2.0.1", "v2.0.1-next"}) {
        EXPECT_FALSE(ParseVersionTag(bad)) << '"' << bad << '"';
    }
    // Compared as numbers, most significant first.
    EXPECT_LT(*ParseVersionTag("v2.0.9"), *ParseVersionTag("v2.0.10"));
    EXPECT_LT(*ParseVersionTag("v2.9.9"), *ParseVersionTag("v3.0.0"));
    EXPECT_LT(*ParseVersionTag("v1.99.0"), *ParseVersionTag("v2.0.0"));
}

TEST(UrlTest, HttpsAddressesWithAHostAndPlainHttpOnlyToThisComputer) {
    for (const char* url : {"https://example.org/Quorvel.exe", "HTTPS://host", "https://10.0.0.1:8443/q.exe",
                            "http://127.0.0.1:8080/q.exe", "http://127.255.0.9/q", "http://localhost/q.exe",
                            "http://LocalHost:80", "http://[::1]:8080/q.exe"}) {
        EXPECT_TRUE(IsReleaseUrl(url)) << url;
    }
    for (const char* url :
         {"", "https://", "http:///path", "ftp://host/q.exe", "file:///C:/q.exe", "C:\\Quorvel.exe",
          "https://host/a b.exe", "https://host/q.exe\r", " https://host", "http://example.org/Quorvel.exe",
          "http://10.0.0.1/q.exe", "http://128.0.0.1/q", "http://127.0.0.1.example.org/q", "http://127.0.0/q",
          "http://127.0.0.256/q", "http://localhost.example.org/q", "http://127.0.0.1@example.org/q",
          "http://[::2]/q", "http://127.0.0.1:80x/q", "http://localhost:/q"}) {
        EXPECT_FALSE(IsReleaseUrl(url)) << url;
    }
}

TEST_F(UpdaterFilesTest, ReadsSmallFilesWithASizeBound) {
    EXPECT_FALSE(ReadSmallFile("update.txt")) << "no file";
    WriteWholeFile("update.txt", "v2.0.0\r\nabc\r\n");
    EXPECT_EQ(ReadSmallFile("update.txt"), "v2.0.0\r\nabc\r\n");
    // The bound is inclusive: a file of exactly kMaxManifestBytes is read, and one byte more gives
    // no content at all, not a shortened one.
    WriteWholeFile("update.txt", std::string(kMaxManifestBytes, 'x'));
    EXPECT_TRUE(ReadSmallFile("update.txt"));
    WriteWholeFile("update.txt", std::string(kMaxManifestBytes + 1, 'x'));
    EXPECT_FALSE(ReadSmallFile("update.txt"));
}

// The version check downloads to update.txt and update.txt.minisig in the working directory; the
// sim serves what the test puts at each address.
class VersionCheckTest : public UpdaterFilesTest {
  protected:
    static constexpr wchar_t kUrl[] = L"https://releases.example/update.txt";

    // An absent value makes that download fail. Both texts are captured by copy, since the handler
    // runs after this call has returned. Every address other than kUrl gets the signature, so the
    // address really asked for has to be checked through requested_.
    void Serve(std::optional<std::string> manifest, std::optional<std::string> signature) {
        sim::Desktop::Get().SetDownloadHandler(
            [this, manifest, signature](const std::wstring& url, const std::wstring& path) {
                // Recorded before the body is looked at, so failed requests are counted too.
                requested_.push_back(url);
                const std::optional<std::string>& body = url == kUrl ? manifest : signature;
                if (!body)
                    return false;
                WriteWholeFile(sim::NarrowPath(path), *body);
                return true;
            });
    }
    // The manifest, signed by the test's key.
    void ServeSigned(const std::string& manifest) { Serve(manifest, signer_.Sign(manifest)); }
    CheckOutcome Check(std::string_view current = "v2.0.1") { return CheckForUpdate(kUrl, current, keys_); }

    // Must stay declared before keys_, whose initializer reads this signer's public key; members
    // are initialized in order of declaration.
    updater_test::MinisignSigner signer_;
    std::vector<PublicKey> keys_{*ParsePublicKey(signer_.PublicKeyLine())};
    std::vector<std::wstring> requested_;
};

TEST_F(VersionCheckTest, OffersOnlyNewerSignedVersionsAfterAOneSecondPause) {
    struct Case {
        std::string manifest;
        CheckResult result;
    };
    // The current version is Check's default, v2.0.1. So v2.0.10 is newer, because 10 > 1 as
    // numbers, while v1.9.99 is older, because the first number decides. A tag that does not parse
    // gives kNoVersion even though its signature is good.
    const Case cases[] = {
        {"v2.0.1", CheckResult::kUpToDate},
        {"v2.0.1\r\nsomething\r\nhttps://host/x\r\n", CheckResult::kUpToDate},
        {"v2.0.0\n", CheckResult::kUpToDate},  // an old release replayed
        {"v1.9.99\n", CheckResult::kUpToDate},
        {"v2.0.2\n", CheckResult::kNewVersion},
        {"v2.0.10\r\nabc\r\nhttps://host/x\r\n", CheckResult::kNewVersion},
        {"v3.0.0\n", CheckResult::kNewVersion},
        {"V2.0.2\n", CheckResult::kNoVersion},
        {"v2.0.2 \n", CheckResult::kNoVersion},
        {"\xEF\xBB\xBFv2.0.2\n", CheckResult::kNoVersion},
        {"", CheckResult::kNoVersion},
    };
    for (const Case& c : cases) {
        ServeSigned(c.manifest);
        // The sim's clock runs on from case to case, so the pause is measured as a difference.
        const std::int64_t before = sim::Desktop::Get().Now();
        const CheckOutcome outcome = Check();
        EXPECT_EQ(outcome.result, c.result) << c.manifest;
        EXPECT_EQ(sim::Desktop::Get().Now() - before, 1000) << c.manifest;
        // The downloaded file stays as served, byte for byte, whatever the outcome.
        EXPECT_EQ(ReadWholeFile("update.txt"), c.manifest);
        if (c.result == CheckResult::kNewVersion)
            EXPECT_EQ(outcome.manifest.lines, SplitManifestLines(c.manifest));
        else
            EXPECT_TRUE(outcome.manifest.lines.empty()) << "nothing is offered";
    }
    EXPECT_EQ(requested_.back(), L"https://releases.example/update.txt.minisig");
}

TEST_F(VersionCheckTest, UnsignedForeignOrChangedManifestsAreRefusedAtOnce) {
    const std::string manifest = "v9.0.0\nabc\nhttps://host/x\n";
    // Signs the same manifest with a key that is not in keys_.
    const updater_test::MinisignSigner stranger;
    struct Case {
        const char* what;
        std::optional<std::string> signature;
        // Kept apart from the signature so that a case can serve a text other than the one signed.
        std::string served;
        CheckResult result;
    };
    const Case cases[] = {
        {"no signature", std::nullopt, manifest, CheckResult::kNotSigned},
        {"an error page for a signature", "<html>404 Not Found</html>", manifest, CheckResult::kNotSigned},
        {"another key", stranger.Sign(manifest), manifest, CheckResult::kUnknownKey},
        {"changed after signing", signer_.Sign(manifest), "v9.0.0\nabc\nhttps://evil/x\n", CheckResult::kBadSignature},
    };
    for (const Case& c : cases) {
        Serve(c.served, c.signature);
        const CheckOutcome outcome = Check();
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_TRUE(outcome.manifest.lines.empty()) << c.what;
    }
    // The clock has not moved since SetUp reset the sim, so one look covers all four refusals.
    EXPECT_EQ(sim::Desktop::Get().Now(), 0) << "no pause before a refusal";
    for (const Case& c : cases)
        EXPECT_NE(DescribeCheckResult(c.result).find("Failed: "), std::string_view::npos);

    // A signature left from an earlier check never stands in for a missing one.
    ServeSigned(manifest);
    // This successful check leaves a matching signature file in the working directory. The next
    // one serves the same manifest without a signature, so it could succeed only by using that
    // file. Hence the ASSERT: without a success here the second check would prove nothing.
    ASSERT_EQ(Check().result, CheckResult::kNewVersion);
    Serve(manifest, std::nullopt);
    EXPECT_EQ(Check().result, CheckResult::kNotSigned);
}

TEST_F(VersionCheckTest, FailedOrOversizedManifestFailsAtOnce) {
    Serve(std::nullopt, std::nullopt);
    EXPECT_EQ(Check().result, CheckResult::kFailed);
    EXPECT_EQ(requested_.size(), 1u) << "no signature asked for without a manifest";

    // The text comes to 4,194,311 bytes: 7 for the version line and 4 << 20 for the filler. It is
    // properly signed and newer, so its size is what is left to make the check fail.
    const std::string huge = "v9.0.0\n" + std::string(4 << 20, '#');
    Serve(huge, signer_.Sign(huge));
    EXPECT_EQ(Check().result, CheckResult::kFailed);
    EXPECT_EQ(sim::Desktop::Get().Now(), 0) << "no pause before showing a failure";
}

// The update action, with the download and the renames injected.
class SwapTest : public UpdaterFilesTest {
  protected:
    // The two contents differ, so reading a file back tells which program it holds.
    static constexpr char kOldBytes[] = "MZ old program";
    static constexpr char kNewBytes[] = "MZ new program, verified";

    void SetUp() override {
        UpdaterFilesTest::SetUp();
        WriteWholeFile(bin() / kProgramFile, kOldBytes);
        served_ = kNewBytes;
        // An end other than Done returns before anything is written and leaves held_ as it was. On
        // success held_ remembers the path that PerformUpdate chose, and the other operations on
        // the download work on that path.
        operations_.download = [this](const std::wstring& url, const fs::path& to) {
            downloads_.push_back(url);
            if (downloadEnd_ != platform::DownloadEnd::Done)
                return downloadEnd_;
            WriteWholeFile(to, served_);
            held_ = to;
            placed_ = false;
            return platform::DownloadEnd::Done;
        };
        operations_.readDownload = [this]() -> std::optional<std::string> {
            if (held_.empty())
                return std::nullopt;
            return ReadWholeFile(held_);
        };
        // placed_ becomes true only if the rename succeeded, because && skips the assignment
        // otherwise. Going through Rename also puts this step in renames_ and lets failingRename_
        // hit it.
        operations_.putDownloadInPlace = [this](const fs::path& to) {
            return Rename(held_, to) && (placed_ = true);
        };
        // Counts every call, even with nothing held. A download that was not put in place is
        // deleted here, which is how the new file disappears after a wrong digest or a failed
        // rename. Once placed, it has become the program and must be left alone.
        operations_.dropDownload = [this] {
            ++drops_;
            if (!held_.empty() && !placed_)
                fs::remove(held_);
            held_.clear();
        };
        operations_.rename = [this](const fs::path& from, const fs::path& to) { return Rename(from, to); };
    }
    // Each attempt is recorded before it can fail, so renames_.size() is the 1-based number of the
    // current one. With failingRename_ = 2, moving the old program aside (1) works, putting the
    // new one in place (2) fails, and the restore (3) works unless failRestoreToo_ is set. A value
    // of 0 never matches, as the size is at least 1 here.
    bool Rename(const fs::path& from, const fs::path& to) {
        renames_.push_back(from.filename().string() + ">" + to.filename().string());
        if (renames_.size() == failingRename_ || (failingRename_ == 2 && failRestoreToo_ && renames_.size() == 3))
            return false;
        std::error_code error;
        fs::rename(from, to, error);
        return !error;
    }
    // The order of lines is version, digest, address; the last line feed adds an empty fourth
    // line.
    static std::string Manifest(const std::string& digestLine, const std::string& urlLine) {
        return "v9.9.9\n" + digestLine + "\n" + urlLine + "\n";
    }
    // The digest is that of kNewBytes whatever served_ holds, so changing served_ alone produces a
    // mismatch.
    static std::string GoodManifest() { return Manifest(ToHex(Sha256Of(kNewBytes)), "https://host/dl/Quorvel.exe"); }
    // Builds the VerifiedManifest directly, so no signature is involved and the text may be
    // malformed at will.
    UpdateResult Run(const std::string& manifest) {
        return PerformUpdate(VerifiedManifest{SplitManifestLines(manifest)}, bin(), operations_);
    }

    // Nothing swapped: the program untouched, no new or old executable left.
    void ExpectUntouched() {
        EXPECT_EQ(ReadWholeFile(bin() / kProgramFile), kOldBytes);
        EXPECT_FALSE(fs::exists(bin() / kNewProgramFile));
        EXPECT_FALSE(fs::exists(bin() / kOldProgramFile));
    }

    SwapOperations operations_;
    std::string served_;
    platform::DownloadEnd downloadEnd_ = platform::DownloadEnd::Done;
    fs::path held_;  // the download, while it is held
    bool placed_ = false;
    int drops_ = 0;
    std::size_t failingRename_ = 0;  // 1-based index of the rename that fails, 0 for none
    bool failRestoreToo_ = false;
    std::vector<std::wstring> downloads_;
    std::vector<std::string> renames_;
};

TEST_F(SwapTest, VerifiedDownloadIsSwappedInBesideTheProgram) {
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kDone);
    EXPECT_EQ(downloads_, std::vector<std::wstring>{L"https://host/dl/Quorvel.exe"});
    // The old program has to move first, to free the name for the new one.
    EXPECT_EQ(renames_, (std::vector<std::string>{"Quorvel.exe>QuorvelOLD.exe", "QuorvelNEW.exe>Quorvel.exe"}));
    EXPECT_EQ(ReadWholeFile(bin() / kProgramFile), kNewBytes);
    // The old program is still there after a successful swap; removing it is left to the cleanup
    // functions tested at the end.
    EXPECT_EQ(ReadWholeFile(bin() / kOldProgramFile), kOldBytes);
    EXPECT_FALSE(fs::exists(bin() / kNewProgramFile));
    // A relative path, so it is looked up in root_ and not in bin.
    EXPECT_FALSE(fs::exists(kProgramFile)) << "nothing lands in the working directory";
}

TEST_F(SwapTest, CarriageReturnsAndUpperCaseDigestAreAccepted) {
    std::string digest = ToHex(Sha256Of(kNewBytes));
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Run("v9.9.9\r\n" + digest + "\r\nhttp://127.0.0.1:8000/Quorvel.exe\r\n"), UpdateResult::kDone);
    EXPECT_EQ(downloads_, std::vector<std::wstring>{L"http://127.0.0.1:8000/Quorvel.exe"});
}

TEST_F(SwapTest, BadManifestIsRefusedBeforeAnyDownload) {
    const std::string digest = ToHex(Sha256Of(kNewBytes));
    struct Case {
        std::string manifest;
        UpdateResult result;
    };
    // The digest is judged before the address. Leaving out the digest line moves the address into
    // its place, which gives kNoDigest, and substr(1) leaves 63 of the 64 hex digits. With a good
    // digest, a missing, empty, ftp or relative address gives kNoAddress.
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.manifest), c.result) << c.manifest;
    EXPECT_TRUE(downloads_.empty());
    EXPECT_TRUE(renames_.empty());
    ExpectUntouched();
}

TEST_F(SwapTest, FailedOrWrongDownloadIsRefusedAndRemoved) {
    const std::pair<platform::DownloadEnd, UpdateResult> ends[] = {
        {platform::DownloadEnd::Failed, UpdateResult::kDownloadFailed},
        {platform::DownloadEnd::Cancelled, UpdateResult::kDownloadCancelled},
        {platform::DownloadEnd::TooLarge, UpdateResult::kDownloadTooLarge},
        {platform::DownloadEnd::Stalled, UpdateResult::kDownloadStalled},
    };
    for (const auto& [end, result] : ends) {
        downloadEnd_ = end;
        EXPECT_EQ(Run(GoodManifest()), result);
    }
    // One drop for each of the four runs, although none of them wrote a file.
    EXPECT_EQ(drops_, 4) << "every ended download is let go of";

    // An HTTP error page saved as if it were the file.
    downloadEnd_ = platform::DownloadEnd::Done;
    // The transfer itself ends as Done here, so only the digest can tell that the content is
    // wrong.
    served_ = "<html><head><title>404 Not Found</title></head></html>";
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kDigestMismatch);

    served_ = std::string(kNewBytes) + "x";
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kDigestMismatch);
    // renames_ has collected over all six runs, so its being empty shows that the digest is
    // checked before the program is touched.
    EXPECT_TRUE(renames_.empty());
    ExpectUntouched();
}

TEST_F(SwapTest, StaleNewFileIsNotTakenForTheDownload) {
    // These bytes match the manifest's digest, so the file would pass if it were read as the
    // download. The injected download fails without holding anything, and dropDownload then
    // deletes nothing, so the stale file can only be removed by PerformUpdate itself.
    WriteWholeFile(bin() / kNewProgramFile, kNewBytes);  // left by an earlier attempt
    downloadEnd_ = platform::DownloadEnd::Failed;
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kDownloadFailed);
    ExpectUntouched();
}

TEST_F(SwapTest, ProgramThatCannotBeMovedAsideStaysInPlace) {
    failingRename_ = 1;
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kMoveAsideFailed);
    // After the first rename fails there is nothing to restore, and the second must not be tried.
    EXPECT_EQ(renames_.size(), 1u);
    ExpectUntouched();
}

TEST_F(SwapTest, NewFileThatCannotTakeTheNameBringsTheOldOneBack) {
    failingRename_ = 2;
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kPutInPlaceFailed);
    EXPECT_EQ(renames_, (std::vector<std::string>{"Quorvel.exe>QuorvelOLD.exe", "QuorvelNEW.exe>Quorvel.exe",
                                                  "QuorvelOLD.exe>Quorvel.exe"}));
    ExpectUntouched();
}

TEST_F(SwapTest, FailedRestoreIsReportedAsSuch) {
    failingRename_ = 2;
    failRestoreToo_ = true;
    EXPECT_EQ(Run(GoodManifest()), UpdateResult::kRestoreFailed);
    // With renames 2 and 3 both failing, the old program exists only under its moved-aside name.
    // That is why ExpectUntouched is not used here and why this result needs a description of its
    // own.
    EXPECT_EQ(ReadWholeFile(bin() / kOldProgramFile), kOldBytes);
    EXPECT_NE(DescribeUpdateResult(UpdateResult::kRestoreFailed),
              DescribeUpdateResult(UpdateResult::kPutInPlaceFailed));
}

TEST_F(UpdaterFilesTest, LeftoversAreRemovedFromTheirOwnPlaces) {
    // Also plants files that must survive, among them an old program in the working directory,
    // where only the one in bin may be removed. Calling it again restores the full set before the
    // second cleanup.
    const auto plant = [&] {
        for (const fs::path& p : {fs::path("update.txt"), fs::path("update.txt.minisig"), fs::path("update"), bin() / kOldProgramFile,
                                  bin() / kProgramFile, fs::path(kOldProgramFile)}) {
            WriteWholeFile(p, "x");
        }
    };
    plant();
    RemoveLeftoversAtStart(bin());
    EXPECT_FALSE(fs::exists("update.txt"));
    EXPECT_FALSE(fs::exists("update.txt.minisig"));
    EXPECT_FALSE(fs::exists(bin() / kOldProgramFile));
    EXPECT_TRUE(fs::exists("update"));
    EXPECT_TRUE(fs::exists(bin() / kProgramFile));
    EXPECT_TRUE(fs::exists(kOldProgramFile)) << "only the one beside the program is ours";

    plant();
    // The two cleanups share only the old program beside the executable: this one takes "update"
    // and leaves update.txt, the other does the reverse.
    RemoveLeftoversAtWindowOpening(bin());
    EXPECT_FALSE(fs::exists(bin() / kOldProgramFile));
    EXPECT_FALSE(fs::exists("update"));
    EXPECT_TRUE(fs::exists("update.txt"));
    EXPECT_TRUE(fs::exists(bin() / kProgramFile));

    // Nothing there: nothing happens.
    fs::remove(bin() / kProgramFile);
    RemoveLeftoversAtStart(bin());
    // A folder that does not exist has to be tolerated; an exception from either call would fail
    // the test.
    RemoveLeftoversAtWindowOpening(bin() / "missing");
}

}  // namespace
}  // namespace updater
