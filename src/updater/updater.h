// The updater's logic, free of any window: reading the release manifest, the version check,
// the verified swap of the executable and the removal of what an update leaves behind.
//
// The manifest ("update.txt", in the working directory) is a text file of lines:
//   1  version tag of the published release, vMAJOR.MINOR.PATCH; offered only when newer than ours
//   2  SHA-256 of the new executable, 64 hexadecimal digits
//   3  https address of the new executable (plain http only to this computer)
// Later lines are ignored. It is signed with minisign ("update.txt.minisig", fetched from the
// manifest's address with ".minisig" appended) by a key built into the program, and nothing in it
// is read before that signature is verified. The executables live beside the running program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/minisign.h"

#include "platform/download.h"

namespace updater {

inline constexpr char kManifestFile[] = "update.txt";
inline constexpr char kSignatureFile[] = "update.txt.minisig";
inline constexpr wchar_t kSignatureSuffix[] = L".minisig";
inline constexpr char kProgramFile[] = "Quorvel.exe";
inline constexpr char kNewProgramFile[] = "QuorvelNEW.exe";
inline constexpr char kOldProgramFile[] = "QuorvelOLD.exe";
// An old name of the manifest, removed whenever the update window opens.
inline constexpr char kStaleManifestFile[] = "update";

// A release manifest is a few short lines, its signature four; anything bigger is not one.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

// Splits text into lines the way the manifest is read: at every line feed, a carriage return
// just before a line feed dropped (text mode). Always at least one line; text that ends with a
// line feed gives a last, empty line.
std::vector<std::string> SplitManifestLines(std::string_view text);

// Reads a whole small file (the manifest or its signature); nothing when it cannot be read or
// exceeds kMaxManifestBytes.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    friend auto operator<=>(const Version&, const Version&) = default;
};

// "vMAJOR.MINOR.PATCH", each a decimal number of at most nine digits, and nothing else.
std::optional<Version> ParseVersionTag(std::string_view tag);

// An address releases may come from: "https://" (scheme in any case), a host, and no blanks or
// control characters; "http://" only to this computer (127.0.0.0/8, localhost, [::1]).
bool IsReleaseUrl(std::string_view text);

enum class CheckResult {
    kFailed,        // the manifest could not be downloaded or read
    kNotSigned,     // no signature beside it, or none in minisign's format
    kUnknownKey,    // signed, but not by one of our keys
    kBadSignature,  // the manifest is not what our key signed
    kNoVersion,     // verified, but line 1 is no version tag
    kNewVersion,    // verified, and it names a newer version than ours
    kUpToDate,      // verified, and it names ours or an older one
};

// The update window's text for each outcome.
std::string_view DescribeCheckResult(CheckResult result);

// The lines of a manifest whose signature has been verified; only these are ever acted on.
struct VerifiedManifest {
    std::vector<std::string> lines;
};

struct CheckOutcome {
    CheckResult result = CheckResult::kFailed;
    VerifiedManifest manifest;  // the lines when the signature was verified, else none
};

// The version check: downloads `manifestUrl` to the manifest file and its signature to the
// signature file in the working directory, verifies the signature over the manifest's bytes
// against `keys`, pauses a second (only before the verdict on a verified manifest) and compares
// line 1 with `currentVersion`.
CheckOutcome CheckForUpdate(const std::wstring& manifestUrl, std::string_view currentVersion,
                            const std::vector<PublicKey>& keys);

enum class UpdateResult {
    kDone,  // the new executable is in place under the program's name
    kNoDigest,   // line 2 is not a SHA-256 digest
    kNoAddress,  // line 3 is missing or not an address releases may come from
    kDownloadFailed,
    kDownloadCancelled,  // the user cancelled it
    kDownloadTooLarge,   // more than kMaxDownloadBytes
    kDownloadStalled,    // nothing came for kDownloadStallMs
    kDigestMismatch,
    kMoveAsideFailed,   // the program could not be moved to its old name
    kPutInPlaceFailed,  // the new executable could not take the program's name; the old one is back
    kRestoreFailed,     // as above, and the old one could not be moved back either
};

// One line for the update window telling what happened.
std::string_view DescribeUpdateResult(UpdateResult result);

// Each byte widened to one wide character (manifest lines and messages are plain ASCII).
std::wstring Widen(std::string_view text);

// A release is about 3 MB: a download larger than this is not one.
inline constexpr std::uint64_t kMaxDownloadBytes = 64ull << 20;
// A download that receives nothing for this long has stalled.
inline constexpr std::uint32_t kDownloadStallMs = 60000;

// What the swap does to the outside world; replaced in tests.
struct SwapOperations {
    // Downloads `url` into the new file `to` and holds it open (nobody else may write it) until it
    // is put in place or the operations end.
    std::function<platform::DownloadEnd(const std::wstring& url, const std::filesystem::path& to)> download;
    // The held download's bytes, read back through the open file.
    std::function<std::optional<std::string>()> readDownload;
    // Flushes the held download and renames it to `to` on the open file.
    std::function<bool(const std::filesystem::path& to)> putDownloadInPlace;
    // Closes the held download and deletes it, unless it was put in place.
    std::function<void()> dropDownload;
    // Renames a file, on the disk before it returns.
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
};

// Downloads and renames through the platform. `progress` hears of the bytes as they come;
// setting `cancel` stops the download.
SwapOperations RealSwapOperations(std::function<void(std::uint64_t received, std::uint64_t total)> progress = {},
                                  std::shared_ptr<const std::atomic<bool>> cancel = {});

// The update action, on the manifest the check verified (never the file, which anything may
// change after the check): checks its lines, downloads the new executable beside the program as
// QuorvelNEW.exe and holds it open, checks its digest on the bytes read back through the open
// file, then moves Quorvel.exe to QuorvelOLD.exe and renames the held file to Quorvel.exe, moving
// the old one back if the second step fails. Nothing is renamed unless the download is verified,
// no download is left behind unless it became Quorvel.exe, and the folder keeps a Quorvel.exe
// unless the file system refuses to move the old one back (kRestoreFailed). The caller restarts
// the program only on kDone.
UpdateResult PerformUpdate(const VerifiedManifest& manifest,
                           const std::filesystem::path& programFolder,
                           const SwapOperations& operations);

// At every start of the main window: the manifest and its signature, then the previous
// executable. Failures are ignored.
void RemoveLeftoversAtStart(const std::filesystem::path& programFolder);

// At every opening of the update window: the previous executable, then the stale manifest name.
void RemoveLeftoversAtWindowOpening(const std::filesystem::path& programFolder);

}  // namespace updater
