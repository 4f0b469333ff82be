// Signs like the minisign tool does, with a key pair the test makes itself (libgcrypt's Ed25519),
// so that the updater's checks can be given signatures of every kind, good and bad.
#pragma once

#include <string>
#include <string_view>

namespace updater_test {

class MinisignSigner {
  public:
    // A fresh key pair with a fresh random key id.
    MinisignSigner();

    // The public key's base64 line, as `minisign -G` writes it.
    const std::string& PublicKeyLine() const { return publicKeyLine_; }

    // A whole signature file over `message`: "ED" (over its BLAKE2b-512 hash, minisign's
    // default) or, with `legacy`, "Ed" (over the bytes themselves).
    std::string Sign(std::string_view message,
                     bool legacy = false,
                     std::string_view trustedComment = "timestamp:1797249105\tfile:update.txt hashed") const;

    // The raw 64-byte Ed25519 signature of `message`.
    std::string SignRaw(std::string_view message) const;

  private:
    std::string keyId_;      // 8 bytes
    std::string publicKey_;  // 32 bytes
    std::string secretKey_;  // 32-byte seed, in libgcrypt's form for signing
    std::string publicKeyLine_;
};

std::string EncodeBase64(std::string_view bytes);

}  // namespace updater_test
