// Reading and writing Windows BMP files.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bmp/bmp.h"
#include "bmp/bmp_internal.h"

using bmp_internal::ClosestColorFinder;
using bmp_internal::ConstGridView;
using bmp_internal::DecodeRows;
using bmp_internal::EncodeRows;
using bmp_internal::Error;
using bmp_internal::GridView;
using bmp_internal::kWhite;
using bmp_internal::Masks16;
using bmp_internal::PaddedRowBytes;
using bmp_internal::ParseFileHeader;
using bmp_internal::ParseInfoHeader;
using bmp_internal::Warning;

namespace {

// Whether the last read on this thread gave the whole image (see BMPlastReadWasWhole).
thread_local bool t_lastReadWhole = false;

}  // namespace

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
// Pixel data moves through one buffer of whole rows of about this size. The fuzz build makes it small
// (QUORVEL_BMP_BLOCK_BYTES), so that the small images its pixel limit allows still span several blocks.
#ifdef QUORVEL_BMP_BLOCK_BYTES
constexpr std::size_t kBlockBytes = QUORVEL_BMP_BLOCK_BYTES;
#else
constexpr std::size_t kBlockBytes = 256 * 1024;
#endif

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        p[k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

// Reads and discards up to `count` bytes; stops early at the end of the file.
void SkipBytes(std::FILE* fp, std::int64_t count) {
    std::uint8_t scratch[4096];
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof scratch));
        if (std::fread(scratch, 1, chunk, fp) < chunk) {
            return;
        }
        count -= static_cast<std::int64_t>(chunk);
    }
}

int RowsPerBlock(std::size_t rowBytes, int height) {
    const std::size_t rows = std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(rowBytes, 1));
    return static_cast<int>(std::min<std::size_t>(rows, static_cast<std::size_t>(height)));
}

bool IsIndexedDepth(int depth) {
    return depth == 1 || depth == 4 || depth == 8;
}

}  // namespace

namespace bmp_internal {

// The file header's fields from the first `got` bytes of the file; fields the file is too short to hold keep
// the values of a new header.
BMFH ParseFileHeader(const std::uint8_t* bytes, std::size_t got) {
    BMFH h;
    if (got >= 2)
        h.bfType = Get16(bytes);
    if (got >= 6)
        h.bfSize = Get32(bytes + 2);
    if (got >= 8)
        h.bfReserved1 = Get16(bytes + 6);
    if (got >= 10)
        h.bfReserved2 = Get16(bytes + 8);
    if (got >= 14)
        h.bfOffBits = Get32(bytes + 10);
    return h;
}

// The information header's fields from `got` bytes that start at file offset 14.
BMIH ParseInfoHeader(const std::uint8_t* bytes, std::size_t got) {
    BMIH h;
    if (got >= 4)
        h.biSize = Get32(bytes);
    if (got >= 8)
        h.biWidth = static_cast<std::int32_t>(Get32(bytes + 4));
    if (got >= 12)
        h.biHeight = static_cast<std::int32_t>(Get32(bytes + 8));
    if (got >= 14)
        h.biPlanes = Get16(bytes + 12);
    if (got >= 16)
        h.biBitCount = Get16(bytes + 14);
    if (got >= 20)
        h.biCompression = Get32(bytes + 16);
    if (got >= 24)
        h.biSizeImage = Get32(bytes + 20);
    if (got >= 28)
        h.biXPelsPerMeter = static_cast<std::int32_t>(Get32(bytes + 24));
    if (got >= 32)
        h.biYPelsPerMeter = static_cast<std::int32_t>(Get32(bytes + 28));
    if (got >= 36)
        h.biClrUsed = Get32(bytes + 32);
    if (got >= 40)
        h.biClrImportant = Get32(bytes + 36);
    return h;
}

}  // namespace bmp_internal

bool SafeFread(void* buffer, std::size_t size, std::size_t number, std::FILE* fp) {
    if (fp == nullptr || std::feof(fp)) {
        return false;
    }
    return std::fread(buffer, size, number, fp) == number;
}

bool BMPcheckDataSize() {
    return sizeof(std::uint8_t) == 1 && sizeof(std::uint16_t) == 2 && sizeof(std::uint32_t) == 4;
}

bool IsBigEndian() {
    return false;
}

std::uint16_t FlipWORD(std::uint16_t in) {
    return static_cast<std::uint16_t>((in >> 8) | (in << 8));
}

std::uint32_t FlipDWORD(std::uint32_t in) {
    return (in >> 24) | ((in >> 8) & 0x0000FF00u) | ((in << 8) & 0x00FF0000u) | (in << 24);
}

void BMFH::SwitchEndianess() {
    bfType = FlipWORD(bfType);
    bfSize = FlipDWORD(bfSize);
    bfReserved1 = FlipWORD(bfReserved1);
    bfReserved2 = FlipWORD(bfReserved2);
    bfOffBits = FlipDWORD(bfOffBits);
}

void BMIH::SwitchEndianess() {
    biSize = FlipDWORD(biSize);
    biWidth = static_cast<std::int32_t>(FlipDWORD(static_cast<std::uint32_t>(biWidth)));
    biHeight = static_cast<std::int32_t>(FlipDWORD(static_cast<std::uint32_t>(biHeight)));
    biPlanes = FlipWORD(biPlanes);
    biBitCount = FlipWORD(biBitCount);
    biCompression = FlipDWORD(biCompression);
    biSizeImage = FlipDWORD(biSizeImage);
    biXPelsPerMeter = static_cast<std::int32_t>(FlipDWORD(static_cast<std::uint32_t>(biXPelsPerMeter)));
    biYPelsPerMeter = static_cast<std::int32_t>(FlipDWORD(static_cast<std::uint32_t>(biYPelsPerMeter)));
    biClrUsed = FlipDWORD(biClrUsed);
    biClrImportant = FlipDWORD(biClrImportant);
}

void BMP::ResetAfterFailedRead() {
    SetSize(1, 1);
    SetBitDepth(1);
}

bool BMPlastReadWasWhole() {
    return t_lastReadWhole;
}

bool BMP::ReadFromFile(const char* FileName) {
    t_lastReadWhole = false;
    const std::string name = FileName ? FileName : "";
    FilePtr file(FileName ? std::fopen(FileName, "rb") : nullptr);
    if (!file) {
        Error({"Cannot open file " + name + " for input."});
        SetBitDepth(1);
        SetSize(1, 1);
        return false;
    }
    try {
        return ReadFromOpenFile(file.get(), name.c_str());
    } catch (...) {
        // Only storage can run out here; the reader's refusals all return normally.
        Error({"Not enough memory to read " + name + "."});
        ResetAfterFailedRead();
        return false;
    }
}

namespace {

// True when this reader can decode the format; otherwise says why not and returns false.
bool ReportUnsupportedFormat(const std::string& name, const BMIH& bmih) {
    if (bmih.biCompression == 1 || bmih.biCompression == 2) {
        Error({name + " is (RLE) compressed.", "This reader does not support compression."});
        return false;
    }
    if (bmih.biCompression > 3) {
        Error({name + " is in an unsupported format.",
               "(bmih.biCompression = " + std::to_string(bmih.biCompression) + ")",
               "The file is probably an old OS2 bitmap or corrupted."});
        return false;
    }
    if (bmih.biCompression == 3 && bmih.biBitCount != 16) {
        Error({name + " uses bit fields and is not a", "16-bit file. This is not supported."});
        return false;
    }
    const int depth = bmih.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        Error({name + " has unrecognized bit depth."});
        return false;
    }
    return true;
}

// Reads the colour table of an indexed file (tableSize entries) into `colors`, padding a short table
// with white. Returns how many bytes before the pixel data lie beyond the table.
std::int64_t ReadColorTable(std::FILE* fp,
                            const std::string& name,
                            const BMFH& bmfh,
                            const BMIH& bmih,
                            int tableSize,
                            std::vector<RGBApixel>& colors) {
    // The table follows the information header, which may be longer than 40 bytes (V4, V5).
    const std::int64_t tableStart = bmih.biSize >= kInfoHeaderBytes
                                        ? static_cast<std::int64_t>(kFileHeaderBytes) + bmih.biSize
                                        : static_cast<std::int64_t>(kHeaderBytes);
    SkipBytes(fp, tableStart - static_cast<std::int64_t>(kHeaderBytes));
    const std::int64_t room = static_cast<std::int64_t>(bmfh.bfOffBits) - tableStart;
    const int entries = static_cast<int>(std::clamp<std::int64_t>(room / 4, 0, tableSize));
    if (entries < tableSize) {
        Warning({"file " + name + " has an underspecified", "color table. The table will be padded with extra",
                 "white (255,255,255,0) entries."});
    }
    std::uint8_t tableBytes[256 * 4];
    const std::size_t tableGot = std::fread(tableBytes, 1, 4 * static_cast<std::size_t>(entries), fp);
    for (std::size_t n = 0; n < tableGot / 4; ++n) {
        std::memcpy(&colors[n], tableBytes + 4 * n, 4);
    }
    std::fill(colors.begin() + entries, colors.end(), kWhite);
    return room - 4 * static_cast<std::int64_t>(tableSize);
}

// Reads the three channel masks of a 16-bit bit-field file; masks the file is too short to hold keep
// their defaults.
void ReadMasks16(std::FILE* fp, Masks16& masks) {
    std::uint8_t maskBytes[12];
    const std::size_t masksGot = std::fread(maskBytes, 1, sizeof maskBytes, fp);
    if (masksGot >= 4)
        masks.red = Get32(maskBytes) & 0xFFFF;
    if (masksGot >= 8)
        masks.green = Get32(maskBytes + 4) & 0xFFFF;
    if (masksGot >= 12)
        masks.blue = Get32(maskBytes + 8) & 0xFFFF;
}

// Reads what lies between the headers and the pixel data: a colour table, 16-bit masks, or nothing, and
// then skips the bytes nobody needs. Returns the masks a 16-bit file is decoded with.
Masks16 ReadUpToPixelData(std::FILE* fp,
                          const std::string& name,
                          const BMFH& bmfh,
                          const BMIH& bmih,
                          int tableSize,
                          std::vector<RGBApixel>& colors) {
    const int depth = bmih.biBitCount;
    std::int64_t extraBytes = 0;
    Masks16 masks;
    if (IsIndexedDepth(depth)) {
        extraBytes = ReadColorTable(fp, name, bmfh, bmih, tableSize, colors);
    } else {
        extraBytes = static_cast<std::int64_t>(bmfh.bfOffBits) - static_cast<std::int64_t>(kHeaderBytes);
        if (depth == 16 && bmih.biCompression == 3) {
            ReadMasks16(fp, masks);
            extraBytes -= 12;
        }
    }
    if (extraBytes > 0) {
        Warning({"Extra meta data detected in file " + name, "Data will be skipped."});
        SkipBytes(fp, extraBytes);
    }
    masks.ComputeShifts();
    return masks;
}

// Reads the pixel rows, bottom row first as files store them, a block of rows at a time. Rows the file
// does not hold (those nearest the top) are made white, and the read counts as not whole.
void ReadPixelRows(std::FILE* fp, int depth, GridView grid, const RGBApixel* table, const Masks16& masks) {
    const std::size_t rowBytes = PaddedRowBytes(depth, grid.width);
    const int blockRows = RowsPerBlock(rowBytes, grid.height);
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes * static_cast<std::size_t>(blockRows));
    int firstUnreadRow = -1;  // rows 0 to this one got no data
    for (int bottomRow = grid.height - 1; bottomRow >= 0;) {
        const int rows = std::min(blockRows, bottomRow + 1);
        const std::size_t wanted = rowBytes * static_cast<std::size_t>(rows);
        const std::size_t arrived = std::fread(buffer.get(), 1, wanted, fp);
        const int completeRows = static_cast<int>(arrived / rowBytes);
        DecodeRows(depth, buffer.get(), rowBytes, completeRows, grid, bottomRow, table, masks);
        if (arrived < wanted) {
            // A short 16-bit file goes unreported.
            if (depth != 16) {
                Error({"Could not read proper amount of data."});
            }
            firstUnreadRow = bottomRow - completeRows;
            t_lastReadWhole = false;
            break;
        }
        bottomRow -= rows;
    }
    if (firstUnreadRow >= 0) {
        for (int i = 0; i < grid.width; ++i) {
            RGBApixel* column = grid.pixels + static_cast<std::ptrdiff_t>(i) * grid.height;
            std::fill(column, column + firstUnreadRow + 1, kWhite);
        }
    }
}

}  // namespace

bool BMP::ReadFromOpenFile(std::FILE* fp, const char* FileName) {
    const std::string name = FileName;
    std::uint8_t header[kHeaderBytes];
    const std::size_t got = std::fread(header, 1, kHeaderBytes, fp);

    // A magic number the file is too short to hold counts as "BM"; the short header is reported next.
    const unsigned typeLow = got >= 1 ? header[0] : 0x42u;
    const unsigned typeHigh = got >= 2 ? header[1] : 0x4Du;
    if ((typeLow | (typeHigh << 8)) != 0x4D42u) {
        Error({name + " is not a Windows BMP file!"});
        return false;
    }
    if (got < kHeaderBytes) {
        Error({name + " is obviously corrupted."});
        ResetAfterFailedRead();
        return false;
    }
    const BMFH bmfh = ParseFileHeader(header, got);
    const BMIH bmih = ParseInfoHeader(header + kFileHeaderBytes, got - kFileHeaderBytes);

    XPelsPerMeter = bmih.biXPelsPerMeter;
    YPelsPerMeter = bmih.biYPelsPerMeter;

    const auto refuse = [this](std::initializer_list<std::string_view> lines) {
        Error(lines);
        ResetAfterFailedRead();
        return false;
    };
    if (!ReportUnsupportedFormat(name, bmih)) {
        ResetAfterFailedRead();
        return false;
    }
    const int depth = bmih.biBitCount;
    SetBitDepth(depth);
    if (bmih.biWidth <= 0 || bmih.biHeight <= 0) {
        return refuse({name + " has a non-positive width or height."});
    }
    // The rows are whitened by the reading only where the file holds no data for them.
    switch (ReplaceGrid(bmih.biWidth, bmih.biHeight, GridContent::Unspecified)) {
        case GridResult::Ok:
            break;
        case GridResult::TooLarge:
            return refuse({name + " claims " + std::to_string(bmih.biWidth) + " x " + std::to_string(bmih.biHeight) +
                               " pixels, more than the limit",
                           "of " + std::to_string(MaxPixels) + " pixels. It is not read."});
        case GridResult::NoMemory:
            return refuse({"Not enough memory to read " + name + "."});
    }

    const Masks16 masks = ReadUpToPixelData(fp, name, bmfh, bmih, TellNumberOfColors(), Colors);
    t_lastReadWhole = true;
    ReadPixelRows(fp, depth, GridView{Pixels.data(), Width, Height}, Colors.data(), masks);
    return true;
}

namespace bmp_internal {

bool WriteFileOver(const char* FileName, const std::function<bool(std::FILE*)>& write) {
    const std::string name = FileName ? FileName : "";
    // An existing file is written over in place and cut to length afterwards rather than emptied
    // first: its pages stay in the system's cache and need not be found and cleared anew (the
    // fishing cycle writes the same 3 MB file several times a second).
    std::FILE* fp = FileName ? std::fopen(FileName, "r+b") : nullptr;
    if (fp == nullptr && FileName)
        fp = std::fopen(FileName, "wb");
    if (fp == nullptr) {
        Error({"Cannot open file " + name + " for output."});
        return false;
    }
    // The writer hands stdio whole blocks; buffering them again would only copy them once more.
    std::setvbuf(fp, nullptr, _IONBF, 0);
    bool written = false;
    try {
        written = write(fp);
    } catch (...) {
        Error({"Not enough memory to write " + name + "."});
    }
    // Whatever was written, nothing of an older, longer file may stay behind it.
    const long length = std::ftell(fp);
    if (std::fclose(fp) != 0 && written) {
        Error({"Could not write proper amount of data."});
        written = false;
    }
    // Only a regular file has a length to cut: a device or a pipe that took every byte was written well.
    std::error_code cut;
    const bool regular = std::filesystem::is_regular_file(FileName, cut);
    if (regular && length >= 0)
        std::filesystem::resize_file(FileName, static_cast<std::uintmax_t>(length), cut);
    if (regular && (length < 0 || cut) && written) {
        Error({"Could not write proper amount of data."});
        written = false;
    }
    return written;
}

std::size_t MakeHeaders(int width,
                        int height,
                        int depth,
                        int xPelsPerMeter,
                        int yPelsPerMeter,
                        const std::vector<RGBApixel>& colors,
                        std::uint8_t* head) {
    const std::size_t rowBytes = PaddedRowBytes(depth, width);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height);
    const std::size_t tableBytes = IsIndexedDepth(depth) ? 4 * colors.size() : (depth == 16 ? 12 : 0);
    std::memset(head, 0, kHeaderBytes + tableBytes);
    std::uint8_t* p = head;
    Put16(p, 0x4D42);
    Put32(p + 2, static_cast<std::uint32_t>(kHeaderBytes + tableBytes + pixelBytes));
    Put16(p + 6, 0);
    Put16(p + 8, 0);
    Put32(p + 10, static_cast<std::uint32_t>(kHeaderBytes + tableBytes));
    p += kFileHeaderBytes;
    Put32(p, kInfoHeaderBytes);
    Put32(p + 4, static_cast<std::uint32_t>(width));
    Put32(p + 8, static_cast<std::uint32_t>(height));
    Put16(p + 12, 1);
    Put16(p + 14, static_cast<std::uint32_t>(depth));
    Put32(p + 16, depth == 16 ? 3 : 0);
    Put32(p + 20, static_cast<std::uint32_t>(pixelBytes));
    Put32(p + 24, static_cast<std::uint32_t>(xPelsPerMeter == 0 ? 3780 : xPelsPerMeter));
    Put32(p + 28, static_cast<std::uint32_t>(yPelsPerMeter == 0 ? 3780 : yPelsPerMeter));
    Put32(p + 32, 0);
    Put32(p + 36, 0);
    p += kInfoHeaderBytes;
    if (IsIndexedDepth(depth)) {
        std::memcpy(p, colors.data(), 4 * colors.size());
    } else if (depth == 16) {
        Put32(p, 0xF800);
        Put32(p + 4, 0x07E0);
        Put32(p + 8, 0x001F);
    }
    return kHeaderBytes + tableBytes;
}

}  // namespace bmp_internal

bool BMP::WriteToFile(const char* FileName) const {
    return bmp_internal::WriteFileOver(FileName, [this](std::FILE* fp) { return WriteToOpenFile(fp); });
}

bool BMP::WriteToOpenFile(std::FILE* fp) const {
    const std::size_t rowBytes = PaddedRowBytes(BitDepth, Width);
    std::uint8_t head[kHeaderBytes + 256 * 4];
    const std::size_t headBytes =
        bmp_internal::MakeHeaders(Width, Height, BitDepth, XPelsPerMeter, YPelsPerMeter, Colors, head);
    if (std::fwrite(head, 1, headBytes, fp) < headBytes) {
        Error({"Could not write proper amount of data."});
        return false;
    }

    std::unique_ptr<ClosestColorFinder> finder;
    if (IsIndexedDepth(BitDepth)) {
        finder = std::make_unique<ClosestColorFinder>(Colors);
    }
    const int blockRows = RowsPerBlock(rowBytes, Height);
    // Zeroed once: the encoders never touch the padding at the end of each row.
    std::vector<std::uint8_t> buffer(rowBytes * static_cast<std::size_t>(blockRows), 0);
    const ConstGridView grid{Pixels.data(), Width, Height};
    for (int bottomRow = Height - 1; bottomRow >= 0;) {
        const int rows = std::min(blockRows, bottomRow + 1);
        EncodeRows(BitDepth, buffer.data(), rowBytes, rows, grid, bottomRow, finder.get());
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
        if (std::fwrite(buffer.data(), 1, bytes, fp) < bytes) {
            Error({"Could not write proper amount of data."});
            return false;
        }
        bottomRow -= rows;
    }
    return true;
}

namespace {

// Bytes of image data in one row at the given depth: 4, 3, 2, 1, 1/2 or 1/8 byte per pixel, rounded up.
std::size_t RowDataBytes(int depth, int width) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(depth) * static_cast<std::uint64_t>(width) + 7) / 8);
}

}  // namespace

bool BMP::DecodeRow(int depth, const std::uint8_t* Buffer, int BufferSize, int Row) {
    if (Buffer == nullptr || BufferSize < 0 || static_cast<std::size_t>(BufferSize) < RowDataBytes(depth, Width) ||
        Row < 0 || Row >= Height) {
        return false;
    }
    if (IsIndexedDepth(depth) && Colors.size() < (std::size_t{1} << depth)) {
        return false;  // the indices would point past this image's colour table
    }
    DecodeRows(depth, Buffer, 0, 1, GridView{Pixels.data(), Width, Height}, Row, Colors.data(), Masks16{});
    return true;
}

bool BMP::EncodeRow(int depth, std::uint8_t* Buffer, int BufferSize, int Row) const {
    if (Buffer == nullptr || BufferSize < 0 || static_cast<std::size_t>(BufferSize) < RowDataBytes(depth, Width) ||
        Row < 0 || Row >= Height) {
        return false;
    }
    if (IsIndexedDepth(depth) && Colors.empty()) {
        return false;  // no colour table to choose indices from
    }
    ClosestColorFinder finder(Colors);
    EncodeRows(depth, Buffer, 0, 1, ConstGridView{Pixels.data(), Width, Height}, Row, &finder);
    return true;
}

bool BMP::Read1bitRow(const std::uint8_t* Buffer, int BufferSize, int Row) {
    return DecodeRow(1, Buffer, BufferSize, Row);
}
bool BMP::Read4bitRow(const std::uint8_t* Buffer, int BufferSize, int Row) {
    return DecodeRow(4, Buffer, BufferSize, Row);
}
bool BMP::Read8bitRow(const std::uint8_t* Buffer, int BufferSize, int Row) {
    return DecodeRow(8, Buffer, BufferSize, Row);
}
bool BMP::Read24bitRow(const std::uint8_t* Buffer, int BufferSize, int Row) {
    return DecodeRow(24, Buffer, BufferSize, Row);
}
bool BMP::Read32bitRow(const std::uint8_t* Buffer, int BufferSize, int Row) {
    return DecodeRow(32, Buffer, BufferSize, Row);
}
bool BMP::Write1bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const {
    return EncodeRow(1, Buffer, BufferSize, Row);
}
bool BMP::Write4bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const {
    return EncodeRow(4, Buffer, BufferSize, Row);
}
bool BMP::Write8bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const {
    return EncodeRow(8, Buffer, BufferSize, Row);
}
bool BMP::Write24bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const {
    return EncodeRow(24, Buffer, BufferSize, Row);
}
bool BMP::Write32bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const {
    return EncodeRow(32, Buffer, BufferSize, Row);
}
