// Fuzz target for what the update check reads from a server. An input is a signature file, a NUL
// byte and a manifest (no NUL: all of it is the signature file). The signature is verified over
// the manifest against the keys in QUORVEL_FUZZ_KEYS (the public key that signed the seeds, so
// that mutated inputs reach the verification itself) and the project's own keys; the manifest's
// lines are read as the check and the update action read them; the signature text is also read as
// a key list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "updater/minisign.h"
#include "updater/updater.h"

namespace {

std::vector<updater::PublicKey> g_keys;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "manifest fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string keys = "RWQLCC/+ebNxbjVSTjk0nxbykhaIW38DPVL3NZ0OzLW+ZtkUiCceVSF/";
    if (const char* extra = std::getenv("QUORVEL_FUZZ_KEYS"))
        keys += std::string(",") + extra;
    const auto parsed = updater::ParsePublicKeys(keys);
    if (!parsed)
        Fail("QUORVEL_FUZZ_KEYS is not a list of minisign public keys");
    g_keys = *parsed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_keys.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view signature = input.substr(0, split);
    const std::string_view manifest = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const auto parsed = updater::ParseMinisignSignature(signature);
    const updater::SignatureCheck check = updater::VerifyMinisign(manifest, signature, g_keys);
    if (!parsed && check != updater::SignatureCheck::kMalformed)
        Fail("a signature that does not parse was taken for one");
    updater::ParsePublicKeys(signature);

    const std::vector<std::string> lines = updater::SplitManifestLines(manifest);
    if (lines.empty())
        Fail("no lines");
    const auto version = updater::ParseVersionTag(lines[0]);
    if (version && (lines[0].size() < 6 || lines[0].front() != 'v'))
        Fail("a version tag too short to be one");
    if (lines.size() > 1)
        updater::ParseSha256Hex(lines[1]);
    if (lines.size() > 2)
        updater::IsReleaseUrl(lines[2]);
    return 0;
}
