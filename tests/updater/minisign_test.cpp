/*
 * Tests the path from base64 text through public keys to a verdict on a signed manifest. Most
 * signatures come from MinisignSigner; the tests take its output apart with LineOf and
 * DecodeBase64, change one piece, and put it back with EncodeBase64 and WithLine. The verdicts are
 * kept apart: a file that can't be read as a signature, a key id that isn't in the list, and a
 * signature that fails under a listed key each have their own result. Where the minisign tool is
 * installed, its own output is checked too.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "updater/minisign_signer.h"

namespace updater {
namespace {

using updater_test::EncodeBase64;
using updater_test::MinisignSigner;

constexpr char kManifest[] = "v2.0.2\nabcdef\nhttps://host/Quorvel.exe\n";

// The parse result is dereferenced unchecked, so the signer's line has to be one that
// ParsePublicKey accepts.
std::vector<PublicKey> KeysOf(const MinisignSigner& signer) {
    return {*ParsePublicKey(signer.PublicKeyLine())};
}

// Replaces line `index` (0-based) of a signature file.
std::string WithLine(const std::string& file, std::size_t index, const std::string& line) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a line feed becomes a line; anything after the last one is dropped. That
    // suits Sign's output, which ends in a line feed.
    for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(file.substr(start, end - start));
    lines.at(index) = line;
    std::string joined;
    for (const std::string& l : lines)
        joined += l + "\n";
    return joined;
}

// The line must exist: a failed find gives npos, and adding 1 wraps back to the start of the file.
// A last line without a line feed is still returned whole.
std::string LineOf(const std::string& file, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = file.find('\n', start) + 1;
    return file.substr(start, file.find('\n', start) - start);
}

TEST(Base64Test, DecodesOnlyCanonicalPaddedText) {
    EXPECT_EQ(DecodeBase64(""), "");
    EXPECT_EQ(DecodeBase64("Zg=="), "f");
    EXPECT_EQ(DecodeBase64("Zm8="), "fo");
    EXPECT_EQ(DecodeBase64("Zm9v"), "foo");
    // Indexes 62, 63, 62, 63 exercise the two symbols of the alphabet and bytes above 0x7F.
    EXPECT_EQ(DecodeBase64("+/+/"), "\xfb\xff\xbf");
    // "Zh==" and "Zm9=" have the right shape, but the bits left over before the padding aren't
    // zero: 'h' is 33, binary 100001, and its low four bits should be unused. Accepting them would
    // give "f" and "fo" a second spelling each. '-' and '_' belong to the URL-safe alphabet.
    for (const char* bad :
         {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm=v", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zm-v", "Zm_v", "===="}) {
        EXPECT_FALSE(DecodeBase64(bad)) << '"' << bad << '"';
    }
}

TEST(PublicKeyTest, ReadsMinisignKeysAndCommaSeparatedLists) {
    const auto release = ParsePublicKey("RWQLCC/+ebNxbjVSTjk0nxbykhaIW38DPVL3NZ0OzLW+ZtkUiCceVSF/");
    ASSERT_TRUE(release);
    // minisign shows the id as a little-endian number: 6E71B379FE2F080B.
    EXPECT_EQ(release->id, (KeyId{0x0B, 0x08, 0x2F, 0xFE, 0x79, 0xB3, 0x71, 0x6E}));

    // The space after the comma is no part of the second key.
    const auto both = ParsePublicKeys(
        "RWQLCC/+ebNxbjVSTjk0nxbykhaIW38DPVL3NZ0OzLW+ZtkUiCceVSF/, "
        "RWSfg7AHFADnWdocG1mDNagFqG5K+/gRCkUJShnUTi1ACx1z40U2IQiD");
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[1].id, (KeyId{0x9F, 0x83, 0xB0, 0x07, 0x14, 0x00, 0xE7, 0x59}));

    // One bad entry fails the whole list: the key with a trailing comma is valid alone, but the
    // comma leaves an empty entry behind it. The third string lacks its last character.
    for (const char* bad : {"", ",", "RWQLCC/+ebNxbjVSTjk0nxbykhaIW38DPVL3NZ0OzLW+ZtkUiCceVSF",
                            "RWQLCC/+ebNxbjVSTjk0nxbykhaIW38DPVL3NZ0OzLW+ZtkUiCceVSF/,",
                            // "ED" is a signature's algorithm, never a key's
                            "RUQLCC/+ebNxbjVSTjk0nxbykhaIW38DPVL3NZ0OzLW+ZtkUiCceVSF/"}) {
        EXPECT_FALSE(ParsePublicKeys(bad)) << '"' << bad << '"';
    }
}

TEST(MinisignTest, AcceptsBothAlgorithmsFromOurKeyOnly) {
    const MinisignSigner signer;
    const MinisignSigner other;
    for (const bool legacy : {false, true}) {
        const std::string signature = signer.Sign(kManifest, legacy);
        // The first two characters hold the first 12 bits, enough to tell the algorithms apart:
        // "Ed" gives "RW" and "ED" gives "RU". The third character already mixes in bits of the
        // key id.
        EXPECT_EQ(LineOf(signature, 1).substr(0, 2), legacy ? "RW" : "RU");
        EXPECT_EQ(VerifyMinisign(kManifest, signature, KeysOf(signer)), SignatureCheck::kValid) << legacy;
        // Either of several keys may sign.
        std::vector<PublicKey> keys = KeysOf(other);
        // The signing key goes second, so a check that looked only at the first key would fail
        // here.
        keys.push_back(KeysOf(signer).front());
        EXPECT_EQ(VerifyMinisign(kManifest, signature, keys), SignatureCheck::kValid) << legacy;
        EXPECT_EQ(VerifyMinisign(kManifest, signature, KeysOf(other)), SignatureCheck::kUnknownKey) << legacy;
        EXPECT_EQ(VerifyMinisign(kManifest, signature, {}), SignatureCheck::kUnknownKey) << legacy;
        // Carriage returns before the line feeds, or no final line feed, read the same.
        std::string crlf;
        for (const char c : signature)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(VerifyMinisign(kManifest, crlf, KeysOf(signer)), SignatureCheck::kValid) << legacy;
        EXPECT_EQ(VerifyMinisign(kManifest, signature.substr(0, signature.size() - 1), KeysOf(signer)),
                  SignatureCheck::kValid);
        // Blank lines at the end, which minisign accepts, are no part of the signature.
        for (const char* blank : {"\n", "\n\n", "\r\n\r\n", " \n\t\n"})
            EXPECT_EQ(VerifyMinisign(kManifest, signature + blank, KeysOf(signer)), SignatureCheck::kValid) << blank;
    }
}

TEST(MinisignTest, RefusesAChangedFileOrCommentAndForeignKeyIds) {
    const MinisignSigner signer;
    const MinisignSigner other;
    const std::string signature = signer.Sign(kManifest);
    // Turns "v2.0.2" into "v9.0.2", leaving the length as it was.
    const std::string changed = std::string(kManifest).replace(1, 1, "9");
    EXPECT_EQ(VerifyMinisign(changed, signature, KeysOf(signer)), SignatureCheck::kBadSignature);
    EXPECT_EQ(VerifyMinisign(std::string(kManifest) + "\n", signature, KeysOf(signer)), SignatureCheck::kBadSignature);

    // The trusted comment is covered by the global signature.
    EXPECT_EQ(VerifyMinisign(kManifest, WithLine(signature, 2, "trusted comment: timestamp:1"), KeysOf(signer)),
              SignatureCheck::kBadSignature);
    // A global signature of another comment, or of another key.
    const std::string otherGlobal = LineOf(signer.Sign(kManifest, false, "something else"), 3);
    // This global signature is genuine and from the right key, but it was made over other bytes,
    // so it can't be moved between files.
    EXPECT_EQ(VerifyMinisign(kManifest, WithLine(signature, 3, otherGlobal), KeysOf(signer)),
              SignatureCheck::kBadSignature);
    // The decoded line is 74 bytes: algorithm at 0, key id at 2, signature at 10. The offsets
    // below rely on this.
    const std::string signatureBytes = *DecodeBase64(LineOf(signature, 1));
    // The signed bytes are exactly the right ones, so only the key is wrong. The literal must stay
    // equal to Sign's default trusted comment, or the case would fail for a different reason.
    const std::string foreignGlobal =
        EncodeBase64(other.SignRaw(signatureBytes.substr(10) + "timestamp:1797249105\tfile:update.txt hashed"));
    EXPECT_EQ(VerifyMinisign(kManifest, WithLine(signature, 3, foreignGlobal), KeysOf(signer)),
              SignatureCheck::kBadSignature);

    // Another key's signature under our key id, and ours under another id.
    const std::string otherBytes = *DecodeBase64(LineOf(other.Sign(kManifest), 1));
    const std::string ourId = signatureBytes.substr(2, 8);
    // The id picks our key from the list, and the other key's signature then fails under it.
    EXPECT_EQ(VerifyMinisign(kManifest, WithLine(signature, 1, EncodeBase64("ED" + ourId + otherBytes.substr(10))),
                             KeysOf(signer)),
              SignatureCheck::kBadSignature);
    // Here the signature bytes are ours, but the id matches no listed key, so the verdict is about
    // the key and not the signature.
    EXPECT_EQ(VerifyMinisign(kManifest,
                             WithLine(signature, 1, EncodeBase64(otherBytes.substr(0, 10) + signatureBytes.substr(10))),
                             KeysOf(signer)),
              SignatureCheck::kUnknownKey);
    // The algorithm bytes are part of what decides: a prehashed signature read as a plain one fails.
    EXPECT_EQ(VerifyMinisign(kManifest, WithLine(signature, 1, EncodeBase64("Ed" + signatureBytes.substr(2))),
                             KeysOf(signer)),
              SignatureCheck::kBadSignature);
}

TEST(MinisignTest, MalformedSignatureFilesAreNotSignatures) {
    const MinisignSigner signer;
    const std::string good = signer.Sign(kManifest);
    const std::string line1 = LineOf(good, 1);
    const std::string bytes = *DecodeBase64(line1);
    std::string notBase64 = line1;
    notBase64[0] = '!';
    const std::string cases[] = {
        "",
        "<html><body>404 Not Found</body></html>",
        good.substr(0, good.size() / 2),                          // truncated in the signature line
        good.substr(0, good.find("trusted comment")),             // two lines only
        good + "one more line\n",                                 // five lines
        WithLine(good, 0, "comment: x"),                          // no untrusted comment
        WithLine(good, 2, "trusted: x"),                          // no trusted comment
        WithLine(good, 1, line1.substr(0, line1.size() - 4)),     // truncated base64
        WithLine(good, 1, line1 + "AAAA"),                        // too long
        WithLine(good, 1, notBase64),                             // not base64
        WithLine(good, 1, EncodeBase64("Xd" + bytes.substr(2))),  // unknown algorithm
        WithLine(good, 3, LineOf(good, 3).substr(4)),             // short global signature
        WithLine(good, 3, ""),
    };
    for (const std::string& c : cases)
        EXPECT_EQ(VerifyMinisign(kManifest, c, KeysOf(signer)), SignatureCheck::kMalformed) << c;
}

#ifndef _WIN32
// The signatures of the real minisign tool, both of its formats, as a maintainer makes them.
TEST(MinisignTest, AcceptsWhatTheMinisignToolSigns) {
    // The exit status tells whether the tool can be run; without it the test is skipped, not
    // failed.
    if (std::system("minisign -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "minisign is not installed here";
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("quorvel-minisign-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string d = dir.string();
    test_support::WriteWholeFile(dir / "update.txt", kManifest);
    // -W makes a key without a password, so neither this command nor the signing below stops to
    // ask for one.
    ASSERT_EQ(std::system(("cd '" + d + "' && minisign -G -W -p k.pub -s k.key >/dev/null").c_str()), 0);
    const std::string publicKey = LineOf(test_support::ReadWholeFile(dir / "k.pub"), 1);
    const auto keys = ParsePublicKeys(publicKey);
    ASSERT_TRUE(keys) << publicKey;
    for (const char* flags : {"", "-l"}) {
        ASSERT_EQ(
            std::system(("cd '" + d + "' && minisign -S " + flags + " -s k.key -m update.txt >/dev/null").c_str()), 0);
        // Both passes write to the same signature file, so it is read again after each signing.
        const std::string signature = test_support::ReadWholeFile(dir / "update.txt.minisig");
        EXPECT_EQ(VerifyMinisign(kManifest, signature, *keys), SignatureCheck::kValid) << flags << "\n" << signature;
        EXPECT_EQ(VerifyMinisign(std::string(kManifest) + " ", signature, *keys), SignatureCheck::kBadSignature);
    }
    fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace updater
