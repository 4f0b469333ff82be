// The reader against the shared BMP test corpus and ImageMagick, and our files read back by ImageMagick.
// Natively only: it needs ImageMagick and the corpus folder beside the repository.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>

#include "bmp/bmp.h"
#include "bmp_test_support.h"

using namespace bmp_test;

namespace {

const std::string kSuite = QUORVEL_BMPSUITE_DIR;
const std::string kRegressions = QUORVEL_SOURCE_DIR "/tests/fixtures/bmp-regressions";
const std::string kFuzzCorpus = QUORVEL_SOURCE_DIR "/tests/fixtures/bmp-fuzz-corpus";
const std::string kImageMagick = "/usr/bin/convert-im6.q16";

// Every pixel of the file as ImageMagick decodes it: 16-bit red, green and blue, rows from the top.
std::vector<std::uint16_t> DecodeWithImageMagick(const std::string& file, const std::string& scratch) {
    const std::string command =
        kImageMagick + " '" + file + "' -depth 16 -endian LSB 'rgb:" + scratch + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "ImageMagick could not decode " << file;
        return {};
    }
    const Bytes raw = ReadBytes(scratch);
    std::vector<std::uint16_t> values(raw.size() / 2);
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = Get16(raw, 2 * k);
    }
    return values;
}

// The value our reader gives a 16-bit channel: the masked bits shifted down to 5 bits, times 8. The channel's
// raw bits are taken from ImageMagick's 16-bit value, whose top bits they are.
int Expected16BitChannel(std::uint16_t imageMagickValue, std::uint32_t mask) {
    const int bits = std::popcount(mask);
    if (bits == 0) {
        return 0;
    }
    const std::uint32_t raw = imageMagickValue >> (16 - bits);
    std::uint32_t shifted = mask;
    int shift = 0;
    while (shifted > 31) {
        shifted >>= 1;
        ++shift;
    }
    return static_cast<int>((((raw << std::countr_zero(mask)) & mask) >> shift) * 8 & 0xFF);
}

class BmpSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        SetBMPwarningsOn();
        ASSERT_TRUE(std::filesystem::is_directory(kSuite)) << "test corpus missing: " << kSuite;
        ASSERT_TRUE(std::filesystem::exists(kImageMagick)) << "ImageMagick missing (apt-get install imagemagick)";
    }
    ScratchDir dir;
};

TEST_F(BmpSuite, SupportedFilesDecodeLikeImageMagick) {
    const char* files[] = {
        "g/pal1.bmp",          "g/pal1wb.bmp",         "g/pal1bg.bmp",        "g/pal4.bmp",
        "g/pal4gs.bmp",        "g/pal8.bmp",           "g/pal8-0.bmp",        "g/pal8gs.bmp",
        "g/pal8nonsquare.bmp", "g/pal8w126.bmp",       "g/pal8w125.bmp",      "g/pal8w124.bmp",
        "g/pal8v4.bmp",        "g/pal8v5.bmp",         "g/rgb16.bmp",         "g/rgb16bfdef.bmp",
        "g/rgb16-565.bmp",     "g/rgb16-565pal.bmp",   "g/rgb24.bmp",         "g/rgb24pal.bmp",
        "g/rgb32.bmp",         "q/pal1p1.bmp",         "q/pal8offs.bmp",      "q/pal8oversizepal.bmp",
        "q/rgb24largepal.bmp", "q/pal8os2v2-40sz.bmp", "q/rgb16faketrns.bmp", "q/rgb32fakealpha.bmp",
        "q/rgb24prof.bmp",     "q/rgb24prof2.bmp",     "q/rgb24lprof.bmp",    "q/rgb16-231.bmp",
        "q/rgb16-3103.bmp",    "q/rgba16-4444.bmp",    "q/rgba16-5551.bmp",   "q/rgba16-1924.bmp",
    };
    for (const char* name : files) {
        const std::string path = kSuite + "/" + name;
        BMP image;
        CaptureOutput([&] { ASSERT_TRUE(image.ReadFromFile(path.c_str())) << name; });
        // ImageMagick refuses two fields that our reader ignores: a colour count above 256 and a wrong file
        // size. It gets the same file with those fields made plausible.
        std::string referencePath = path;
        const std::string fixName = name;
        if (fixName == "q/pal8oversizepal.bmp" || fixName == "q/pal8os2v2-40sz.bmp") {
            Bytes bytes = ReadBytes(path);
            const std::uint32_t value =
                fixName == "q/pal8oversizepal.bmp" ? 256u : static_cast<std::uint32_t>(bytes.size());
            const std::size_t at = fixName == "q/pal8oversizepal.bmp" ? 46 : 2;
            for (int k = 0; k < 4; ++k) {
                bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
            }
            referencePath = dir.File("plausible.bmp");
            WriteBytes(referencePath, bytes);
        }
        const std::vector<std::uint16_t> reference = DecodeWithImageMagick(referencePath, dir.File("reference.rgb"));
        const int width = image.TellWidth();
        const int height = image.TellHeight();
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(width) * height * 3) << name;

        std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // red, green, blue
        const BMIH info = GetBMIH(path.c_str());
        if (info.biBitCount == 16 && info.biCompression == 3) {
            const Bytes bytes = ReadBytes(path);
            for (int c = 0; c < 3; ++c) {
                masks[c] = Get32(bytes, 54 + 4 * c) & 0xFFFF;
            }
        }
        int mismatches = 0;
        for (int j = 0; j < height && mismatches < 5; ++j) {
            for (int i = 0; i < width && mismatches < 5; ++i) {
                const std::uint16_t* ref = &reference[3 * (static_cast<std::size_t>(j) * width + i)];
                int expected[3];
                for (int c = 0; c < 3; ++c) {
                    expected[c] = info.biBitCount == 16 ? Expected16BitChannel(ref[c], masks[c]) : ref[c] >> 8;
                }
                const RGBApixel p = image.GetPixel(i, j);
                if (p.Red != expected[0] || p.Green != expected[1] || p.Blue != expected[2]) {
                    ++mismatches;
                    ADD_FAILURE() << name << " at " << i << "," << j << ": " << Show(p) << " instead of ("
                                  << expected[0] << "," << expected[1] << "," << expected[2] << ")";
                }
            }
        }
    }
}

TEST_F(BmpSuite, OtherFilesAreRefusedWithTheirMessageOrReadHarmlessly) {
    const std::string rle = " is (RLE) compressed.";
    const std::string format = " is in an unsupported format.";
    const std::string fields = " uses bit fields and is not a";
    const std::string depth = " has unrecognized bit depth.";
    const std::string sign = " has a non-positive width or height.";
    const std::string read = "";  // read with result true
    const struct {
        const char* name;
        std::string refusal;
    } cases[] = {
        {"g/pal4rle.bmp", rle},
        {"g/pal8rle.bmp", rle},
        {"q/pal4rletrns.bmp", rle},
        {"q/pal4rlecut.bmp", rle},
        {"q/pal8rletrns.bmp", rle},
        {"q/pal8rlecut.bmp", rle},
        {"q/rgb24rle24.bmp", format},
        {"g/pal8topdown.bmp", sign},
        {"g/pal8os2.bmp", format},
        {"q/pal8os2-sz.bmp", format},
        {"q/pal8os2-hs.bmp", format},
        {"q/pal8os2sp.bmp", format},
        {"q/pal8os2v2.bmp", read},
        {"q/pal8os2v2-16.bmp", read},
        {"q/pal8os2v2-sz.bmp", read},
        {"q/pal1huffmsb.bmp", fields},
        {"x/ba-bm.bmp", " is not a Windows BMP file!"},
        {"q/pal2.bmp", depth},
        {"q/pal2color.bmp", depth},
        {"q/rgba64.bmp", depth},
        {"q/rgb24jpeg.bmp", format},
        {"q/rgb24png.bmp", format},
        {"g/rgb32bfdef.bmp", fields},
        {"g/rgb32bf.bmp", fields},
        {"q/rgb32h52.bmp", fields},
        {"q/rgb32-xbgr.bmp", fields},
        {"q/rgb32-111110.bmp", fields},
        {"q/rgb32-7187.bmp", fields},
        {"q/rgba32-1.bmp", fields},
        {"q/rgba32-2.bmp", fields},
        {"q/rgba32-1010102.bmp", fields},
        {"q/rgba32-81284.bmp", fields},
        {"q/rgba32-61754.bmp", fields},
        {"q/rgba32abf.bmp", format},
        {"q/rgba32h56.bmp", fields},
        {"b/badbitcount.bmp", depth},
        {"b/badbitssize.bmp", read},
        {"b/baddens1.bmp", read},
        {"b/baddens2.bmp", read},
        {"b/badfilesize.bmp", read},
        {"b/badheadersize.bmp", read},
        {"b/badpalettesize.bmp", read},
        {"b/badplanes.bmp", read},
        {"b/badrle.bmp", rle},
        {"b/badrlebis.bmp", rle},
        {"b/badrleter.bmp", rle},
        {"b/badrle4.bmp", rle},
        {"b/badrle4bis.bmp", rle},
        {"b/badrle4ter.bmp", rle},
        {"b/badwidth.bmp", sign},
        {"b/pal8badindex.bmp", read},
        {"b/reallybig.bmp", " claims 3000000 x 2000000 pixels, more than the limit"},
        {"b/rgb16-880.bmp", read},
        {"b/rletopdown.bmp", rle},
        {"b/shortfile.bmp", read},
    };
    for (const auto& c : cases) {
        const std::string path = kSuite + "/" + c.name;
        BMP image;
        bool result = false;
        const std::string out = CaptureOutput([&] { result = image.ReadFromFile(path.c_str()); });
        if (c.refusal.empty()) {
            EXPECT_TRUE(result) << c.name << " said: " << out;
            EXPECT_EQ(out.find("BMP Error: " + path), std::string::npos) << c.name;
        } else {
            EXPECT_FALSE(result) << c.name;
            EXPECT_EQ(out.rfind("BMP Error: " + path + c.refusal, 0), 0u) << c.name << " said: " << out;
        }
        EXPECT_LE(std::int64_t{image.TellWidth()} * image.TellHeight(), BMP::MaxPixels);
    }
    // The truncated file keeps what it holds and says that the rest was missing.
    BMP image;
    const std::string out = CaptureOutput([&] { image.ReadFromFile((kSuite + "/b/shortfile.bmp").c_str()); });
    EXPECT_NE(out.find("BMP Error: Could not read proper amount of data."), std::string::npos);
}

// Inputs that once broke the reader, and the fuzzer's kept corpus (found under the fuzz build's small pixel
// limit), read here under the users' limit; any outcome but a crash is fine.
TEST_F(BmpSuite, RegressionAndFuzzCorpusInputsReadWithoutHarm) {
    QuietDiagnostics quiet;
    for (const std::string& folder : {kRegressions, kFuzzCorpus}) {
        if (!std::filesystem::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            BMP image;
            image.ReadFromFile(entry.path().string().c_str());
            EXPECT_LE(std::int64_t{image.TellWidth()} * image.TellHeight(), BMP::MaxPixels) << entry.path();
        }
    }
}

TEST_F(BmpSuite, OurFilesReadBackThroughImageMagick) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        BMP image = RandomImage(37, 23, static_cast<unsigned>(depth));
        image.SetBitDepth(depth);
        const std::string path = dir.File("ours.bmp");
        ASSERT_TRUE(image.WriteToFile(path.c_str()));
        const std::vector<std::uint16_t> reference = DecodeWithImageMagick(path, dir.File("reference.rgb"));
        ASSERT_EQ(reference.size(), 37u * 23u * 3u) << "depth " << depth;
        for (int j = 0; j < 23; ++j) {
            for (int i = 0; i < 37; ++i) {
                const std::uint16_t* ref = &reference[3 * (static_cast<std::size_t>(j) * 37 + i)];
                const RGBApixel p = image.GetPixel(i, j);
                int got[3], expected[3];
                if (depth == 16) {
                    // Compare the stored bits: 5 of red, 6 of green, 5 of blue.
                    got[0] = ref[0] >> 11, got[1] = ref[1] >> 10, got[2] = ref[2] >> 11;
                    expected[0] = p.Red >> 3, expected[1] = p.Green >> 2, expected[2] = p.Blue >> 3;
                } else {
                    const RGBApixel stored = depth <= 8 ? image.GetColor(image.FindClosestColor(p)) : p;
                    got[0] = ref[0] >> 8, got[1] = ref[1] >> 8, got[2] = ref[2] >> 8;
                    expected[0] = stored.Red, expected[1] = stored.Green, expected[2] = stored.Blue;
                }
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(got[c], expected[c]) << "depth " << depth << " at " << i << "," << j << " channel " << c;
                }
            }
        }
    }
}

// A device that takes every byte has no length to cut: the write succeeds, silently.
TEST_F(BmpSuite, WritingToADeviceSucceeds) {
    if (!std::filesystem::exists("/dev/null")) {
        GTEST_SKIP() << "no /dev/null here";
    }
    BMP image;
    image.SetSize(300, 200);
    const std::string out = CaptureOutput([&] { EXPECT_TRUE(image.WriteToFile("/dev/null")); });
    EXPECT_EQ(out, "");
}

// A disk that fills up: the writer says so and reports the failure.
TEST_F(BmpSuite, FullDiskMakesTheWriteFail) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    BMP image;
    image.SetSize(300, 200);
    const std::string out = CaptureOutput([&] { EXPECT_FALSE(image.WriteToFile("/dev/full")); });
    EXPECT_EQ(out, ErrorText({"Could not write proper amount of data."}));
}

}  // namespace
