// What we do around libgcrypt: the digest of a whole file, the hexadecimal forms, and that the
// library is called with the right algorithm (one known answer each).
#include "updater/crypto.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/files.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

TEST(CryptoTest, KnownAnswers) {
    EXPECT_EQ(ToHex(Sha256Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const Blake2b512Digest blake = Blake2b512Of("abc");
    EXPECT_EQ(blake[0], 0xBA);
    EXPECT_EQ(blake[1], 0x80);
    // The last of the 64 bytes; together with the first two it tells a full BLAKE2b-512 digest of
    // this text from another algorithm or a shorter output.
    EXPECT_EQ(blake[63], 0x23);
}

TEST(CryptoTest, DigestOfAWholeFileBeyondOneBuffer) {
    const fs::path file = fs::temp_directory_path() / "quorvel-crypto-test.bin";
    // 204807 bytes, an odd size, so that reading in blocks ends with a partly filled one.
    std::string bytes(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    test_support::WriteWholeFile(file, bytes);
    EXPECT_EQ(Sha256OfFile(file), Sha256Of(bytes));
    fs::remove(file);
    // A file that cannot be opened must give no digest, rather than the digest of empty input.
    EXPECT_FALSE(Sha256OfFile(file));
}

TEST(CryptoTest, ParsesOnlyExactly64HexDigits) {
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = lower;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ParseSha256Hex(lower), Sha256Of("abc"));
    EXPECT_EQ(ParseSha256Hex(upper), Sha256Of("abc"));
    // Besides wrong lengths, the list has strings of exactly 64 characters with one wrong
    // character: a leading space, a final g and a final carriage return. A check of the length
    // alone would let these through.
    for (const std::string& bad : {std::string(), lower.substr(1), lower + "0", std::string(1, ' ').append(lower, 1),
                                   lower.substr(0, 63) + "g", lower + " ", lower.substr(0, 63) + "\r"}) {
        EXPECT_FALSE(ParseSha256Hex(bad)) << '"' << bad << '"';
    }
}

}  // namespace
}  // namespace updater
