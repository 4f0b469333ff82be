// Signatures in minisign's format, so that a release is signed with the standard `minisign` tool
// and anyone can check it with `minisign -V`.
//
// A public key is the base64 of "Ed", an 8-byte key id and the 32-byte Ed25519 key.
// A signature file has four lines:
//   untrusted comment: <anything>
//   base64 of the algorithm ("Ed": over the file's bytes; "ED": over its BLAKE2b-512 hash),
//          the signer's key id and the 64-byte signature
//   trusted comment: <text>
//   base64 of the global signature: Ed25519 over the 64 signature bytes followed by <text>
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/crypto.h"

namespace updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId id{};
    Ed25519PublicKey key{};
};

// Standard base64 with padding, nothing else allowed (no blanks, no line breaks); nothing when
// the text is not exactly that.
std::optional<std::string> DecodeBase64(std::string_view text);

// One public key from its base64 line, or nothing.
std::optional<PublicKey> ParsePublicKey(std::string_view base64);

// Keys separated by commas (blanks around each allowed); nothing when any of them is malformed
// or there is none.
std::optional<std::vector<PublicKey>> ParsePublicKeys(std::string_view commaSeparated);

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
    KeyId keyId{};
    Ed25519Signature signature{};
    std::string trustedComment;
    Ed25519Signature globalSignature{};
};

// Reads a signature file (line feeds, a carriage return before them allowed, one final line feed
// or none); nothing when it is not in the format above.
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text);

enum class SignatureCheck {
    kValid,
    kMalformed,     // no signature in minisign's format
    kUnknownKey,    // signed by a key that is not ours
    kBadSignature,  // the file or the trusted comment is not what was signed
};

// Checks that `signatureFile` signs `message` with one of `keys`, trusted comment included.
SignatureCheck VerifyMinisign(std::string_view message,
                              std::string_view signatureFile,
                              const std::vector<PublicKey>& keys);

}  // namespace updater
