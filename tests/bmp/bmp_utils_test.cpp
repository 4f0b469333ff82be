// Image utilities: rescaling, pixel copies, grey tables, header inspection, resolution, integer helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bmp/bmp.h"
#include "bmp_test_support.h"

using namespace bmp_test;

namespace {

// Checks the image module's free functions and header structs on small images and hand-built files
// whose results can be worked out on paper. Tests build an image from random, numbered or hand-set
// pixels, call one utility, then compare pixels, sizes or captured standard output with literal
// values. Header tests go through a file in the scratch folder instead, because those functions
// take a path. The diagnostics flag is shared by the whole module, so it is switched on before
// each test; expected messages would otherwise depend on what ran earlier.
class BmpUtils : public ::testing::Test {
  protected:
    void SetUp() override { SetBMPwarningsOn(); }
    ScratchDir dir;
};

TEST_F(BmpUtils, RescaleRefusesAnUnknownModeWithTheCharacterAsGiven) {
    BMP image = RandomImage(4, 3, 1);
    const std::string out = CaptureOutput([&] { EXPECT_FALSE(Rescale(image, 'x', 50)); });
    // The mode must be echoed in the case it was given: valid modes work in either case, so a
    // message built from a folded character would print X here.
    EXPECT_EQ(out, "BMP Error: Unknown rescale mode x requested\n");
    EXPECT_EQ(image.TellWidth(), 4);
}

// Sizes are cut down, not rounded, and never fall below 1. With 'P' the number is a percentage:
// 250 turns 3 x 7 into 7.5 x 17.5, hence 7 x 17. 'W' and 'H' fix one side and 'F' the longer one,
// with the other in proportion: 4 x 3 fitted to 2 gives 2 x 1.5, hence 2 x 1. Zero and negative
// requests end at 1 x 1.
TEST_F(BmpUtils, RescaleSizes) {
    const struct {
        int width, height;
        char mode;
        int dimension;
        int newWidth, newHeight;
    } cases[] = {
        {4, 3, 'p', 50, 2, 1},  {4, 3, 'F', 2, 2, 1},   {3, 4, 'F', 2, 1, 2},
        {4, 3, 'w', 8, 8, 6},   {4, 3, 'H', 9, 12, 9},  {4, 3, 'P', 1, 1, 1},
        {4, 3, 'P', -50, 1, 1}, {10, 10, 'f', 0, 1, 1}, {3, 7, 'P', 250, 7, 17},
    };
    for (const auto& c : cases) {
        BMP image = RandomImage(c.width, c.height, 2);
        // Starting at 8 bits gives the image a colour table, so the checks below show that
        // rescaling moves it to 24 bits and drops the table.
        image.SetBitDepth(8);
        std::string out = CaptureOutput([&] { EXPECT_TRUE(Rescale(image, c.mode, c.dimension)); });
        EXPECT_EQ(image.TellWidth(), c.newWidth) << c.mode << c.dimension;
        EXPECT_EQ(image.TellHeight(), c.newHeight) << c.mode << c.dimension;
        EXPECT_EQ(image.TellBitDepth(), 24);
        out = CaptureOutput([&] { image.GetColor(0); });
        EXPECT_NE(out.find("lacks a color table"), std::string::npos);
    }
}

TEST_F(BmpUtils, RescaleInterpolatesBilinearly) {
    BMP image;
    image.SetSize(2, 2);
    image.SetPixel(0, 0, Pixel(0, 0, 0));
    image.SetPixel(1, 0, Pixel(100, 200, 10));
    image.SetPixel(0, 1, Pixel(50, 0, 0));
    image.SetPixel(1, 1, Pixel(255, 255, 255, 7));
    // Going from 2 to 3 columns puts the new middle one at source position 0.5, and likewise for
    // rows. The centre is then the mean of all four pixels, cut down: red (0 + 100 + 50 + 255) / 4
    // = 101.25 gives 101. Alpha is not blended: the centre expects 0, although a quarter of the
    // corner's 7 would give 1.
    ASSERT_TRUE(Rescale(image, 'W', 3));
    ASSERT_EQ(image.TellHeight(), 3);
    // Halfway along the top row, halfway down the left column, and the centre of all four.
    EXPECT_TRUE(Same(image.GetPixel(1, 0), Pixel(50, 100, 5)));
    EXPECT_TRUE(Same(image.GetPixel(0, 1), Pixel(25, 0, 0)));
    EXPECT_TRUE(Same(image.GetPixel(1, 1), Pixel(101, 113, 66)));
    // Last column, last row, and the corner copied whole, alpha included.
    EXPECT_TRUE(Same(image.GetPixel(2, 1), Pixel(177, 227, 132)));
    EXPECT_TRUE(Same(image.GetPixel(1, 2), Pixel(152, 127, 127)));
    EXPECT_TRUE(Same(image.GetPixel(2, 2), Pixel(255, 255, 255, 7)));
}

TEST_F(BmpUtils, RescaleBeyondThePixelLimitLeavesTheImageAsItWas) {
    BMP image = RandomImage(4, 3, 3);
    const RGBApixel corner = image.GetPixel(3, 2);
    // A million percent of 4 x 3 asks for 40000 x 30000 pixels. The refusal has to come before the
    // image is altered, which the size, depth and last pixel below confirm.
    const std::string out = CaptureOutput([&] { EXPECT_FALSE(Rescale(image, 'P', 1000000)); });
    EXPECT_NE(out.find("more than"), std::string::npos);
    EXPECT_EQ(image.TellWidth(), 4);
    EXPECT_EQ(image.TellBitDepth(), 24);
    EXPECT_TRUE(Same(image.GetPixel(3, 2), corner));
}

TEST_F(BmpUtils, ResolutionInDotsPerInch) {
    BMP image;
    EXPECT_EQ(image.TellHorizontalDPI(), 96);
    // Setting 96 reads back as 95 because both conversions cut down: 96 / 0.0254 is 3779.5, stored
    // as 3779, and 3779 * 0.0254 is 95.99.
    image.SetDPI(96, 72);
    EXPECT_EQ(image.TellHorizontalDPI(), 95);  // stored as 3779
    EXPECT_EQ(image.TellVerticalDPI(), 71);    // stored as 2834
    const std::string path = dir.File("dpi.bmp");
    ASSERT_TRUE(image.WriteToFile(path.c_str()));
    const Bytes b = ReadBytes(path);
    // The two resolutions sit 24 and 28 bytes into the information header, which follows the
    // 14-byte file header.
    EXPECT_EQ(Get32(b, 38), 3779u);
    EXPECT_EQ(Get32(b, 42), 2834u);
}

// A source whose pixel (i, j) has red i and green j.
BMP Numbered(int width, int height) {
    BMP image;
    image.SetSize(width, height);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Blue 7 and alpha 1 mark a copied pixel, as a fresh image is white with alpha 0.
            image.SetPixel(i, j, Pixel(i, j, 7, 1));
        }
    }
    return image;
}

TEST_F(BmpUtils, RangedCopySwapsUpsideDownRowsAndClipsAtTheDestination) {
    const BMP from = Numbered(10, 10);
    BMP to;
    to.SetSize(6, 8);
    // The row bounds 2 and 5 come in the opposite order to the 3, 0 of an ordinary call and are
    // swapped. Source (1, 2) lands on (2, 1); of the eight columns asked for, only four fit before
    // the destination's right edge.
    const std::string out = CaptureOutput([&] { RangedPixelToPixelCopy(from, 1, 8, 2, 5, to, 2, 1); });
    EXPECT_EQ(out, "");
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 6; ++i) {
            const bool copied = i >= 2 && j >= 1 && j <= 4;  // rows 2 to 5, columns 1 to 4 (cut at the edge)
            const RGBApixel expected = copied ? Pixel(i - 2 + 1, j - 1 + 2, 7, 1) : Pixel(255, 255, 255);
            EXPECT_TRUE(Same(to.GetPixel(i, j), expected)) << i << "," << j << ": " << Show(to.GetPixel(i, j));
        }
    }
    // Empty and fully clipped ranges copy nothing.
    BMP untouched;
    untouched.SetSize(3, 3);
    // Reversed columns are not swapped as rows are: 5 to 4 is an empty range. If they were
    // swapped, a pixel with blue 7 would land on (0, 0).
    RangedPixelToPixelCopy(from, 5, 4, 0, 0, untouched, 0, 0);
    RangedPixelToPixelCopy(from, 20, 30, 0, 0, untouched, 0, 0);
    EXPECT_TRUE(Same(untouched.GetPixel(0, 0), Pixel(255, 255, 255)));
}

TEST_F(BmpUtils, TransparentCopiesSkipTheTransparentColourWhateverItsAlpha) {
    BMP from = Numbered(4, 4);
    from.SetPixel(1, 1, Pixel(10, 20, 30, 0));
    BMP to;
    to.SetSize(4, 4);
    // The source pixel has alpha 0 and the transparent colour alpha 99, so a match on red, green
    // and blue alone must suffice to skip it.
    PixelToPixelCopyTransparent(from, 1, 1, to, 0, 0, Pixel(10, 20, 30, 99));
    EXPECT_TRUE(Same(to.GetPixel(0, 0), Pixel(255, 255, 255)));
    PixelToPixelCopyTransparent(from, 2, 1, to, 0, 0, Pixel(10, 20, 30, 99));
    EXPECT_TRUE(Same(to.GetPixel(0, 0), Pixel(2, 1, 7, 1)));

    RangedPixelToPixelCopyTransparent(from, 0, 3, 3, 0, to, 0, 0, Pixel(10, 20, 30));
    EXPECT_TRUE(Same(to.GetPixel(1, 1), Pixel(255, 255, 255)));
    EXPECT_TRUE(Same(to.GetPixel(3, 3), Pixel(3, 3, 7, 1)));

    // Single-pixel copies clamp like every other access.
    const std::string out = CaptureOutput([&] { PixelToPixelCopy(from, 9, 0, to, 0, 0); });
    EXPECT_NE(out.find("non-existent pixel"), std::string::npos);
    EXPECT_TRUE(Same(to.GetPixel(0, 0), Pixel(3, 0, 7, 1)));
}

TEST_F(BmpUtils, GrayscaleTables) {
    const struct {
        int depth;
        int step;
    } cases[] = {{1, 255}, {4, 17}, {8, 1}};
    for (const auto& c : cases) {
        BMP image;
        image.SetBitDepth(c.depth);
        ASSERT_TRUE(CreateGrayscaleColorTable(image));
        for (int n = 0; n < image.TellNumberOfColors(); ++n) {
            const int grey = n * c.step;
            ASSERT_TRUE(Same(image.GetColor(n), Pixel(grey, grey, grey, 0))) << c.depth << " entry " << n;
        }
    }
    BMP image;
    const std::string out = CaptureOutput([&] { EXPECT_FALSE(CreateGrayscaleColorTable(image)); });
    EXPECT_EQ(out, WarningText({"Attempted to create color table at a bit",
                                "depth that does not require a color table.", "Ignoring request."}));
}

TEST_F(BmpUtils, HeaderInspection) {
    Header h;
    h.width = 3;
    h.height = -2;
    h.bitCount = 8;
    h.offBits = 1078;
    const std::string path = dir.File("headers.bmp");
    // Only the headers are written, with no colour table or pixels: inspection needs no more. The
    // negative height, which reading the image would refuse, comes back as stored.
    WriteBytes(path, HeaderBytes(h));

    const BMFH fh = GetBMFH(path.c_str());
    EXPECT_EQ(fh.bfType, 0x4D42);
    EXPECT_EQ(fh.bfOffBits, 1078u);
    const BMIH ih = GetBMIH(path.c_str());
    EXPECT_EQ(ih.biHeight, -2);
    EXPECT_EQ(ih.biXPelsPerMeter, 2835);
    EXPECT_EQ(GetBitmapColorDepth(path.c_str()), 8);

    const std::string listing = CaptureOutput([&] {
        QuietDiagnostics quiet;  // the listing is written whatever the flag says
        DisplayBitmapInfo(path.c_str());
    });
    // This listing prints the height unsigned, so -2 shows as 2^32 - 2 = 4294967294. The struct's
    // own display(), checked below, prints it signed, and the colour count too.
    EXPECT_EQ(listing, "File information for file " + path +
                           ":\n\nBITMAPFILEHEADER:\nbfType: 19778\nbfSize: 0\nbfReserved1: 0\nbfReserved2: 0\n"
                           "bfOffBits: 1078\n\nBITMAPINFOHEADER:\nbiSize: 40\nbiWidth: 3\nbiHeight: 4294967294\n"
                           "biPlanes: 1\nbiBitCount: 8\nbiCompression: 0\nbiSizeImage: 0\nbiXPelsPerMeter: 2835\n"
                           "biYPelsPerMeter: 2835\nbiClrUsed: 0\nbiClrImportant: 0\n\n");

    BMIH negative = ih;
    negative.biClrUsed = 0xFFFFFFFF;
    const std::string display = CaptureOutput([&] { negative.display(); });
    EXPECT_NE(display.find("biHeight: -2\n"), std::string::npos);
    EXPECT_NE(display.find("biClrUsed: -1\n"), std::string::npos);
    EXPECT_EQ(display.substr(display.size() - 2), "\n\n");
    EXPECT_EQ(CaptureOutput([&] { fh.display(); }),
              "bfType: 19778\nbfSize: 0\nbfReserved1: 0\nbfReserved2: 0\nbfOffBits: 1078\n\n");
}

TEST_F(BmpUtils, HeaderInspectionOfAMissingFile) {
    const std::string path = dir.File("missing.bmp");
    const std::string message =
        ErrorText({"Cannot initialize from file " + path + ".", "File cannot be opened or does not exist."});
    BMFH fh;
    std::string out = CaptureOutput([&] { fh = GetBMFH(path.c_str()); });
    EXPECT_EQ(out, message);
    // Type 0 tells a failed read apart from a default BMFH, whose type is already 0x4D42. The
    // information header gives no such sign: it comes back with plausible values.
    EXPECT_EQ(fh.bfType, 0);
    BMIH ih;
    out = CaptureOutput([&] { ih = GetBMIH(path.c_str()); });
    EXPECT_EQ(out, message);
    EXPECT_EQ(ih.biPlanes, 1);
    EXPECT_EQ(ih.biXPelsPerMeter, 3780);
    EXPECT_EQ(CaptureOutput([&] { DisplayBitmapInfo(path.c_str()); }), message);

    // Declared only here because the checks above need the message. The flag silences this error,
    // though not the listing of a readable file.
    QuietDiagnostics quiet;
    EXPECT_EQ(CaptureOutput([&] { DisplayBitmapInfo(path.c_str()); }), "");
}

TEST_F(BmpUtils, IntegerHelpersAndByteOrder) {
    // An exponent of zero or below gives 1, and 2^32 wraps to 0 rather than saturating.
    EXPECT_EQ(IntPow(2, 0), 1);
    EXPECT_EQ(IntPow(5, -3), 1);
    EXPECT_EQ(IntPow(2, 10), 1024);
    EXPECT_EQ(IntPow(-3, 3), -27);
    EXPECT_EQ(IntPow(2, 32), 0);  // 32-bit arithmetic
    EXPECT_EQ(IntSquare(-12), 144);
    EXPECT_EQ(FlipWORD(0x1234), 0x3412);
    EXPECT_EQ(FlipDWORD(0x12345678u), 0x78563412u);
    // The machine's own byte order, read off the bytes of a number.
    const std::uint16_t one = 1;
    unsigned char firstByte = 0;
    std::memcpy(&firstByte, &one, 1);
    // The number 1 keeps its low byte first on a little-endian machine, so a first byte of 0 means
    // big-endian.
    EXPECT_EQ(IsBigEndian(), firstByte == 0);
    BMFH fh;
    fh.SwitchEndianess();
    EXPECT_EQ(fh.bfType, 0x424D);
}

}  // namespace
