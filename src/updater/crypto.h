// The updater's cryptography, all of it done by libgcrypt: SHA-256 for the downloaded
// executable, BLAKE2b-512 and Ed25519 for the manifest's signature. Nothing here is our own
// arithmetic; these are thin calls with portable types.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Blake2b512Digest = std::array<std::uint8_t, 64>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

Sha256Digest Sha256Of(std::string_view bytes);

// Digest of a whole file, or nothing when it cannot be opened or read to its end.
std::optional<Sha256Digest> Sha256OfFile(const std::filesystem::path& path);

Blake2b512Digest Blake2b512Of(std::string_view bytes);

// True only when `signature` is a valid Ed25519 signature of `message` under `key`.
bool VerifyEd25519(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature);

// Lower-case hexadecimal, 64 digits.
std::string ToHex(const Sha256Digest& digest);

// Exactly 64 hexadecimal digits (either case) and nothing else, or nothing.
std::optional<Sha256Digest> ParseSha256Hex(std::string_view text);

}  // namespace updater
