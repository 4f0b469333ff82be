/*
 * Parses minisign keys and signature files and checks a message against them. VerifyMinisign
 * drives the work: ParseMinisignSignature splits the text into lines and decodes them, the key id
 * picks one of the caller's keys, and then two Ed25519 checks must both pass, one for the message
 * and one for the trusted comment. Parsing is strict, and a deviation gives an empty optional
 * instead of a partly filled result.
 */
#include "updater/minisign.h"

#include <algorithm>

namespace updater {
namespace {

// The blank at the end belongs to the prefix, so a line that stops at the colon does not match.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Lines at line feeds, a carriage return before each dropped; one final line feed ends the
// last line rather than starting an empty one, and blank lines at the end are left out (minisign
// itself accepts a signature file that ends in them).
std::vector<std::string_view> SignatureLines(std::string_view text) {
    // The lines are views into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    // Only blank lines at the end go; one in the middle stays and makes the line count wrong for
    // ParseMinisignSignature.
    while (!lines.empty() && Trim(lines.back()).empty())
        lines.pop_back();
    return lines;
}

template <std::size_t N>
void CopyInto(std::array<std::uint8_t, N>& to, std::string_view from) {
    // Reads N characters without looking at the length of `from`, so callers check the decoded
    // size first; anything beyond N is ignored.
    std::transform(from.begin(), from.begin() + N, to.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Empty text passes this test and decodes to an empty string, so callers that need data check
    // the size themselves.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            int value = 0;
            // Padding may stand only in the last two places of the last group. It leaves value at
            // 0, which keeps the other digits at their usual bit positions.
            if (c == '=' && last && j >= 2) {
                ++padding;
            } else {
                // Nothing but padding may follow padding.
                if (padding > 0 || (value = Base64Value(c)) < 0)
                    return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Four 6-bit digits make three bytes: "TWFu" is 19, 22, 5, 46, or 0x4D616E, which is
        // "Man". "TQ==" gives 0x4D0000 and one byte, "M", while "TR==" gives 0x4D1000 and is
        // refused below for its leftover bits.
        bytes += static_cast<char>(group >> 16 & 0xFF);
        if (padding < 2)
            bytes += static_cast<char>(group >> 8 & 0xFF);
        if (padding < 1)
            bytes += static_cast<char>(group & 0xFF);
        // The bits that padding leaves over must be zero, so each byte string has one spelling.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return std::nullopt;
    }
    return bytes;
}

std::optional<PublicKey> ParsePublicKey(std::string_view base64) {
    const auto bytes = DecodeBase64(Trim(base64));
    if (!bytes || bytes->size() != 2 + 8 + 32 || bytes->substr(0, 2) != "Ed")
        return std::nullopt;
    PublicKey key;
    CopyInto(key.id, std::string_view(*bytes).substr(2));
    CopyInto(key.key, std::string_view(*bytes).substr(10));
    return key;
}

std::optional<std::vector<PublicKey>> ParsePublicKeys(std::string_view commaSeparated) {
    std::vector<PublicKey> keys;
    // Each round takes the text up to the next comma. An empty list or a comma at the end leaves
    // an empty piece, which ParsePublicKey refuses, so a returned list holds at least one key.
    for (;;) {
        const std::size_t comma = commaSeparated.find(',');
        const auto key = ParsePublicKey(commaSeparated.substr(0, comma));
        if (!key)
            return std::nullopt;
        keys.push_back(*key);
        if (comma == std::string_view::npos)
            return keys;
        commaSeparated.remove_prefix(comma + 1);
    }
}

std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text) {
    const std::vector<std::string_view> lines = SignatureLines(text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return std::nullopt;
    // Unlike a public key, these lines are not trimmed, so a blank at either end makes decoding
    // fail.
    const auto signature = DecodeBase64(lines[1]);
    const auto global = DecodeBase64(lines[3]);
    if (!signature || signature->size() != 2 + 8 + 64 || !global || global->size() != 64)
        return std::nullopt;
    MinisignSignature parsed;
    const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
    if (algorithm == "ED")
        parsed.prehashed = true;
    else if (algorithm != "Ed")
        return std::nullopt;
    CopyInto(parsed.keyId, std::string_view(*signature).substr(2));
    CopyInto(parsed.signature, std::string_view(*signature).substr(10));
    // Kept exactly as written, blanks at the end included, because the global signature covers
    // these characters.
    parsed.trustedComment = lines[2].substr(kTrustedPrefix.size());
    CopyInto(parsed.globalSignature, *global);
    return parsed;
}

SignatureCheck VerifyMinisign(std::string_view message,
                              std::string_view signatureFile,
                              const std::vector<PublicKey>& keys) {
    const auto signature = ParseMinisignSignature(signatureFile);
    if (!signature)
        return SignatureCheck::kMalformed;
    // The id only selects a key and proves nothing by itself. If two keys share an id, the first
    // is used and the second is not tried.
    const auto key =
        std::find_if(keys.begin(), keys.end(), [&](const PublicKey& k) { return k.id == signature->keyId; });
    if (key == keys.end())
        return SignatureCheck::kUnknownKey;

    bool valid = false;
    if (signature->prehashed) {
        const Blake2b512Digest hash = Blake2b512Of(message);
        valid = VerifyEd25519(key->key, std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()),
                              signature->signature);
    } else {
        valid = VerifyEd25519(key->key, message, signature->signature);
    }
    if (!valid)
        return SignatureCheck::kBadSignature;

    // Built with an explicit length because the raw signature may contain zero bytes. The comment
    // follows without its prefix, and tying it to this signature means a comment from another
    // signature file does not pass.
    std::string signedComment(reinterpret_cast<const char*>(signature->signature.data()), signature->signature.size());
    signedComment += signature->trustedComment;
    if (!VerifyEd25519(key->key, signedComment, signature->globalSignature))
        return SignatureCheck::kBadSignature;
    return SignatureCheck::kValid;
}

}  // namespace updater
