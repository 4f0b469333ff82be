// A few rows of a BMP file, and a file's picture passed on to another file: the same answers, lines,
// pixels and bytes as a whole read (and a write of what it read), for plain files and all others.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bmp/bmp.h"
#include "bmp/bmp_rows.h"
#include "bmp_test_support.h"

using namespace bmp_test;

namespace {

// A file of `rowBytes * rows` random pixel bytes (padding included) after the headers, at `offBits`.
Bytes RandomFile(Header h, std::size_t rowBytes, unsigned seed, std::size_t keepBytes = SIZE_MAX) {
    // The generator is seeded with a fixed number per case, so a failing case fails again with the
    // same bytes.
    std::mt19937 random(seed);
    Bytes b = HeaderBytes(h);
    // An offset past the headers is reached with 0x11 filler, so 70 puts 16 bytes after 54 bytes
    // of headers. An offset of 30 changes nothing, as `max` keeps the headers whole and the pixels
    // follow them.
    b.resize(std::max<std::size_t>(b.size(), h.offBits), 0x11);
    for (std::size_t k = 0; k < rowBytes * static_cast<std::size_t>(h.height); ++k)
        b.push_back(static_cast<std::uint8_t>(random()));
    // Cutting comes last, so it can end the file inside the pixels or inside the headers.
    b.resize(std::min(b.size(), keepBytes));
    return b;
}

// Both corners belong to the box, and they may lie outside the picture.
struct PixelBox {
    int left, top, right, bottom;
};

struct Case {
    const char* what;
    Bytes bytes;  // empty: no file at all
};

// The row sizes passed here are padded to a multiple of four: five 24-bit pixels take 15 bytes, so
// 16, and six 8-bit pixels take 8.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto header = [](int width, int height, int depth, std::uint32_t offBits = 54) {
        Header h;
        h.width = width, h.height = height, h.bitCount = static_cast<std::uint16_t>(depth), h.offBits = offBits;
        h.xPelsPerMeter = 0;  // written back as 3780
        return h;
    };
    cases.push_back({"plain 32-bit", RandomFile(header(7, 5, 32), 28, 1)});
    cases.push_back({"plain 24-bit, padding not zero", RandomFile(header(5, 6, 24), 16, 2)});
    cases.push_back({"24-bit, offset inside the headers", RandomFile(header(6, 3, 24, 30), 20, 3)});
    cases.push_back({"24-bit, meta data before the rows", RandomFile(header(6, 3, 24, 70), 20, 4)});
    Header indexed = header(6, 4, 8, 54 + 1024);
    cases.push_back({"8-bit", RandomFile(indexed, 8, 5)});
    // The offset of 66 leaves room for three 4-byte masks behind 54 bytes of headers.
    Header masks = header(5, 3, 16, 66);
    masks.compression = 3;
    Bytes sixteen = HeaderBytes(masks);
    for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu})
        Put32(sixteen, mask);
    Append(sixteen, Bytes(12 * 3, 0x5C));
    cases.push_back({"16-bit with masks", sixteen});
    // 54 + 16 * 3 keeps three of the six rows.
    cases.push_back({"plain 24-bit, half its rows", RandomFile(header(5, 6, 24), 16, 6, 54 + 16 * 3)});
    cases.push_back({"plain 32-bit, one byte short", RandomFile(header(7, 5, 32), 28, 7, 54 + 28 * 5 - 1)});
    cases.push_back({"headers cut short", RandomFile(header(7, 5, 32), 28, 8, 30)});
    cases.push_back({"no BMP", Bytes{'X', 'Y', 1, 2, 3}});
    cases.push_back({"no file", {}});
    return cases;
}

class BmpRows : public ::testing::Test {
  protected:
    void SetUp() override { SetBMPwarningsOn(); }

    // Every case uses the same path, so the file of the case before must go first. Otherwise "no
    // file" would read that one.
    std::string Place(const Case& c) {
        const std::string path = dir.File("in.bmp");
        std::remove(path.c_str());
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        return path;
    }

    ScratchDir dir;
};

TEST_F(BmpRows, RowsAreWhatAWholeReadGivesThere) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = Place(c);
        BMP whole;
        bool wholeOk = false;
        // A read of a shortened file can return true, so success here also asks whether the last
        // read was whole. That question must come before any other read.
        const std::string wholeSays =
            CaptureOutput([&] { wholeOk = whole.ReadFromFile(path.c_str()) && BMPlastReadWasWhole(); });
        const int height = whole.TellHeight();
        // With five rows, -5..100 gives all five, 4..8 gives the last row alone, and the reversed
        // 2..1 gives row 2 alone. The first entry spells out `std::pair` so that the list's type
        // can be deduced.
        for (auto [top, bottom] : {std::pair{0, 0}, {1, 2}, {-5, 100}, {height - 1, height + 3}, {2, 1}}) {
            BMP band;
            int firstRow = -1;
            bool ok = false;
            const std::string says =
                CaptureOutput([&] { ok = ReadBMPRows(path.c_str(), top, bottom, band, firstRow); });
            EXPECT_EQ(ok, wholeOk) << top << ".." << bottom;
            EXPECT_EQ(says, wholeSays);
            // `EXPECT_EQ` doesn't stop the test, so both results are checked. Past this point the
            // height is at least 1, which `std::clamp` needs.
            if (!ok || !wholeOk)
                continue;
            const int first = std::clamp(top, 0, height - 1);
            EXPECT_EQ(firstRow, first);
            // The sizes are asserted because the pixel loops below rely on them.
            ASSERT_EQ(band.TellHeight(), std::max(first, std::min(bottom, height - 1)) - first + 1);
            ASSERT_EQ(band.TellWidth(), whole.TellWidth());
            EXPECT_EQ(band.TellBitDepth(), whole.TellBitDepth());
            EXPECT_EQ(band.TellVerticalDPI(), whole.TellVerticalDPI());
            for (int j = 0; j < band.TellHeight(); ++j) {
                for (int i = 0; i < band.TellWidth(); ++i)
                    ASSERT_TRUE(Same(band.GetPixel(i, j), whole.GetPixel(i, first + j))) << i << "," << first + j;
            }
        }
    }
}

TEST_F(BmpRows, ACopyWritesWhatTheWholeImageWouldWithTheSameChanges) {
    // Rectangles partly or wholly outside the picture are cut to it.
    const PixelBox boxes[] = {{1, 1, 2, 3}, {-3, -3, 0, 0}, {4, 2, 40, 2}, {9, 9, 12, 12}};
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = Place(c);
        BMP whole;
        bool wholeOk = false;
        const std::string wholeSays =
            CaptureOutput([&] { wholeOk = whole.ReadFromFile(path.c_str()) && BMPlastReadWasWhole(); });
        BMPFileCopy copy;
        bool ok = false;
        const std::string says = CaptureOutput([&] { ok = copy.ReadFromFile(path.c_str()); });
        EXPECT_EQ(ok, wholeOk);
        EXPECT_EQ(says, wholeSays);
        if (!ok || !wholeOk)
            continue;
        ASSERT_EQ(copy.TellWidth(), whole.TellWidth());
        ASSERT_EQ(copy.TellHeight(), whole.TellHeight());
        for (const PixelBox& box : boxes) {
            // On a 7 by 5 picture, the box 4,2 to 40,2 blackens columns 4 to 6 of row 2, and the
            // one from 9,9 touches nothing.
            copy.Blacken(box.left, box.top, box.right, box.bottom);
            for (int i = std::max(box.left, 0); i <= std::min(box.right, whole.TellWidth() - 1); ++i) {
                for (int j = std::max(box.top, 0); j <= std::min(box.bottom, whole.TellHeight() - 1); ++j)
                    whole.SetPixel(i, j, {0, 0, 0, 0});
            }
        }
        const std::string ours = dir.File("copy.bmp"), theirs = dir.File("whole.bmp");
        ASSERT_TRUE(copy.WriteToFile(ours.c_str()));
        ASSERT_TRUE(whole.WriteToFile(theirs.c_str()));
        // Whole files are compared, so headers and row padding must agree as well as pixels.
        EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs));
        // The picture is taken after the write, so it must still show the blackened boxes.
        BMP image = copy.Image();
        EXPECT_EQ(image.TellBitDepth(), whole.TellBitDepth());
        for (int i = 0; i < whole.TellWidth(); ++i) {
            for (int j = 0; j < whole.TellHeight(); ++j)
                ASSERT_TRUE(Same(image.GetPixel(i, j), whole.GetPixel(i, j))) << i << "," << j;
        }
    }
}

}  // namespace
