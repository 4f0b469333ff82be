// Pieces shared by the image module's source files; not part of its interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bmp/bmp.h"

namespace bmp_internal {

inline constexpr RGBApixel kWhite{255, 255, 255, 0};

// Diagnostic lines on standard output. The first line carries the prefix, each further line is indented
// to stand under the first line's text. Nothing is written while the process-wide flag is off.
void Warning(std::initializer_list<std::string_view> lines);
void Error(std::initializer_list<std::string_view> lines);
// The refusal of a colour table at a depth that has none.
void WarnNoColorTableAtDepth();
// Writes text exactly as given (flag permitting), without a flush.
void RawDiagnostic(std::string_view text);

// Converts a double to int, dropping the fraction and saturating instead of overflowing.
int TruncateToInt(double value);

// Header fields from the first `got` bytes of each header (the file header from offset 0, the information
// header from offset 14); fields the bytes do not cover keep the values of a new header.
BMFH ParseFileHeader(const std::uint8_t* bytes, std::size_t got);
BMIH ParseInfoHeader(const std::uint8_t* bytes, std::size_t got);

// Opens FileName for writing as BMP::WriteToFile does (an existing file written over in place, then cut to
// what was written), hands it to `write` and reports as WriteToFile reports. True when `write` returned
// true and the file took every byte.
bool WriteFileOver(const char* FileName, const std::function<bool(std::FILE*)>& write);

// The headers BMP::WriteToFile writes for an image of this size, depth, resolution and colour table
// (indexed depths), followed by the table or the 16-bit masks; returns how many bytes that is (at most
// 54 + 1024).
std::size_t MakeHeaders(int width,
                        int height,
                        int depth,
                        int xPelsPerMeter,
                        int yPelsPerMeter,
                        const std::vector<RGBApixel>& colors,
                        std::uint8_t* head);

// Size of one file row, padded to a multiple of 4 bytes.
std::size_t PaddedRowBytes(int depth, int width);

// The pixel grid as the row codecs see it: column-major, column i starts at pixels + i * height.
struct GridView {
    RGBApixel* pixels;
    int width;
    int height;
};
struct ConstGridView {
    const RGBApixel* pixels;
    int width;
    int height;
};

// What the module's readers of parts of files need of an image's insides.
struct GridAccess {
    // Makes `image` a width x height image at a true-colour depth with the given resolution, its pixels
    // unspecified (the caller overwrites every one); false, the image as it was, when there is no grid.
    static bool Prepare(BMP& image, int width, int height, int depth, int xPelsPerMeter, int yPelsPerMeter);
    static GridView Grid(BMP& image) { return GridView{image.Pixels.data(), image.Width, image.Height}; }
    static void CopyResolution(const BMP& from, BMP& to) {
        to.XPelsPerMeter = from.XPelsPerMeter;
        to.YPelsPerMeter = from.YPelsPerMeter;
    }
};

// Channel masks of a 16-bit file, already cut to 16 bits, with the right shift that brings each to 5 bits.
struct Masks16 {
    std::uint32_t red = 0x7C00, green = 0x03E0, blue = 0x001F;
    int redShift = 10, greenShift = 5, blueShift = 0;
    void ComputeShifts();
};

// Nearest colour-table entry by squared RGB distance, lowest index on a tie: the same answer as a linear
// scan of the table, found through per-cell candidate lists built on first use. Table at most 256 entries.
class ClosestColorFinder {
  public:
    explicit ClosestColorFinder(const std::vector<RGBApixel>& table);

    std::uint8_t Find(RGBApixel c) {
        const std::uint32_t key = Key(c.Red, c.Green, c.Blue);
        if (key != lastKey_) {
            lastKey_ = key;
            lastIndex_ = Search(c.Red, c.Green, c.Blue);
        }
        return lastIndex_;
    }

  private:
    static std::uint32_t Key(int red, int green, int blue) {
        return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
               static_cast<std::uint32_t>(blue);
    }

    static constexpr int kCellBits = 4;  // 16 levels per channel in a cell
    static constexpr int kCellsPerAxis = 256 >> kCellBits;

    struct Entry {
        std::int32_t red, green, blue, index;
    };
    struct CellSpan {
        std::int32_t begin = -1;
        std::int32_t count = 0;
    };

    std::uint8_t Search(int red, int green, int blue);
    void BuildCell(int cell);

    std::vector<Entry> table_;
    // The table's own colours as sorted keys, each with the lowest index that holds it: an image read from an
    // indexed file has only such colours, and an exact match needs no cell.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> exact_;
    std::vector<CellSpan> cells_;
    // Candidates of every built cell, each cell's run sorted by its smallest possible distance.
    std::vector<Entry> candidates_;
    std::vector<std::int32_t> lowerBounds_;
    std::uint32_t lastKey_ = 0xFFFFFFFF;
    std::uint8_t lastIndex_ = 0;
};

// Block row codecs. A block is `rows` consecutive file rows, `stride` bytes apart in the buffer. Files store
// rows bottom-up, so buffer row r is image row bottomRow - r; every row of the block must lie in the grid.
// Indexed depths need a table of 2^depth entries (decoding) or a finder (encoding).
void DecodeRows(int depth,
                const std::uint8_t* src,
                std::size_t stride,
                int rows,
                GridView grid,
                int bottomRow,
                const RGBApixel* table,
                const Masks16& masks);
// Encoders write only the row's data bytes, never its padding.
void EncodeRows(int depth,
                std::uint8_t* dst,
                std::size_t stride,
                int rows,
                ConstGridView grid,
                int bottomRow,
                ClosestColorFinder* finder);

}  // namespace bmp_internal
