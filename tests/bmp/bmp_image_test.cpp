// The in-memory image: size, depth, colour tables, clamped access, nearest colour, copies, diagnostics.
#include <gtest/gtest.h>

#include <climits>

#include "bmp/bmp.h"
#include "bmp_test_support.h"

using namespace bmp_test;

namespace {

// Many tests here compare console text exactly, and the warning switch is set by a free function
// rather than on an image, so its state outlives any one object. GoogleTest builds a new fixture
// for each test and runs SetUp first, so a test starts with warnings on whatever the previous one
// left behind.
class BmpImage : public ::testing::Test {
  protected:
    void SetUp() override { SetBMPwarningsOn(); }
};

TEST_F(BmpImage, NewImageIsOneWhitePixelAtDepth24WithoutTable) {
    BMP image;
    std::string out = CaptureOutput([&] {
        EXPECT_EQ(image.TellWidth(), 1);
        EXPECT_EQ(image.TellHeight(), 1);
        EXPECT_EQ(image.TellBitDepth(), 24);
        // 16777216 is 2 to the power 24, one value for each combination of three 8-bit channels.
        EXPECT_EQ(image.TellNumberOfColors(), 16777216);
        EXPECT_TRUE(Same(image.GetPixel(0, 0), Pixel(255, 255, 255, 0)));
        EXPECT_EQ(image.TellHorizontalDPI(), 96);
    });
    // Warnings are on, so an empty capture shows that none of the calls above complained,
    // including the in-range GetPixel. Asking for a colour without a table is different: the
    // caller still gets white, but with a warning.
    EXPECT_EQ(out, "");
    out = CaptureOutput([&] { EXPECT_TRUE(Same(image.GetColor(0), Pixel(255, 255, 255))); });
    EXPECT_EQ(out, WarningText({"Attempted to access color table for a BMP object",
                                "that lacks a color table. Ignoring request."}));
}

TEST_F(BmpImage, NumberOfColorsFollowsDepth) {
    const struct {
        int depth;
        // The count is 2 to the power of the depth up to 24 bits. Depth 32 repeats the 24-bit
        // figure, since 2 to the power 32 would not fit in a 32-bit int.
        int colors;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 65536}, {24, 16777216}, {32, 16777216}};
    for (const auto& c : cases) {
        BMP image;
        ASSERT_TRUE(image.SetBitDepth(c.depth));
        EXPECT_EQ(image.TellNumberOfColors(), c.colors) << "depth " << c.depth;
    }
}

TEST_F(BmpImage, OutOfRangeAccessClampsToTheNearestEdgeWithOneWarning) {
    BMP image;
    ASSERT_TRUE(image.SetSize(1024, 768));
    // Mark the corners and edges the clamped requests land on.
    image.SetPixel(0, 767, Pixel(1, 2, 3));
    image.SetPixel(1023, 0, Pixel(4, 5, 6));
    image.SetPixel(3, 0, Pixel(7, 8, 9));
    image.SetPixel(1023, 767, Pixel(10, 11, 12));
    // The upper bounds in the text are width - 1 and height - 1, so 1024 x 768 gives [0,1023] x
    // [0,767]. One string serves all cases because the size does not change.
    const std::string warning = WarningText(
        {"Attempted to access non-existent pixel;", "Truncating request to fit in the range [0,1023] x [0,767]."});
    // Each coordinate is clamped by itself: (-5, 2000) becomes (0, 767), while (3, -1) keeps its
    // column and becomes (3, 0). A request wrong on both axes still gives a single warning. (1023,
    // 767) is the last real pixel and must stay silent, and the INT_MIN and INT_MAX pair checks
    // that extreme values clamp too.
    const struct {
        int i, j;
        RGBApixel expected;
        bool warns;
    } cases[] = {
        {-5, 2000, Pixel(1, 2, 3), true},      {1024, 0, Pixel(4, 5, 6), true},
        {3, -1, Pixel(7, 8, 9), true},         {5000, 5000, Pixel(10, 11, 12), true},
        {1023, 767, Pixel(10, 11, 12), false}, {INT_MIN, INT_MAX, Pixel(1, 2, 3), true},
    };
    for (const auto& c : cases) {
        RGBApixel got{};
        std::string out = CaptureOutput([&] { got = image.GetPixel(c.i, c.j); });
        EXPECT_TRUE(Same(got, c.expected)) << c.i << "," << c.j << " gave " << Show(got);
        EXPECT_EQ(out, c.warns ? warning : "") << c.i << "," << c.j;
        // operator() follows the same rules and hands out the stored pixel itself.
        out = CaptureOutput([&] { got = image(c.i, c.j); });
        EXPECT_TRUE(Same(got, c.expected));
        EXPECT_EQ(out, c.warns ? warning : "");
    }
    // Writing through the returned reference changes the image, so the out-of-range assignment
    // lands on the corner (0, 767). The capture only keeps the expected warning out of the test
    // output.
    CaptureOutput([&] { image(-1, 9999) = Pixel(99, 98, 97); });
    EXPECT_TRUE(Same(image.GetPixel(0, 767), Pixel(99, 98, 97)));

    // The guard silences warnings until the end of the test. Clamping still has to happen, so the
    // same corner value comes back with no text.
    QuietDiagnostics quiet;
    const std::string out = CaptureOutput([&] { EXPECT_TRUE(Same(image.GetPixel(-5, 2000), Pixel(99, 98, 97))); });
    EXPECT_EQ(out, "");
}

// Unlike GetPixel and operator(), SetPixel does not clamp. It returns false and changes nothing,
// and it prints nothing even with warnings on, so the return value is the caller's only sign of
// failure.
TEST_F(BmpImage, SetPixelOutsideTheImageIsIgnored) {
    BMP image = RandomImage(7, 5, 1);
    const BMP before = image;
    const struct { int i, j; } outside[] = {{-1, 0}, {0, -1}, {7, 0}, {0, 5}, {INT_MAX, INT_MAX}, {INT_MIN, 2}};
    for (const auto& c : outside) {
        const std::string out = CaptureOutput([&] { EXPECT_FALSE(image.SetPixel(c.i, c.j, Pixel(1, 2, 3))); });
        EXPECT_EQ(out, "");
    }
    // The whole image is compared because a bad write could land on some other valid pixel. In a
    // row-by-row layout, for example, (7, 0) would be the same slot as (0, 1).
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(Same(image.GetPixel(i, j), before.GetPixel(i, j))) << i << "," << j;
        }
    }
    // (6, 4) is the last valid position in a 7 x 5 image, which pins the boundary from the inside.
    EXPECT_TRUE(image.SetPixel(6, 4, Pixel(1, 2, 3)));
    EXPECT_TRUE(Same(image.GetPixel(6, 4), Pixel(1, 2, 3)));
}

TEST_F(BmpImage, RefusedSizesLeaveTheImageAsItWas) {
    const std::string nonPositive =
        WarningText({"User attempted to set a non-positive width or height.", "Size remains unchanged at 1024 x 768."});
    // The limit equals 16384 x 16384, so 16385 x 16384 is too large by a single column. The bigger
    // cases need a product wider than 32 bits: INT_MAX times INT_MAX wraps to 1 in 32 bits, and a
    // check on that value would accept the size.
    const struct {
        int width, height;
        std::string message;
    } cases[] = {
        {0, 10, nonPositive},
        {10, 0, nonPositive},
        {-1, -1, nonPositive},
        {16385, 16384,
         WarningText({"User attempted to set a size of 16385 x 16384, more than",
                      "the limit of 268435456 pixels. Size remains unchanged at 1024 x 768."})},
        {3000000, 2000000,
         WarningText({"User attempted to set a size of 3000000 x 2000000, more than",
                      "the limit of 268435456 pixels. Size remains unchanged at 1024 x 768."})},
        {INT_MAX, INT_MAX,
         WarningText({"User attempted to set a size of 2147483647 x 2147483647, more than",
                      "the limit of 268435456 pixels. Size remains unchanged at 1024 x 768."})},
    };
    BMP image;
    ASSERT_TRUE(image.SetSize(1024, 768));
    // A successful SetSize turns the pixels white, so this marker reveals a refused call that
    // cleared or replaced the pixels while leaving width and height correct. The image is shared
    // by all cases, so each refusal must leave it intact for the next.
    image.SetPixel(500, 400, Pixel(1, 2, 3));
    for (const auto& c : cases) {
        const std::string out = CaptureOutput([&] { EXPECT_FALSE(image.SetSize(c.width, c.height)); });
        EXPECT_EQ(out, c.message);
        EXPECT_EQ(image.TellWidth(), 1024);
        EXPECT_EQ(image.TellHeight(), 768);
        EXPECT_TRUE(Same(image.GetPixel(500, 400), Pixel(1, 2, 3)));
    }
}

TEST_F(BmpImage, SetSizeMakesEveryPixelWhiteEvenAtTheSameSize) {
    BMP image = RandomImage(9, 4, 2);
    // Depth 8 supplies a colour table, without which the SetColor call below would be refused.
    image.SetBitDepth(8);
    image.SetColor(3, Pixel(1, 2, 3));
    ASSERT_TRUE(image.SetSize(9, 4));
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 9; ++i) {
            ASSERT_TRUE(Same(image.GetPixel(i, j), Pixel(255, 255, 255, 0)));
        }
    }
    // Depth and colour table are not the size's business.
    EXPECT_EQ(image.TellBitDepth(), 8);
    EXPECT_TRUE(Same(image.GetColor(3), Pixel(1, 2, 3)));
}

TEST_F(BmpImage, BitDepthChangesRebuildTheTable) {
    BMP image;
    std::string out = CaptureOutput([&] { EXPECT_FALSE(image.SetBitDepth(2)); });
    EXPECT_EQ(out,
              WarningText({"User attempted to set unsupported bit depth 2.", "Bit depth remains unchanged at 24."}));
    EXPECT_EQ(image.TellBitDepth(), 24);

    ASSERT_TRUE(image.SetBitDepth(8));
    // The standard entry is read before it is overwritten, so the test needs no fixed value for
    // it. Setting the depth the image already has still rebuilds the table and discards custom
    // colours, so callers must choose the depth first and edit colours afterwards.
    const RGBApixel standard = image.GetColor(100);
    image.SetColor(100, Pixel(1, 2, 3));
    ASSERT_TRUE(image.SetBitDepth(8));
    EXPECT_TRUE(Same(image.GetColor(100), standard));

    // Going to 24 bits drops the table. After that, both editing an entry and asking for a
    // standard table are refused, each with its own message.
    ASSERT_TRUE(image.SetBitDepth(24));
    out = CaptureOutput([&] { EXPECT_FALSE(image.SetColor(0, Pixel(1, 2, 3))); });
    EXPECT_EQ(out, WarningText({"Attempted to change color table for a BMP object",
                                "that lacks a color table. Ignoring request."}));
    out = CaptureOutput([&] { EXPECT_FALSE(image.CreateStandardColorTable()); });
    EXPECT_EQ(out, WarningText({"Attempted to create color table at a bit",
                                "depth that does not require a color table.", "Ignoring request."}));
}

TEST_F(BmpImage, ColorNumbersOutsideTheTableAreRefused) {
    BMP image;
    image.SetBitDepth(8);
    // Depth 8 allows numbers 0 to 255, so these are the nearest values outside each end.
    for (int number : {256, -1}) {
        const std::string out = CaptureOutput([&] { EXPECT_FALSE(image.SetColor(number, Pixel(1, 2, 3))); });
        EXPECT_EQ(out, WarningText({"Requested color number " + std::to_string(number) + " is outside the allowed",
                                    "range [0,255]. Ignoring request to set this color."}));
    }
    // The result starts zeroed, so the white checked below must come from GetColor, which has no
    // way to return failure and answers a bad number with white.
    RGBApixel got{};
    const std::string out = CaptureOutput([&] { got = image.GetColor(300); });
    EXPECT_TRUE(Same(got, Pixel(255, 255, 255, 0)));
    EXPECT_EQ(out, WarningText({"Requested color number 300 is outside the allowed",
                                "range [0,255]. Ignoring request to get this color."}));
    // The highest allowed number works, and the fourth component is stored along with the other
    // three.
    EXPECT_TRUE(image.SetColor(255, Pixel(1, 2, 3, 4)));
    EXPECT_TRUE(Same(image.GetColor(255), Pixel(1, 2, 3, 4)));
}

TEST_F(BmpImage, StandardTables) {
    // One image passes through the depths in turn, so each SetBitDepth must replace the previous
    // table completely.
    BMP image;
    image.SetBitDepth(1);
    EXPECT_TRUE(Same(image.GetColor(0), Pixel(0, 0, 0)));
    EXPECT_TRUE(Same(image.GetColor(1), Pixel(255, 255, 255)));

    image.SetBitDepth(4);
    const RGBApixel four[16] = {Pixel(0, 0, 0),       Pixel(128, 0, 0),   Pixel(0, 128, 0),   Pixel(128, 128, 0),
                                Pixel(0, 0, 128),     Pixel(128, 0, 128), Pixel(0, 128, 128), Pixel(128, 128, 128),
                                Pixel(192, 192, 192), Pixel(255, 0, 0),   Pixel(0, 255, 0),   Pixel(255, 255, 0),
                                Pixel(0, 0, 255),     Pixel(255, 0, 255), Pixel(0, 255, 255), Pixel(255, 255, 255)};
    for (int n = 0; n < 16; ++n) {
        EXPECT_TRUE(Same(image.GetColor(n), four[n])) << n << " is " << Show(image.GetColor(n));
    }

    image.SetBitDepth(8);
    // Indexes do not carry over from the 16-colour table: (192, 192, 192) is entry 8 there but
    // entry 7 here. Samples 10, 77 and 245 follow a bit pattern: the low three bits times 32, the
    // next three times 32, the top two times 64. So 77, binary 01 001 101, gives (160, 32, 64).
    // The other samples, at both ends of the table, are fixed colours.
    const struct {
        int index;
        RGBApixel colour;
    } eight[] = {{0, Pixel(0, 0, 0)},         {1, Pixel(128, 0, 0)},       {7, Pixel(192, 192, 192)},
                 {8, Pixel(192, 220, 192)},   {9, Pixel(166, 202, 240)},   {10, Pixel(64, 32, 0)},
                 {77, Pixel(160, 32, 64)},    {245, Pixel(160, 192, 192)}, {246, Pixel(255, 251, 240)},
                 {247, Pixel(160, 160, 164)}, {248, Pixel(128, 128, 128)}, {252, Pixel(0, 0, 255)},
                 {255, Pixel(255, 255, 255)}};
    for (const auto& e : eight) {
        EXPECT_TRUE(Same(image.GetColor(e.index), e.colour)) << e.index << " is " << Show(image.GetColor(e.index));
    }
}

TEST_F(BmpImage, ClosestColorTakesTheLowestIndexOnATie) {
    BMP image;
    image.SetBitDepth(4);
    // Entry 8, (192, 192, 192), is 8 away in each channel, while white is 55 away.
    EXPECT_EQ(image.FindClosestColor(Pixel(200, 200, 200)), 8);
    EXPECT_EQ(image.FindClosestColor(Pixel(64, 0, 0)), 0);  // as near to entry 0 as to entry 1
    EXPECT_EQ(image.FindClosestColor(Pixel(0, 255, 255)), 14);
    EXPECT_EQ(image.FindClosestColor(Pixel(0, 255, 255, 77)), 14);  // alpha plays no part

    image.SetBitDepth(8);
    // Two identical entries both match exactly, so the search must keep the first one it finds and
    // let a later entry win only if it is strictly nearer.
    image.SetColor(200, Pixel(1, 2, 3));
    image.SetColor(201, Pixel(1, 2, 3));
    EXPECT_EQ(image.FindClosestColor(Pixel(1, 2, 3)), 200);
    EXPECT_EQ(image.FindClosestColor(Pixel(255, 255, 255)), 255);
}

TEST_F(BmpImage, CopiesAreDeepAndRoundTheResolutionThroughWholeDotsPerInch) {
    BMP original = RandomImage(6, 3, 3);
    original.SetBitDepth(4);
    original.SetColor(5, Pixel(9, 8, 7, 6));
    BMP copy(original);
    EXPECT_EQ(copy.TellWidth(), 6);
    EXPECT_EQ(copy.TellHeight(), 3);
    EXPECT_EQ(copy.TellBitDepth(), 4);
    EXPECT_TRUE(Same(copy.GetColor(5), Pixel(9, 8, 7, 6)));
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(Same(copy.GetPixel(i, j), original.GetPixel(i, j)));
        }
    }
    // Changing the copy and then reading the original shows that neither pixels nor table are
    // shared between them.
    copy.SetPixel(0, 0, Pixel(1, 1, 1));
    copy.SetColor(5, Pixel(0, 0, 0));
    EXPECT_FALSE(Same(original.GetPixel(0, 0), Pixel(1, 1, 1)));
    EXPECT_TRUE(Same(original.GetColor(5), Pixel(9, 8, 7, 6)));

    // Unset (3780, 96 dpi) becomes 3779 in a copy, which reads back as 95 dpi.
    EXPECT_EQ(original.TellHorizontalDPI(), 96);
    // The loss comes from dropping fractions twice. 96 / 0.0254 is 3779.5, kept as 3779 dots per
    // metre, and 3779 x 0.0254 is 95.99, read back as 95.
    BMP fresh;
    BMP freshCopy(fresh);
    EXPECT_EQ(freshCopy.TellHorizontalDPI(), 95);
    EXPECT_EQ(freshCopy.TellVerticalDPI(), 95);

    // Assignment gives the same result as a copy.
    BMP assigned;
    // The object is declared first so that this line runs the assignment operator; initialising it
    // in the declaration would call the copy constructor instead.
    assigned = original;
    EXPECT_EQ(assigned.TellWidth(), 6);
    EXPECT_EQ(assigned.TellBitDepth(), 4);
    EXPECT_TRUE(Same(assigned.GetPixel(2, 1), original.GetPixel(2, 1)));
    EXPECT_EQ(assigned.TellHorizontalDPI(), 95);
}

TEST_F(BmpImage, FlagOffSilencesEveryMessageButNotTheRefusals) {
    BMP image;
    image.SetBitDepth(8);
    {
        // The inner block sets the guard's lifetime: warnings are off until its closing brace, and
        // the check after it confirms that they are on again.
        QuietDiagnostics quiet;
        EXPECT_FALSE(GetBMPwarningState());
        const std::string out = CaptureOutput([&] {
            EXPECT_FALSE(image.SetSize(0, 0));
            // Each side fits in an int, but the product is 2 to the power 40, far above the limit
            // of 2 to the power 28 pixels.
            EXPECT_FALSE(image.SetSize(1 << 20, 1 << 20));
            EXPECT_FALSE(image.SetBitDepth(3));
            EXPECT_FALSE(image.SetColor(999, Pixel(1, 2, 3)));
            EXPECT_TRUE(Same(image.GetColor(-4), Pixel(255, 255, 255)));
            image.GetPixel(-1, -1);
        });
        EXPECT_EQ(out, "");
    }
    EXPECT_TRUE(GetBMPwarningState());
}

}  // namespace
