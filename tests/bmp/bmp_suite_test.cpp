// The reader against the shared BMP test corpus and ImageMagick, and our files read back by ImageMagick.
// Natively only: it needs ImageMagick and the corpus folder beside the repository.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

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

// Pixels whose values are a plain function of the file's channel levels: for every channel, pixels that
// ImageMagick decodes alike read alike, and a higher level never reads lower. Our reader keeps at most 5 bits
// of a 16-bit file's channel (times 8) where ImageMagick scales each to the full range, so the values
// differ but their order must not.
void ExpectSameOrderOfLevels(const char* name, const BMP& image, const std::vector<std::uint16_t>& reference) {
    const int width = image.TellWidth();
    for (int c = 0; c < 3; ++c) {
        std::map<std::uint16_t, int> ours;  // ImageMagick's level -> our value
        for (int j = 0; j < image.TellHeight(); ++j) {
            for (int i = 0; i < width; ++i) {
                const RGBApixel p = image.GetPixel(i, j);
                const int value = c == 0 ? p.Red : c == 1 ? p.Green : p.Blue;
                const std::uint16_t level = reference[3 * (static_cast<std::size_t>(j) * width + i) + c];
                const auto [at, fresh] = ours.emplace(level, value);
                if (!fresh && at->second != value) {
                    ADD_FAILURE() << name << " channel " << c << " at " << i << "," << j << ": ImageMagick's level "
                                  << at->first << " reads as " << at->second << " and as " << value;
                    return;
                }
            }
        }
        int previous = -1;
        for (const auto& [level, value] : ours) {
            EXPECT_GE(value, previous) << name << " channel " << c << ": ImageMagick's level " << level
                                       << " reads lower than the level below it";
            previous = value;
        }
    }
}

bool HaveImageMagick() {
    return std::filesystem::exists(kImageMagick);
}

const std::string kNoImageMagick =
    kImageMagick + " missing: the comparison needs ImageMagick (scripts/setup.sh installs it)";

class BmpSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        SetBMPwarningsOn();
        ASSERT_TRUE(std::filesystem::is_directory(kSuite)) << "test corpus missing: " << kSuite;
    }
    ScratchDir dir;
};

TEST_F(BmpSuite, SupportedFilesDecodeLikeImageMagick) {
    if (!HaveImageMagick()) {
        GTEST_SKIP() << kNoImageMagick;
    }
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
        if (GetBMIH(path.c_str()).biBitCount == 16) {
            ExpectSameOrderOfLevels(name, image, reference);  // the values themselves: the table below
            continue;
        }
        int mismatches = 0;
        for (int j = 0; j < height && mismatches < 5; ++j) {
            for (int i = 0; i < width && mismatches < 5; ++i) {
                const std::uint16_t* ref = &reference[3 * (static_cast<std::size_t>(j) * width + i)];
                const int expected[3] = {ref[0] >> 8, ref[1] >> 8, ref[2] >> 8};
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

// 16-bit files, worked by hand from the file's word and masks: each mask is shifted right until it is 31 or
// less, and the channel is the masked word shifted as far, times 8.
TEST_F(BmpSuite, SixteenBitPixelsReadAsTheirMasksSay) {
    const struct {
        const char* name;
        int x, y;  // from the top left
        int red, green, blue;
    } cases[] = {
        // 5-5-5 without masks, and with them: 0x7C00 31,0,0; 0x7694 29,20,20; 0x6B4B 26,26,11.
        {"g/rgb16.bmp", 0, 0, 248, 0, 0},
        {"g/rgb16.bmp", 20, 5, 232, 160, 160},
        {"g/rgb16.bmp", 90, 40, 208, 208, 88},
        {"g/rgb16bfdef.bmp", 20, 5, 232, 160, 160},
        {"g/rgb16bfdef.bmp", 90, 40, 208, 208, 88},
        // The same words with the unused top bit set: 0xFC00, 0xF694, 0xEB4B.
        {"q/rgb16faketrns.bmp", 0, 0, 248, 0, 0},
        {"q/rgb16faketrns.bmp", 20, 5, 232, 160, 160},
        {"q/rgba16-5551.bmp", 90, 40, 208, 208, 88},
        // 5-6-5 (masks 0xF800, 0x07E0 shifted 6, 0x001F): 0xF800 31,0,0; 0xED34 29,41>>1,20; 0xD6AB 26,53>>1,11.
        {"g/rgb16-565.bmp", 0, 0, 248, 0, 0},
        {"g/rgb16-565.bmp", 20, 5, 232, 160, 160},
        {"g/rgb16-565.bmp", 90, 40, 208, 208, 88},
        {"g/rgb16-565pal.bmp", 20, 5, 232, 160, 160},
        // 2-3-1 (0x30 shifted 1, 0x0E, 0x01): 0x0030 24,0,0; 0x0038 24,8,0; 0x003C 24,12,0.
        {"q/rgb16-231.bmp", 0, 0, 192, 0, 0},
        {"q/rgb16-231.bmp", 20, 5, 192, 64, 0},
        {"q/rgb16-231.bmp", 90, 40, 192, 96, 0},
        // 3-10-3 (0x38 shifted 1, 0xFFC0 shifted 11, 0x07): 0x0038 28,0,0; 0xA534 24,20,4; 0xD6B3 24,26,3.
        {"q/rgb16-3103.bmp", 0, 0, 224, 0, 0},
        {"q/rgb16-3103.bmp", 20, 5, 192, 160, 32},
        {"q/rgb16-3103.bmp", 90, 40, 192, 208, 24},
        // 4-4-4 (0x0F00 shifted 7, 0x00F0 shifted 3, 0x000F): 0xFF00 30,0,0; 0xFEAA 28,20,10; 0xFDD5 26,26,5.
        {"q/rgba16-4444.bmp", 0, 0, 240, 0, 0},
        {"q/rgba16-4444.bmp", 20, 5, 224, 160, 80},
        {"q/rgba16-4444.bmp", 90, 40, 208, 208, 40},
        // 1-9-2 (0x0800 shifted 7, 0x01FF shifted 4, 0x0600 shifted 6): 0xF800 16,0,0; 0xFD4A 16,20,16;
        // 0xFBAD 16,26,8.
        {"q/rgba16-1924.bmp", 0, 0, 128, 0, 0},
        {"q/rgba16-1924.bmp", 20, 5, 128, 160, 128},
        {"q/rgba16-1924.bmp", 90, 40, 128, 208, 64},
    };
    for (const auto& c : cases) {
        BMP image;
        CaptureOutput([&] { ASSERT_TRUE(image.ReadFromFile((kSuite + "/" + c.name).c_str())) << c.name; });
        EXPECT_TRUE(Same(image.GetPixel(c.x, c.y), Pixel(c.red, c.green, c.blue)))
            << c.name << " at " << c.x << "," << c.y << ": " << Show(image.GetPixel(c.x, c.y));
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
    if (!HaveImageMagick()) {
        GTEST_SKIP() << kNoImageMagick;
    }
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
