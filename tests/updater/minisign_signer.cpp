/*
 * Generates an Ed25519 key pair with libgcrypt and writes keys and signatures in minisign's text
 * format. The constructor copies the raw key values out of the generated S-expression into byte
 * strings, and SignRaw rebuilds a private-key expression from them for each signature. Sign goes
 * through SignRaw twice: first over the message or its hash, then over that signature followed by
 * the trusted comment, so the second result depends on the first.
 */
#include "updater/minisign_signer.h"

#include <gcrypt.h>

#include <stdexcept>

#include "updater/crypto.h"

namespace updater_test {
namespace {

// The bytes of one named value inside an S-expression, e.g. "q" of a public key.
std::string Token(gcry_sexp_t sexp, const char* name) {
    gcry_sexp_t found = gcry_sexp_find_token(sexp, name, 0);
    if (!found)
        throw std::runtime_error(std::string("no ") + name);
    std::size_t length = 0;
    // Index 0 is the token's own name, so the value is at 1. The pointer refers to memory inside
    // `found`, which is why the bytes are copied before the release.
    const char* data = gcry_sexp_nth_data(found, 1, &length);
    std::string bytes(data, length);
    gcry_sexp_release(found);
    return bytes;
}

// Ed25519 values are 32 bytes; libgcrypt may drop leading zero bytes of r and s.
std::string Pad32(std::string bytes) {
    // A 31-byte value gains one zero byte in front. The input must not exceed 32 bytes, as the
    // subtraction is unsigned.
    return std::string(32 - bytes.size(), '\0') + bytes;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // A group of n bytes gives n + 1 characters and then padding. For "f", n is 1 and group is
        // 0x660000: the top six bits are 25 ('Z'), the next six 32 ('g'), and the result is
        // "Zg==".
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= n ? kAlphabet[group >> (18 - 6 * j) & 0x3F] : '=';
    }
    return text;
}

MinisignSigner::MinisignSigner() {
    updater::Sha256Of("");  // initialises libgcrypt
    gcry_sexp_t parameters = nullptr;
    gcry_sexp_t pair = nullptr;
    gcry_sexp_build(&parameters, nullptr, "(genkey (ecc (curve Ed25519) (flags eddsa)))");
    if (gcry_pk_genkey(&pair, parameters) != 0)
        throw std::runtime_error("key generation failed");
    gcry_sexp_release(parameters);
    gcry_sexp_t publicPart = gcry_sexp_find_token(pair, "public-key", 0);
    gcry_sexp_t secretPart = gcry_sexp_find_token(pair, "private-key", 0);
    publicKey_ = Token(publicPart, "q");
    secretKey_ = Token(secretPart, "d");
    gcry_sexp_release(publicPart);
    gcry_sexp_release(secretPart);
    gcry_sexp_release(pair);
    keyId_.resize(8);
    gcry_randomize(keyId_.data(), keyId_.size(), GCRY_STRONG_RANDOM);
    // 2 + 8 + 32 = 42 bytes, a multiple of three, so the line is 56 characters without padding.
    publicKeyLine_ = EncodeBase64("Ed" + keyId_ + publicKey_);
}

std::string MinisignSigner::SignRaw(std::string_view message) const {
    gcry_sexp_t key = nullptr;
    gcry_sexp_t data = nullptr;
    gcry_sexp_t signature = nullptr;
    // %b takes an int length and a pointer, so zero bytes inside the keys don't cut them short.
    gcry_sexp_build(&key, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))",
                    static_cast<int>(publicKey_.size()), publicKey_.data(), static_cast<int>(secretKey_.size()),
                    secretKey_.data());
    gcry_sexp_build(&data, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                    static_cast<int>(message.size()), message.data());
    if (gcry_pk_sign(&signature, data, key) != 0)
        throw std::runtime_error("signing failed");
    // Padding each half separately keeps s at offset 32 even when r came back short.
    const std::string raw = Pad32(Token(signature, "r")) + Pad32(Token(signature, "s"));
    gcry_sexp_release(signature);
    gcry_sexp_release(data);
    gcry_sexp_release(key);
    return raw;
}

std::string MinisignSigner::Sign(std::string_view message, bool legacy, std::string_view trustedComment) const {
    std::string signature;
    if (legacy) {
        signature = SignRaw(message);
    } else {
        const updater::Blake2b512Digest hash = updater::Blake2b512Of(message);
        signature = SignRaw(std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()));
    }
    // This covers the raw 64 signature bytes and the comment's text, without the "trusted comment:
    // " prefix, the algorithm bytes or the key id.
    const std::string global = SignRaw(signature + std::string(trustedComment));
    return "untrusted comment: signature from the test's own key\n" +
           EncodeBase64(std::string(legacy ? "Ed" : "ED") + keyId_ + signature) +
           "\ntrusted comment: " + std::string(trustedComment) + "\n" + EncodeBase64(global) + "\n";
}

}  // namespace updater_test
