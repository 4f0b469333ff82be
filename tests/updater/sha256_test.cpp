/*
 * Checks the SHA-256 code against fixed digests, then checks that input fed in pieces gives the
 * same digest as a single call. The hex parser is held to exactly 64 digits in either letter case.
 */
#include "updater/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace updater {
namespace {

TEST(Sha256Test, StandardTestVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The messages are 0, 3, 56 and 112 bytes long. At 56, the first 64-byte block has 8 bytes
    // left, too few for the padding byte and the 8-byte length, so a second block is needed.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(Sha256Of(c.message)), c.digest) << '"' << c.message << '"';
}

TEST(Sha256Test, OneMillionAsFedInUnevenPieces) {
    const std::string as(1000, 'a');
    Sha256 hash;
    std::size_t fed = 0;
    // Piece sizes run 1, 2, ... 997 and then start at 1 again (997 % 997 + 1), so updates begin at
    // varied offsets in a block and never read past the 1000-byte buffer.
    for (std::size_t piece = 1; fed < 1000000; piece = piece % 997 + 1) {
        // Trims the last piece so that the total is exactly one million.
        const std::size_t n = std::min(piece, 1000000 - fed);
        hash.Update(as.data(), n);
        fed += n;
    }
    EXPECT_EQ(ToHex(hash.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, LengthsAroundTheBlockBoundary) {
    // Padding changes shape at 55, 56 and 64 bytes; one-shot and byte-by-byte must agree.
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
        // 119 and 120 repeat the 55 and 56 cases one block later.
        const std::string message(length, 'q');
        Sha256 bytewise;
        for (char c : message)
            bytewise.Update(&c, 1);
        EXPECT_EQ(bytewise.Finish(), Sha256Of(message)) << length;
    }
    // Agreement alone would not show a mistake shared by both ways, so one full block is also
    // compared with a fixed digest.
    EXPECT_EQ(ToHex(Sha256Of(std::string(64, 'a'))),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(Sha256Test, ParsesOnlyExactly64HexDigits) {
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = lower;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(ParseSha256Hex(lower));
    EXPECT_EQ(*ParseSha256Hex(lower), Sha256Of("abc"));
    ASSERT_TRUE(ParseSha256Hex(upper));
    EXPECT_EQ(*ParseSha256Hex(upper), Sha256Of("abc"));

    // The leading space replaces the first digit, and "g" and "\r" replace the last, so these
    // strings are still 64 characters long and only a check of each character can refuse them.
    for (const std::string& bad : {std::string(), lower.substr(1), lower + "0", std::string(1, ' ').append(lower, 1),
                                   lower.substr(0, 63) + "g", lower + " ", lower.substr(0, 63) + "\r"}) {
        EXPECT_FALSE(ParseSha256Hex(bad)) << '"' << bad << '"';
    }
}

}  // namespace
}  // namespace updater
