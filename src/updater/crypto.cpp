/*
 * Hashes buffers and files, checks Ed25519 signatures and converts digests to and from
 * hexadecimal. Each function that calls libgcrypt runs InitialiseOnce first, so callers need no
 * set-up of their own. A file, signature or text that cannot be handled gives an empty optional or
 * false, not an exception of this code's own.
 */
#include "updater/crypto.h"

#include <gcrypt.h>

#include <fstream>
#include <mutex>
#include <vector>

namespace updater {
namespace {

// libgcrypt must be initialised once per process before its first use. We keep no secrets, so
// its secure memory is not needed.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The version check sets up the library's internals, so it comes before the other calls;
        // the call that declares initialisation finished comes last.
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// An S-expression that frees itself.
class Sexp {
  public:
    Sexp() = default;
    // Releasing null does nothing, so an object whose build failed, or never ran, can be destroyed
    // like any other.
    ~Sexp() { gcry_sexp_release(sexp_); }
    Sexp(const Sexp&) = delete;
    Sexp& operator=(const Sexp&) = delete;
    gcry_sexp_t* Out() { return &sexp_; }
    gcry_sexp_t Get() const { return sexp_; }

  private:
    gcry_sexp_t sexp_ = nullptr;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

Sha256Digest Sha256Of(std::string_view bytes) {
    InitialiseOnce();
    Sha256Digest digest;
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), bytes.data(), bytes.size());
    return digest;
}

std::optional<Sha256Digest> Sha256OfFile(const std::filesystem::path& path) {
    InitialiseOnce();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    gcry_md_hd_t hash = nullptr;
    if (gcry_md_open(&hash, GCRY_MD_SHA256, 0) != 0)
        return std::nullopt;
    std::vector<char> buffer(64 * 1024);
    // The last, short read ends the loop but its bytes still count: 70000 bytes are hashed as
    // 65536 and then 4464. An empty file gives the digest of no bytes.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        gcry_md_write(hash, buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    std::optional<Sha256Digest> result;
    // Reaching the end also sets the fail bit, so only bad() tells a read error from a normal end.
    if (!in.bad()) {
        result.emplace();
        // The digest lies in memory owned by the hash handle, so it is copied out before the
        // handle is closed.
        const unsigned char* value = gcry_md_read(hash, GCRY_MD_SHA256);
        std::copy(value, value + result->size(), result->begin());
    }
    gcry_md_close(hash);
    return result;
}

Blake2b512Digest Blake2b512Of(std::string_view bytes) {
    InitialiseOnce();
    Blake2b512Digest digest;
    gcry_md_hash_buffer(GCRY_MD_BLAKE2B_512, digest.data(), bytes.data(), bytes.size());
    return digest;
}

bool VerifyEd25519(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature) {
    InitialiseOnce();
    Sexp publicKey;
    Sexp signatureValue;
    Sexp data;
    if (gcry_sexp_build(publicKey.Out(), nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()) != 0)
        return false;
    // The 64 bytes are two halves, r first and then s.
    if (gcry_sexp_build(signatureValue.Out(), nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                        signature.data() + 32) != 0)
        return false;
    // The value is the message itself; Ed25519 applies SHA-512 as part of the verification, so
    // callers must not do it beforehand.
    if (gcry_sexp_build(data.Out(), nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0)
        return false;
    return gcry_pk_verify(signatureValue.Get(), data.Get(), publicKey.Get()) == 0;
}

std::string ToHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::optional<Sha256Digest> ParseSha256Hex(std::string_view text) {
    if (text.size() != 64)
        return std::nullopt;
    Sha256Digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "a7" gives 10 and 7, and 10 << 4 | 7 is 167.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

}  // namespace updater
