// SHA-256 (FIPS 180-4), small and portable: used to verify a downloaded executable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    Sha256();
    void Update(const void* data, std::size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // Ends the message; the object must not be updated afterwards.
    Sha256Digest Finish();

  private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

Sha256Digest Sha256Of(std::string_view bytes);

// Digest of a whole file, or nothing when it cannot be opened or read to its end.
std::optional<Sha256Digest> Sha256OfFile(const std::filesystem::path& path);

// Lower-case hexadecimal, 64 digits.
std::string ToHex(const Sha256Digest& digest);

// Exactly 64 hexadecimal digits (either case) and nothing else, or nothing.
std::optional<Sha256Digest> ParseSha256Hex(std::string_view text);

}  // namespace updater
