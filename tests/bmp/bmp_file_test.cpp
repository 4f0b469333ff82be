// Reading and writing BMP files: refusals and their messages, tolerated oddities, sizes, round trips.
#include <gtest/gtest.h>

#include <random>

#include "bmp/bmp.h"
#include "bmp_test_support.h"

using namespace bmp_test;

namespace {

class BmpFile : public ::testing::Test {
  protected:
    void SetUp() override { SetBMPwarningsOn(); }

    // Reads `bytes` through a file; returns what the reader said.
    std::string Read(BMP& image, const Bytes& bytes, bool expected, const std::string& name = "in.bmp") {
        const std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return CaptureOutput([&] { EXPECT_EQ(image.ReadFromFile(path.c_str()), expected) << path; });
    }

    static void ExpectResetImage(BMP& image) {
        EXPECT_EQ(image.TellWidth(), 1);
        EXPECT_EQ(image.TellHeight(), 1);
        EXPECT_EQ(image.TellBitDepth(), 1);
        EXPECT_TRUE(Same(image.GetPixel(0, 0), Pixel(255, 255, 255, 0)));
    }

    ScratchDir dir;
};

// A small 24-bit picture, rows given top first; returns the file bytes.
Bytes File24(const std::vector<std::vector<RGBApixel>>& rowsTopFirst, Header h = {}) {
    h.width = static_cast<int>(rowsTopFirst[0].size());
    h.height = static_cast<int>(rowsTopFirst.size());
    h.bitCount = 24;
    Bytes b = HeaderBytes(h);
    b.resize(h.offBits, 0xEE);
    for (auto row = rowsTopFirst.rbegin(); row != rowsTopFirst.rend(); ++row) {
        for (const RGBApixel& p : *row) {
            b.insert(b.end(), {p.Blue, p.Green, p.Red});
        }
        while ((b.size() - h.offBits) % 4 != 0) {
            b.push_back(0);
        }
    }
    return b;
}

TEST_F(BmpFile, MissingFileLeavesOneWhitePixelAtDepth1) {
    BMP image = RandomImage(5, 5, 1);
    const std::string path = dir.File("missing.bmp");
    const std::string out = CaptureOutput([&] { EXPECT_FALSE(image.ReadFromFile(path.c_str())); });
    EXPECT_EQ(out, ErrorText({"Cannot open file " + path + " for input."}));
    ExpectResetImage(image);
}

TEST_F(BmpFile, WrongMagicLeavesTheImageUntouched) {
    BMP image = RandomImage(64, 48, 2);
    const BMP before = image;
    Bytes bytes = File24({{Pixel(1, 2, 3)}});
    bytes[1] = 'X';
    const std::string out = Read(image, bytes, false, "bx.bmp");
    EXPECT_EQ(out, ErrorText({dir.File("bx.bmp") + " is not a Windows BMP file!"}));
    ASSERT_EQ(image.TellWidth(), 64);
    ASSERT_EQ(image.TellHeight(), 48);
    EXPECT_EQ(image.TellBitDepth(), 24);
    for (int j = 0; j < 48; ++j) {
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(Same(image.GetPixel(i, j), before.GetPixel(i, j)));
        }
    }
}

TEST_F(BmpFile, FilesShorterThanTheHeadersAreCorruptAndKeepTheResolution) {
    const Bytes full = File24({{Pixel(1, 2, 3)}});
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{30}, std::size_t{53}}) {
        BMP image;
        image.SetDPI(72, 72);
        const std::string out = Read(image, Bytes(full.begin(), full.begin() + length), false, "short.bmp");
        EXPECT_EQ(out, ErrorText({dir.File("short.bmp") + " is obviously corrupted."})) << length << " bytes";
        ExpectResetImage(image);
        EXPECT_EQ(image.TellHorizontalDPI(), 71) << "resolution comes from the image, not the file";
    }
}

TEST_F(BmpFile, UnsupportedFilesAreRefusedWithTheirMessages) {
    const std::string name = dir.File("refused.bmp");
    const auto with = [](auto change) {
        Header h;
        h.width = 2;
        h.height = 2;
        change(h);
        Bytes b = HeaderBytes(h);
        b.resize(54 + 64, 0);
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"RLE8", with([](Header& h) { h.compression = 1, h.bitCount = 8; }),
         ErrorText({name + " is (RLE) compressed.", "This reader does not support compression."})},
        {"RLE4", with([](Header& h) { h.compression = 2, h.bitCount = 4; }),
         ErrorText({name + " is (RLE) compressed.", "This reader does not support compression."})},
        {"JPEG inside", with([](Header& h) { h.compression = 4; }),
         ErrorText({name + " is in an unsupported format.", "(bmih.biCompression = 4)",
                    "The file is probably an old OS2 bitmap or corrupted."})},
        {"huge compression", with([](Header& h) { h.compression = 0xFFFFFFFF; }),
         ErrorText({name + " is in an unsupported format.", "(bmih.biCompression = 4294967295)",
                    "The file is probably an old OS2 bitmap or corrupted."})},
        {"32-bit masks", with([](Header& h) { h.compression = 3, h.bitCount = 32; }),
         ErrorText({name + " uses bit fields and is not a", "16-bit file. This is not supported."})},
        {"2 bits", with([](Header& h) { h.bitCount = 2; }), ErrorText({name + " has unrecognized bit depth."})},
        {"0 bits", with([](Header& h) { h.bitCount = 0; }), ErrorText({name + " has unrecognized bit depth."})},
        {"zero width", with([](Header& h) { h.width = 0; }),
         ErrorText({name + " has a non-positive width or height."})},
        {"top-down", with([](Header& h) { h.height = -2; }),
         ErrorText({name + " has a non-positive width or height."})},
        {"far too big", with([](Header& h) { h.width = 3000000, h.height = 2000000; }),
         ErrorText(
             {name + " claims 3000000 x 2000000 pixels, more than the limit", "of 268435456 pixels. It is not read."})},
        {"just too big", with([](Header& h) { h.width = 16384, h.height = 16385, h.bitCount = 1; }),
         ErrorText(
             {name + " claims 16384 x 16385 pixels, more than the limit", "of 268435456 pixels. It is not read."})},
    };
    for (const auto& c : cases) {
        BMP image = RandomImage(3, 3, 4);
        const std::string out = Read(image, c.bytes, false, "refused.bmp");
        EXPECT_EQ(out, c.message) << c.what;
        ExpectResetImage(image);
        EXPECT_EQ(image.TellHorizontalDPI(), 72) << c.what << ": resolution is taken from the file";
    }
}

TEST_F(BmpFile, ShortPixelDataLeavesTheTopRowsWhite) {
    Bytes bytes =
        File24({{Pixel(1, 1, 1), Pixel(2, 2, 2)}, {Pixel(3, 3, 3), Pixel(4, 4, 4)}, {Pixel(5, 5, 5), Pixel(6, 6, 6)}});
    bytes.resize(bytes.size() - 8);  // the top row (stored last) is missing
    BMP image;
    const std::string out = Read(image, bytes, true);
    EXPECT_EQ(out, ErrorText({"Could not read proper amount of data."}));
    EXPECT_TRUE(Same(image.GetPixel(0, 2), Pixel(5, 5, 5)));
    EXPECT_TRUE(Same(image.GetPixel(1, 1), Pixel(4, 4, 4)));
    EXPECT_TRUE(Same(image.GetPixel(0, 0), Pixel(255, 255, 255)));
    EXPECT_TRUE(Same(image.GetPixel(1, 0), Pixel(255, 255, 255)));

    // A row cut in the middle counts as missing too.
    bytes.resize(bytes.size() - 3);
    Read(image, bytes, true);
    EXPECT_TRUE(Same(image.GetPixel(0, 2), Pixel(5, 5, 5)));
    EXPECT_TRUE(Same(image.GetPixel(0, 1), Pixel(255, 255, 255)));
}

// Frame-sized images come and go for every pixel test; their storage is reused. Whatever a dropped image
// held must never show through in the next one: not after SetSize, not in rows a short file leaves
// out, not in a copy.
TEST_F(BmpFile, StorageOfADroppedImageNeverShowsThrough) {
    constexpr int kWidth = 400, kHeight = 300;  // large enough to be kept for reuse
    const RGBApixel red = Pixel(200, 0, 0);
    const auto dropFilled = [&](int width, int height) {
        BMP old;
        ASSERT_TRUE(old.SetSize(width, height));
        for (int i = 0; i < width; ++i)
            for (int j = 0; j < height; ++j)
                old.SetPixel(i, j, red);
    };
    const auto countNot = [](const BMP& image, const RGBApixel& p) {
        int n = 0;
        for (int i = 0; i < image.TellWidth(); ++i)
            for (int j = 0; j < image.TellHeight(); ++j)
                n += !Same(image.GetPixel(i, j), p);
        return n;
    };

    dropFilled(kWidth, kHeight);
    BMP sized;
    ASSERT_TRUE(sized.SetSize(kWidth - 10, kHeight));  // a somewhat smaller grid takes the storage too
    EXPECT_EQ(countNot(sized, Pixel(255, 255, 255)), 0);

    dropFilled(kWidth, kHeight);
    std::vector<std::vector<RGBApixel>> rows(kHeight, std::vector<RGBApixel>(kWidth, Pixel(1, 2, 3)));
    Bytes bytes = File24(rows);
    bytes.resize(bytes.size() - 10 * kWidth * 3);  // the ten top rows are missing
    BMP shortRead;
    Read(shortRead, bytes, true);
    ASSERT_EQ(shortRead.TellWidth(), kWidth);
    for (int j : {0, 9})
        EXPECT_TRUE(Same(shortRead.GetPixel(kWidth / 2, j), Pixel(255, 255, 255))) << j;
    for (int j : {10, kHeight - 1})
        EXPECT_TRUE(Same(shortRead.GetPixel(kWidth / 2, j), Pixel(1, 2, 3))) << j;
    EXPECT_EQ(countNot(shortRead, Pixel(255, 255, 255)) + countNot(shortRead, Pixel(1, 2, 3)), kWidth * kHeight);

    BMP original = RandomImage(kWidth, kHeight, 7);
    dropFilled(kWidth, kHeight);
    const BMP copy(original);
    for (int i = 0; i < kWidth; i += 7)
        for (int j = 0; j < kHeight; j += 5)
            ASSERT_TRUE(Same(copy.GetPixel(i, j), original.GetPixel(i, j)));
}

// An 8-bit file of 4 x 1 pixels with indices 0 to 3; the table holds `entries` entries written as
// (n, 10 + n, 20 + n, 30 + n) in file byte order, and `gap` bytes lie between the table and the pixels.
Bytes File8(std::uint32_t infoSize, int entries, int gap) {
    Header h;
    h.infoSize = infoSize;
    h.width = 4;
    h.height = 1;
    h.bitCount = 8;
    h.offBits = 14 + infoSize + 4 * entries + gap;
    Bytes b = HeaderBytes(h);
    for (int n = 0; n < entries; ++n) {
        b.insert(b.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(10 + n),
                           static_cast<std::uint8_t>(20 + n), static_cast<std::uint8_t>(30 + n)});
    }
    b.resize(b.size() + gap, 0xAB);
    b.insert(b.end(), {0, 1, 2, 3});
    return b;
}

TEST_F(BmpFile, ShortColorTableIsPaddedWithWhite) {
    BMP image;
    const std::string name = dir.File("in.bmp");
    const std::string out = Read(image, File8(40, 4, 0), true);  // bfOffBits 70
    EXPECT_EQ(out, WarningText({"file " + name + " has an underspecified",
                                "color table. The table will be padded with extra", "white (255,255,255,0) entries."}));
    EXPECT_EQ(image.TellBitDepth(), 8);
    for (int n = 0; n < 4; ++n) {
        const RGBApixel expected{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(10 + n),
                                 static_cast<std::uint8_t>(20 + n), static_cast<std::uint8_t>(30 + n)};
        EXPECT_TRUE(Same(image.GetColor(n), expected));
        EXPECT_TRUE(Same(image.GetPixel(n, 0), expected)) << "the fourth byte becomes Alpha";
    }
    for (int n = 4; n < 256; ++n) {
        ASSERT_TRUE(Same(image.GetColor(n), Pixel(255, 255, 255, 0))) << n;
    }
}

TEST_F(BmpFile, BytesBeyondTheFullTableAreSkippedWithAWarning) {
    BMP image;
    const std::string out = Read(image, File8(40, 256, 8), true);  // room for 258 entries
    EXPECT_EQ(out, WarningText({"Extra meta data detected in file " + dir.File("in.bmp"), "Data will be skipped."}));
    EXPECT_TRUE(Same(image.GetPixel(3, 0), image.GetColor(3)));
    EXPECT_TRUE(Same(image.GetColor(255), RGBApixel{255, 9, 19, 29}));
}

// V4 and V5 information headers are longer than 40 bytes; the colour table follows them.
TEST_F(BmpFile, ColorTableFollowsALongerInformationHeader) {
    for (std::uint32_t infoSize : {108u, 124u}) {
        BMP image;
        const std::string out = Read(image, File8(infoSize, 256, 0), true);
        EXPECT_EQ(out, "") << infoSize;
        for (int n = 0; n < 4; ++n) {
            const RGBApixel expected{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(10 + n),
                                     static_cast<std::uint8_t>(20 + n), static_cast<std::uint8_t>(30 + n)};
            EXPECT_TRUE(Same(image.GetPixel(n, 0), expected)) << infoSize << " pixel " << n;
        }
    }
    // The same counting applies from there: a short table and extra bytes.
    BMP image;
    std::string out = Read(image, File8(124, 4, 0), true);
    EXPECT_NE(out.find("has an underspecified"), std::string::npos);
    EXPECT_TRUE(Same(image.GetPixel(2, 0), RGBApixel{2, 12, 22, 32}));
    out = Read(image, File8(124, 256, 12), true);
    EXPECT_NE(out.find("Extra meta data detected"), std::string::npos);
    EXPECT_TRUE(Same(image.GetPixel(3, 0), RGBApixel{3, 13, 23, 33}));
}

TEST_F(BmpFile, LongerHeaderBeforeTrueColorIsSkippedAsMetaData) {
    Header h;
    h.infoSize = 124;
    h.offBits = 138;
    BMP image;
    const std::string out = Read(image, File24({{Pixel(10, 20, 30), Pixel(40, 50, 60)}}, h), true);
    EXPECT_EQ(out, WarningText({"Extra meta data detected in file " + dir.File("in.bmp"), "Data will be skipped."}));
    EXPECT_TRUE(Same(image.GetPixel(0, 0), Pixel(10, 20, 30)));
    EXPECT_TRUE(Same(image.GetPixel(1, 0), Pixel(40, 50, 60)));
}

// A 16-bit file of one row; masks are written after the header when given.
Bytes File16(std::vector<std::uint16_t> words, const std::vector<std::uint32_t>& masks) {
    Header h;
    h.width = static_cast<int>(words.size());
    h.bitCount = 16;
    h.compression = masks.empty() ? 0 : 3;
    h.offBits = static_cast<std::uint32_t>(54 + 4 * masks.size());
    Bytes b = HeaderBytes(h);
    for (std::uint32_t m : masks) {
        Put32(b, m);
    }
    for (std::uint16_t w : words) {
        Put16(b, w);
    }
    while ((b.size() - h.offBits) % 4 != 0) {
        b.push_back(0);
    }
    return b;
}

TEST_F(BmpFile, SixteenBitChannelsAreScaledByEight) {
    const struct {
        const char* what;
        Bytes bytes;
        RGBApixel first, second;
    } cases[] = {
        {"5-6-5 masks", File16({0xF800, 0x07FF}, {0xF800, 0x07E0, 0x001F}), Pixel(248, 0, 0), Pixel(0, 248, 248)},
        {"no masks means 5-5-5", File16({0x7C00, 0x83FF}, {}), Pixel(248, 0, 0), Pixel(0, 248, 248)},
        {"unusual masks 0x30/0x0E/0x01", File16({0x0030, 0x000F}, {0x30, 0x0E, 0x01}), Pixel(192, 0, 0),
         Pixel(0, 112, 8)},
        {"upper mask bits ignored", File16({0x7C00, 0x001F}, {0xFFFF7C00, 0x3E0, 0x1F}), Pixel(248, 0, 0),
         Pixel(0, 0, 248)},
    };
    for (const auto& c : cases) {
        BMP image;
        const std::string out = Read(image, c.bytes, true);
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(image.TellBitDepth(), 16);
        EXPECT_TRUE(Same(image.GetPixel(0, 0), c.first)) << c.what << ": " << Show(image.GetPixel(0, 0));
        EXPECT_TRUE(Same(image.GetPixel(1, 0), c.second)) << c.what << ": " << Show(image.GetPixel(1, 0));
    }
}

TEST_F(BmpFile, ShortSixteenBitDataGoesUnreported) {
    Header h;
    h.width = 2;
    h.height = 2;
    h.bitCount = 16;
    Bytes b = HeaderBytes(h);
    Put16(b, 0x7C00);  // bottom row, first pixel only
    BMP image;
    const std::string out = Read(image, b, true);
    EXPECT_EQ(out, "");
    EXPECT_EQ(image.TellWidth(), 2);
    EXPECT_TRUE(Same(image.GetPixel(0, 0), Pixel(255, 255, 255)));
}

TEST_F(BmpFile, IndexedRowsUnpackMostSignificantBitsFirst) {
    // 1-bit: 10 pixels, bytes 0b10110000 0b01000000; 4-bit: 3 pixels, bytes 0x3C 0x50.
    Header h1;
    h1.width = 10;
    h1.bitCount = 1;
    h1.offBits = 62;
    Bytes one = HeaderBytes(h1);
    one.insert(one.end(), {0, 0, 0, 0, 255, 255, 255, 0, 0xB0, 0x40, 0, 0});
    BMP image;
    Read(image, one, true);
    const int bits[10] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(image.GetPixel(i, 0).Red, bits[i] ? 255 : 0) << i;
    }

    Header h4;
    h4.width = 3;
    h4.bitCount = 4;
    h4.offBits = 54 + 64;
    Bytes four = HeaderBytes(h4);
    for (int n = 0; n < 16; ++n) {
        four.insert(four.end(), {static_cast<std::uint8_t>(n), 0, 0, 0});
    }
    four.insert(four.end(), {0x3C, 0x50, 0, 0});
    Read(image, four, true);
    EXPECT_EQ(image.GetPixel(0, 0).Blue, 3);
    EXPECT_EQ(image.GetPixel(1, 0).Blue, 12);
    EXPECT_EQ(image.GetPixel(2, 0).Blue, 5);
}

TEST_F(BmpFile, WrittenSizesAndOffsets) {
    const struct {
        int depth;
        std::size_t size;
        std::uint32_t offBits;
    } cases[] = {{1, 74, 62}, {4, 130, 118}, {8, 1102, 1078}, {16, 102, 66}, {24, 102, 54}, {32, 114, 54}};
    for (const auto& c : cases) {
        BMP image = RandomImage(5, 3, 5);
        image.SetBitDepth(c.depth);
        const std::string path = dir.File("sizes.bmp");
        ASSERT_TRUE(image.WriteToFile(path.c_str()));
        const Bytes b = ReadBytes(path);
        EXPECT_EQ(b.size(), c.size) << "depth " << c.depth;
        EXPECT_EQ(Get32(b, 2), c.size) << "bfSize at depth " << c.depth;
        EXPECT_EQ(Get32(b, 10), c.offBits) << "depth " << c.depth;
        EXPECT_EQ(Get32(b, 14), 40u);
        EXPECT_EQ(Get16(b, 28), c.depth);
        EXPECT_EQ(Get32(b, 30), c.depth == 16 ? 3u : 0u);
        EXPECT_EQ(Get32(b, 34), c.size - c.offBits);
    }
    BMP frame;
    frame.SetSize(1024, 768);
    const std::string path = dir.File("frame.bmp");
    ASSERT_TRUE(frame.WriteToFile(path.c_str()));
    const Bytes b = ReadBytes(path);
    EXPECT_EQ(b.size(), 2359350u);
    EXPECT_EQ(Get32(b, 34), 2359296u);
    EXPECT_EQ(Get32(b, 10), 54u);
}

TEST_F(BmpFile, ResolutionIsWrittenAsReadOr3780WhenUnset) {
    BMP image;
    const std::string path = dir.File("res.bmp");
    ASSERT_TRUE(image.WriteToFile(path.c_str()));
    Bytes b = ReadBytes(path);
    EXPECT_EQ(Get32(b, 38), 3780u);
    EXPECT_EQ(Get32(b, 42), 3780u);

    Read(image, File24({{Pixel(1, 2, 3)}}), true);  // 2835 on both axes
    ASSERT_TRUE(image.WriteToFile(path.c_str()));
    b = ReadBytes(path);
    EXPECT_EQ(Get32(b, 38), 2835u);
    EXPECT_EQ(Get32(b, 42), 2835u);

    // A copy rounds through whole dots per inch: 2835 is 72.0 dpi, which is 2834 pixels per metre.
    const BMP copy(image);
    ASSERT_TRUE(copy.WriteToFile(path.c_str()));
    b = ReadBytes(path);
    EXPECT_EQ(Get32(b, 38), 2834u);
}

// Reading back what was written gives the original, up to what the depth can hold.
TEST_F(BmpFile, RoundTripAtEveryDepth) {
    const struct { int width, height; } sizes[] = {{1, 1}, {5, 3}, {13, 7}, {31, 2}, {33, 40}, {200, 150}};
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        for (const auto& s : sizes) {
            BMP original = RandomImage(s.width, s.height, static_cast<unsigned>(depth * 1000 + s.width));
            original.SetBitDepth(depth);
            const std::string path = dir.File("round.bmp");
            std::string out = CaptureOutput([&] { EXPECT_TRUE(original.WriteToFile(path.c_str())); });
            BMP back;
            out += CaptureOutput([&] { EXPECT_TRUE(back.ReadFromFile(path.c_str())); });
            EXPECT_EQ(out, "");
            ASSERT_EQ(back.TellWidth(), s.width);
            ASSERT_EQ(back.TellHeight(), s.height);
            ASSERT_EQ(back.TellBitDepth(), depth);
            for (int j = 0; j < s.height; ++j) {
                for (int i = 0; i < s.width; ++i) {
                    const RGBApixel p = original.GetPixel(i, j);
                    RGBApixel expected = p;
                    if (depth == 24) {
                        expected.Alpha = 0;
                    } else if (depth == 16) {
                        expected = RGBApixel{static_cast<std::uint8_t>(p.Blue & 0xF8),
                                             static_cast<std::uint8_t>(p.Green & 0xF8),
                                             static_cast<std::uint8_t>(p.Red & 0xF8), 0};
                    } else if (depth <= 8) {
                        expected = original.GetColor(original.FindClosestColor(p));
                    }
                    const RGBApixel got = back.GetPixel(i, j);
                    ASSERT_TRUE(Same(got, expected))
                        << "depth " << depth << " size " << s.width << "x" << s.height << " at " << i << "," << j
                        << ": " << Show(got) << " instead of " << Show(expected);
                }
            }
        }
    }
}

// True-colour rows are decoded in blocks of four rows by four columns where they fit and pixel by
// pixel around them: every width and height around those edges reads each pixel from its own bytes,
// whatever the padding holds.
TEST_F(BmpFile, TrueColorPixelsReadFromTheirOwnBytesAtEverySize) {
    std::mt19937 random(5);
    for (const int depth : {24, 32}) {
        for (int width = 1; width <= 21; ++width) {
            for (const int height : {1, 3, 4, 5, 8, 17, 90}) {
                Header h;
                h.width = width, h.height = height, h.bitCount = static_cast<std::uint16_t>(depth);
                Bytes file = HeaderBytes(h);
                const std::size_t rowBytes = (static_cast<std::size_t>(width) * depth / 8 + 3) / 4 * 4;
                const std::size_t start = file.size();
                for (std::size_t k = 0; k < rowBytes * height; ++k)
                    file.push_back(static_cast<std::uint8_t>(random()));
                BMP image;
                Read(image, file, true);
                ASSERT_EQ(image.TellWidth(), width);
                for (int j = 0; j < height; ++j) {
                    const std::uint8_t* row = &file[start + rowBytes * static_cast<std::size_t>(height - 1 - j)];
                    for (int i = 0; i < width; ++i) {
                        const std::uint8_t* in = row + static_cast<std::size_t>(i) * depth / 8;
                        const RGBApixel expected = Pixel(in[2], in[1], in[0], depth == 32 ? in[3] : 0);
                        ASSERT_TRUE(Same(image.GetPixel(i, j), expected))
                            << "depth " << depth << " size " << width << "x" << height << " at " << i << "," << j;
                    }
                }
            }
        }
    }
}

TEST_F(BmpFile, RowPaddingIsWrittenAsZeros) {
    for (int depth : {1, 4, 8, 16, 24}) {
        BMP image = RandomImage(5, 4, 9);
        image.SetBitDepth(depth);
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 5; ++i) {
                image.SetPixel(i, j, Pixel(255, 255, 255));  // every data bit set in the 1-bit file
            }
        }
        const std::string path = dir.File("pad.bmp");
        ASSERT_TRUE(image.WriteToFile(path.c_str()));
        const Bytes b = ReadBytes(path);
        const std::size_t offBits = Get32(b, 10);
        const std::size_t dataBytes = (depth * 5 + 7) / 8;
        const std::size_t rowBytes = (dataBytes + 3) / 4 * 4;
        for (std::size_t row = 0; row < 4; ++row) {
            for (std::size_t k = dataBytes; k < rowBytes; ++k) {
                EXPECT_EQ(b[offBits + row * rowBytes + k], 0) << "depth " << depth << " row " << row;
            }
        }
        if (depth == 1) {
            EXPECT_EQ(b[offBits], 0xF8) << "five set bits, then zeros";
        }
        if (depth == 4) {
            EXPECT_EQ(b[offBits + 2], 0xF0) << "a last lone pixel fills the high nibble";
        }
    }
}

// Indexed files written through the fast nearest-colour search hold exactly what the plain search gives,
// including ties, repeated entries and custom tables.
TEST_F(BmpFile, IndexedFilesHoldThePlainSearchResult) {
    std::mt19937 random(7);
    for (int depth : {1, 4, 8}) {
        for (int table = 0; table < 3; ++table) {
            BMP image = RandomImage(97, 41, static_cast<unsigned>(depth + 10 * table));
            image.SetBitDepth(depth);
            if (table == 1) {
                // Random entries, with pairs of equal entries to exercise ties.
                for (int n = 0; n < image.TellNumberOfColors(); ++n) {
                    const auto v = random();
                    image.SetColor(n, Pixel(v & 255, (v >> 8) & 255, (v >> 16) & 255));
                }
                image.SetColor(image.TellNumberOfColors() - 1, image.GetColor(0));
                // Some pixels hold table colours exactly, the repeated one included (its lowest index wins).
                for (int j = 0; j < 41; ++j) {
                    for (int i = (j % 3); i < 97; i += 3) {
                        image.SetPixel(i, j, image.GetColor((i * 7 + j) % image.TellNumberOfColors()));
                    }
                }
            } else if (table == 2) {
                // Entries on a coarse grid, so that many pixels sit halfway between two of them.
                for (int n = 0; n < image.TellNumberOfColors(); ++n) {
                    image.SetColor(n, Pixel((n % 4) * 64, ((n / 4) % 4) * 64, (n / 16) * 16));
                }
                for (int j = 0; j < 41; ++j) {
                    for (int i = 0; i < 97; ++i) {
                        const auto v = random();
                        image.SetPixel(i, j, Pixel((v % 9) * 32, ((v >> 8) % 9) * 32, ((v >> 16) % 17) * 8));
                    }
                }
            }
            const std::string path = dir.File("indexed.bmp");
            ASSERT_TRUE(image.WriteToFile(path.c_str()));
            const Bytes b = ReadBytes(path);
            const std::size_t offBits = Get32(b, 10);
            const std::size_t rowBytes = ((depth * 97 + 7) / 8 + 3) / 4 * 4;
            for (int j = 0; j < 41; ++j) {
                const std::size_t row = offBits + static_cast<std::size_t>(40 - j) * rowBytes;
                for (int i = 0; i < 97; ++i) {
                    const int bitOffset = i * depth;
                    const int shift = 8 - depth - bitOffset % 8;
                    const int stored = (b[row + bitOffset / 8] >> shift) & ((1 << depth) - 1);
                    ASSERT_EQ(stored, image.FindClosestColor(image.GetPixel(i, j)))
                        << "depth " << depth << " table " << table << " at " << i << "," << j;
                }
            }
        }
    }
}

// The writer writes over an existing file in place: whatever the file held before, longer or
// shorter, it holds exactly the new image's bytes afterwards.
TEST_F(BmpFile, WritingOverAnExistingFileLeavesExactlyTheNewFile) {
    const std::string path = dir.File("over.bmp");
    const std::string fresh = dir.File("fresh.bmp");
    const BMP small = RandomImage(7, 5, 3);
    ASSERT_TRUE(small.WriteToFile(fresh.c_str()));
    for (const Bytes& before : {Bytes(100000, 0xAB), Bytes(10, 0xCD), Bytes()}) {
        WriteBytes(path, before);
        ASSERT_TRUE(small.WriteToFile(path.c_str()));
        EXPECT_EQ(ReadBytes(path), ReadBytes(fresh)) << "over a file of " << before.size() << " bytes";
    }
}

TEST_F(BmpFile, WritingToAPlaceThatCannotBeOpenedFails) {
    BMP image;
    const std::string path = dir.File("no-such-folder/out.bmp");
    const std::string out = CaptureOutput([&] { EXPECT_FALSE(image.WriteToFile(path.c_str())); });
    EXPECT_EQ(out, ErrorText({"Cannot open file " + path + " for output."}));
}

TEST_F(BmpFile, RowCodecsRefuseShortBuffersAndRowsOutside) {
    BMP image = RandomImage(10, 2, 11);
    const BMP before = image;
    std::uint8_t buffer[64] = {};
    EXPECT_FALSE(image.Read24bitRow(buffer, 29, 0));
    EXPECT_FALSE(image.Read32bitRow(buffer, 39, 0));
    EXPECT_FALSE(image.Write24bitRow(buffer, 64, 2));
    EXPECT_FALSE(image.Read24bitRow(buffer, 64, -1));
    EXPECT_FALSE(image.Write8bitRow(buffer, 64, 0)) << "a 24-bit image has no table to pick indices from";
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(Same(image.GetPixel(i, 0), before.GetPixel(i, 0)));
    }
    EXPECT_TRUE(image.Read24bitRow(buffer, 30, 1));
    EXPECT_TRUE(Same(image.GetPixel(9, 1), Pixel(0, 0, 0)));

    image.SetBitDepth(4);
    std::uint8_t packed[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_FALSE(image.Read4bitRow(packed, 4, 0));
    EXPECT_TRUE(image.Read4bitRow(packed, 5, 0));
    EXPECT_TRUE(Same(image.GetPixel(1, 0), image.GetColor(2)));
    std::uint8_t encoded[5] = {};
    EXPECT_FALSE(image.Write1bitRow(encoded, 1, 0));
    EXPECT_TRUE(image.Write4bitRow(encoded, 5, 0));
    EXPECT_EQ(encoded[4], 0x9A);
}

TEST_F(BmpFile, FlagOffChangesNothingButTheOutput) {
    QuietDiagnostics quiet;
    const std::string out = CaptureOutput([&] {
        BMP image;
        EXPECT_FALSE(image.ReadFromFile(dir.File("missing.bmp").c_str()));
        Bytes b = File24({{Pixel(1, 2, 3)}, {Pixel(4, 5, 6)}});
        b.resize(b.size() - 4);
        WriteBytes(dir.File("short.bmp"), b);
        EXPECT_TRUE(image.ReadFromFile(dir.File("short.bmp").c_str()));
        EXPECT_TRUE(Same(image.GetPixel(0, 0), Pixel(255, 255, 255)));
        WriteBytes(dir.File("pal.bmp"), File8(40, 4, 0));
        EXPECT_TRUE(image.ReadFromFile(dir.File("pal.bmp").c_str()));
        WriteBytes(dir.File("empty.bmp"), {});
        EXPECT_FALSE(image.ReadFromFile(dir.File("empty.bmp").c_str()));
        EXPECT_FALSE(image.WriteToFile(dir.File("none/x.bmp").c_str()));
    });
    EXPECT_EQ(out, "");
}

}  // namespace
