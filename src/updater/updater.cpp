/*
 * Takes an update from a manifest address to a replaced program file, in two steps that share only
 * the verified manifest. CheckForUpdate downloads the manifest and its signature, verifies the
 * signature, and hands back the split lines when the version on the first line is newer.
 * PerformUpdate then works from those lines in memory: digest on the second, download address on
 * the third. It reaches the download and the renames through SwapOperations, which
 * RealSwapOperations binds to the platform layer. Both steps block their caller, so the window
 * runs them on worker threads and turns their results into text with the Describe functions.
 */
#include "updater/updater.h"

#include <algorithm>

#include <fstream>
#include <system_error>

#include "platform/platform.h"
#include "updater/crypto.h"

namespace updater {
namespace {

constexpr std::uint32_t kPauseBeforeVerdictMs = 1000;

// Uses the overload of remove that reports through an error code, so neither a missing file nor
// one still in use throws. Callers can't tell whether anything was deleted and must not rely on
// it.
void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Only `text` is folded to lower case, so `prefix` has to be given in lower case already. The
// folding covers A to Z alone and doesn't depend on the locale.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

// Each byte widened to one wide character (manifest lines and messages are plain ASCII).
std::wstring Widen(std::string_view text) {
    std::wstring wide;
    // Without the step through unsigned char, a byte such as 0xE9 would be sign-extended to 0xFFE9
    // where char is signed; this way it becomes 0x00E9.
    for (const char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

// Returns at least one string, even for empty text, and CheckForUpdate relies on that when it
// takes the first line. A final line feed yields a last empty string: "a\r\nb\n" gives "a", "b"
// and "". The carriage return is dropped only in front of a line feed.
std::vector<std::string> SplitManifestLines(std::string_view text) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.emplace_back(text);
            return lines;
        }
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(end + 1);
    }
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is asked for, so that a file of exactly kMaxManifestBytes is
    // accepted while a longer one shows itself by filling the extra byte. The rest of an oversized
    // file is never read.
    std::string text(kMaxManifestBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here;
    // only the bad bit means that reading itself went wrong.
    if (in.bad())
        return std::nullopt;
    const auto size = static_cast<std::size_t>(in.gcount());
    if (size > kMaxManifestBytes)
        return std::nullopt;
    text.resize(size);
    return text;
}

// Accepts exactly "v", then three decimal numbers separated by dots: "v1.20.3" gives {1, 20, 3},
// while "1.20.3", "v1.20" and "v1.20.3-beta" give nothing. Leading zeros are allowed, so "v01.2.3"
// equals "v1.2.3".
std::optional<Version> ParseVersionTag(std::string_view tag) {
    if (tag.empty() || tag.front() != 'v')
        return std::nullopt;
    tag.remove_prefix(1);
    std::uint32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::size_t digits = 0;
        while (digits < tag.size() && tag[digits] >= '0' && tag[digits] <= '9') {
            numbers[i] = numbers[i] * 10 + static_cast<std::uint32_t>(tag[digits] - '0');
            // Nine digits reach at most 999999999, which fits in 32 bits. A tenth digit is added
            // before it is counted and may wrap the unsigned value, but that value is then
            // discarded.
            if (++digits > 9)
                return std::nullopt;
        }
        if (digits == 0)
            return std::nullopt;
        tag.remove_prefix(digits);
        if (i < 2) {
            if (tag.empty() || tag.front() != '.')
                return std::nullopt;
            tag.remove_prefix(1);
        }
    }
    if (!tag.empty())
        return std::nullopt;
    return Version{numbers[0], numbers[1], numbers[2]};
}

namespace {

// 127.0.0.0/8 written as four decimal numbers.
bool IsLoopbackIpv4(std::string_view host) {
    if (!host.starts_with("127."))
        return false;
    int parts = 0;
    for (;;) {
        const std::size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        // The order of these tests matters: std::stoi throws on an empty or non-numeric part and
        // on one too large for int, and it runs only once one to three digits are certain.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) {
                return c >= '0' && c <= '9';
            }) || std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos)
            break;
        host.remove_prefix(dot + 1);
    }
    // Shortened forms such as "127.1" are refused because they have two parts, and a trailing dot
    // is refused earlier as an empty part.
    return parts == 4;
}

}  // namespace

bool IsReleaseUrl(std::string_view text) {
    std::size_t hostStart = 0;
    const bool secure = StartsWithIgnoringCase(text, "https://");
    if (secure) {
        hostStart = 8;
    } else if (StartsWithIgnoringCase(text, "http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    if (text.size() == hostStart || text[hostStart] == '/')
        return false;
    // Spaces and control characters are refused anywhere in the address, for https as well, which
    // includes line breaks and a stray carriage return from a manifest line.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    if (secure)
        return true;
    // Plain http only to this computer: what travels in the clear then never leaves it.
    std::string_view authority = text.substr(hostStart);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos)
        return false;
    std::string_view host = authority;
    if (host.starts_with('[')) {
        // With no closing bracket, find gives npos and adding 1 wraps to 0. The host is then
        // empty, the whole authority counts as the port, and the test below refuses it because it
        // starts with '[' instead of ':'.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    const std::string_view port = authority.substr(host.size());
    // An absent port is fine, but a colon needs at least one digit after it: "localhost:8080"
    // leaves ":8080" here and passes, "localhost:" does not. The number's range isn't checked.
    if (!port.empty() && (port.size() < 2 || port[0] != ':' ||
                          !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
        return false;
    }
    // The length test turns the prefix match into a match of the whole name, so a longer host that
    // merely begins with "localhost" is refused.
    return host == "[::1]" || (host.size() == 9 && StartsWithIgnoringCase(host, "localhost")) || IsLoopbackIpv4(host);
}

std::string_view DescribeCheckResult(CheckResult result) {
    switch (result) {
        case CheckResult::kFailed:
            return "Failed";
        case CheckResult::kNotSigned:
            return "Failed: Manifest Not Signed";
        case CheckResult::kUnknownKey:
            return "Failed: Signed With an Unknown Key";
        case CheckResult::kBadSignature:
            return "Failed: Signature Does Not Match";
        case CheckResult::kNoVersion:
            return "Failed: No Valid Version in Manifest";
        case CheckResult::kNewVersion:
            return "New Version Avaliable";
        case CheckResult::kUpToDate:
            return "No New Updates Avaliable";
    }
    return "Failed";
}

// Blocks through two downloads and a pause. The outcome carries a manifest only with kNewVersion;
// with each other result it is empty.
CheckOutcome CheckForUpdate(const std::wstring& manifestUrl, std::string_view currentVersion,
                            const std::vector<PublicKey>& keys) {
    // Both files are written again on every check, so a signature left by an earlier check can
    // never stand in for a missing one.
    RemoveQuietly(kSignatureFile);
    // Only ASCII is judged: a wider character cut to a byte could pass for another one.
    const bool ascii = std::all_of(manifestUrl.begin(), manifestUrl.end(), [](wchar_t c) { return c < 0x80; });
    // The checks run left to right, so the address is narrowed to bytes only when it is all ASCII,
    // and nothing is downloaded from an address that was refused. The literal path must name the
    // same file as kManifestFile, which is read next.
    if (!ascii || !IsReleaseUrl(std::string(manifestUrl.begin(), manifestUrl.end())) ||
        !platform::DownloadUrlToFile(manifestUrl, L"./update.txt"))
        return {CheckResult::kFailed, {}};
    const auto manifest = ReadSmallFile(kManifestFile);
    if (!manifest)
        return {CheckResult::kFailed, {}};

    // Nothing of the manifest is read before its signature is verified over the very bytes read.
    const bool signatureFetched = platform::DownloadUrlToFile(manifestUrl + kSignatureSuffix, L"./update.txt.minisig");
    // A signature that can't be fetched, can't be read or exceeds the size limit ends the same way
    // as a missing one: kNotSigned.
    const auto signature = signatureFetched ? ReadSmallFile(kSignatureFile) : std::nullopt;
    if (!signature)
        return {CheckResult::kNotSigned, {}};
    switch (VerifyMinisign(*manifest, *signature, keys)) {
        case SignatureCheck::kValid:
            break;
        case SignatureCheck::kMalformed:
            return {CheckResult::kNotSigned, {}};
        case SignatureCheck::kUnknownKey:
            return {CheckResult::kUnknownKey, {}};
        case SignatureCheck::kBadSignature:
            return {CheckResult::kBadSignature, {}};
    }

    VerifiedManifest verified{SplitManifestLines(*manifest)};
    platform::Sleep(kPauseBeforeVerdictMs);
    const auto published = ParseVersionTag(verified.lines.front());
    const auto current = ParseVersionTag(currentVersion);
    // A current version that doesn't parse also ends here, since there is nothing to compare the
    // published one with.
    if (!published || !current)
        return {CheckResult::kNoVersion, {}};
    // An older release counts as up to date too, so a validly signed but outdated manifest never
    // offers a downgrade.
    if (*published <= *current)
        return {CheckResult::kUpToDate, {}};
    return {CheckResult::kNewVersion, std::move(verified)};
}

std::string_view DescribeUpdateResult(UpdateResult result) {
    switch (result) {
        case UpdateResult::kDone:
            return "Update Installed: Restart Quorvel";
        case UpdateResult::kNoDigest:
            return "Update Refused: No Valid Digest";
        case UpdateResult::kNoAddress:
            return "Update Refused: No Valid Download Address";
        case UpdateResult::kDownloadFailed:
            return "Update Failed: Download Failed";
        case UpdateResult::kDownloadCancelled:
            return "Update Cancelled: Quorvel.exe Unchanged";
        case UpdateResult::kDownloadTooLarge:
            return "Update Refused: Download Larger Than 64 MiB";
        case UpdateResult::kDownloadStalled:
            return "Update Failed: Download Stalled for 60 s";
        case UpdateResult::kDigestMismatch:
            return "Update Refused: Digest Mismatch";
        case UpdateResult::kMoveAsideFailed:
            return "Update Failed: Cannot Move Quorvel.exe";
        case UpdateResult::kPutInPlaceFailed:
            return "Update Failed: Old Version Kept";
        case UpdateResult::kRestoreFailed:
            return "Update Failed: Old Version Is QuorvelOLD.exe";
    }
    return "Update Failed";
}

// The lambdas share one slot through `held`: `download` fills it and the others act on it. Before
// a download, or after dropDownload, reading gives nothing and putting in place gives false.
SwapOperations RealSwapOperations(std::function<void(std::uint64_t received, std::uint64_t total)> progress,
                                  std::shared_ptr<const std::atomic<bool>> cancel) {
    // The held download lives as long as the operations do.
    auto held = std::make_shared<std::unique_ptr<platform::HeldDownload>>();
    return {
        .download =
            [held, progress, cancel](const std::wstring& url, const std::filesystem::path& to) {
                platform::DownloadWatch watch;
                watch.maxBytes = kMaxDownloadBytes;
                watch.stallMs = kDownloadStallMs;
                watch.progress = progress;
                // The watch takes a plain pointer; the shared pointer captured by this lambda
                // keeps the flag alive while the download runs.
                watch.cancel = cancel.get();
                *held = platform::DownloadAndHold(url, to.wstring(), watch);
                return (*held)->End();
            },
        .readDownload = [held]() -> std::optional<std::string> {
            return *held ? (*held)->ReadAll() : std::nullopt;
        },
        .putDownloadInPlace =
            [held](const std::filesystem::path& to) { return *held && (*held)->PutInPlace(to.wstring()); },
        .dropDownload = [held] { held->reset(); },
        .rename =
            [](const std::filesystem::path& from, const std::filesystem::path& to) {
                return platform::RenameWriteThrough(from.wstring(), to.wstring());
            },
    };
}

UpdateResult PerformUpdate(const VerifiedManifest& manifest,
                           const std::filesystem::path& programFolder,
                           const SwapOperations& operations) {
    const std::vector<std::string>& lines = manifest.lines;
    // A missing or unreadable digest ends the update before any file is touched or anything is
    // downloaded. Lines after the third are ignored.
    const auto expectedDigest = lines.size() >= 2 ? ParseSha256Hex(lines[1]) : std::nullopt;
    if (!expectedDigest)
        return UpdateResult::kNoDigest;
    if (lines.size() < 3 || !IsReleaseUrl(lines[2]))
        return UpdateResult::kNoAddress;

    const auto program = programFolder / kProgramFile;
    const auto newProgram = programFolder / kNewProgramFile;
    const auto oldProgram = programFolder / kOldProgramFile;

    // Whatever ends the update, the download is let go of (and deleted unless it took the name).
    struct Drop {
        const SwapOperations& operations;
        ~Drop() { operations.dropDownload(); }
    } drop{operations};

    RemoveQuietly(newProgram);  // one an earlier attempt left is never taken for this download
    switch (operations.download(Widen(lines[2]), newProgram)) {
        case platform::DownloadEnd::Done:
            break;
        case platform::DownloadEnd::Cancelled:
            return UpdateResult::kDownloadCancelled;
        case platform::DownloadEnd::TooLarge:
            return UpdateResult::kDownloadTooLarge;
        case platform::DownloadEnd::Stalled:
            return UpdateResult::kDownloadStalled;
        case platform::DownloadEnd::Failed:
            return UpdateResult::kDownloadFailed;
    }
    // A download can report success and still deliver an error page: only the digest decides,
    // on the bytes of the very file that will be put in place.
    const auto bytes = operations.readDownload();
    if (!bytes)
        return UpdateResult::kDownloadFailed;
    if (Sha256Of(*bytes) != *expectedDigest)
        return UpdateResult::kDigestMismatch;

    // Windows lets a running executable be renamed but not overwritten, so the old program has to
    // give up its name first. From here until the download takes that name, no file bears it,
    // which is why the digest is settled beforehand.
    if (!operations.rename(program, oldProgram))
        return UpdateResult::kMoveAsideFailed;
    if (!operations.putDownloadInPlace(program)) {
        // Putting the old program back keeps the next start working. If this rename fails as well,
        // the old version exists only under kOldProgramFile, and the separate result tells the
        // user so.
        const bool restored = operations.rename(oldProgram, program);
        return restored ? UpdateResult::kPutInPlaceFailed : UpdateResult::kRestoreFailed;
    }
    return UpdateResult::kDone;
}

// The old program can't be deleted while it still runs, so it is left for a later start. If that
// attempt fails, the next start or update window tries again.
void RemoveLeftoversAtStart(const std::filesystem::path& programFolder) {
    RemoveQuietly(kManifestFile);
    RemoveQuietly(kSignatureFile);
    RemoveQuietly(programFolder / kOldProgramFile);
}

// Leaves kManifestFile and kSignatureFile alone, because a check started from another update
// window may be using them.
void RemoveLeftoversAtWindowOpening(const std::filesystem::path& programFolder) {
    RemoveQuietly(programFolder / kOldProgramFile);
    RemoveQuietly(kStaleManifestFile);
}

}  // namespace updater
