// A few rows of a BMP file, and a file's picture passed on to another file.
#include "bmp/bmp_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bmp/bmp_internal.h"

using bmp_internal::Error;

namespace {

constexpr std::size_t kHeaderBytes = 54;

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What the headers of a plain file say.
struct PlainFile {
    int width = 0;
    int height = 0;
    int depth = 0;
    int xPelsPerMeter = 0;
    int yPelsPerMeter = 0;
    std::size_t rowBytes = 0;
};

// True for a file whose headers the whole read takes without a word and whose pixel rows, true colour,
// begin right after them: the read then only copies each pixel's bytes, and a file of all its rows
// is read whole. Reads the headers from the start of `fp`; any other file is left to BMP.
bool ReadPlainHeaders(std::FILE* fp, PlainFile& plain) {
    std::uint8_t header[kHeaderBytes];
    if (std::fread(header, 1, kHeaderBytes, fp) < kHeaderBytes)
        return false;
    const BMFH bmfh = bmp_internal::ParseFileHeader(header, kHeaderBytes);
    const BMIH bmih = bmp_internal::ParseInfoHeader(header + 14, kHeaderBytes - 14);
    // An offset below the headers' end points nowhere else: the reader takes the rows from there too.
    if (bmfh.bfType != 0x4D42 || bmih.biCompression != 0 || (bmih.biBitCount != 24 && bmih.biBitCount != 32) ||
        bmih.biWidth <= 0 || bmih.biHeight <= 0 || bmfh.bfOffBits > kHeaderBytes ||
        std::int64_t{bmih.biWidth} * bmih.biHeight > BMP::MaxPixels) {
        return false;
    }
    plain.width = bmih.biWidth;
    plain.height = bmih.biHeight;
    plain.depth = bmih.biBitCount;
    plain.xPelsPerMeter = bmih.biXPelsPerMeter;
    plain.yPelsPerMeter = bmih.biYPelsPerMeter;
    plain.rowBytes = bmp_internal::PaddedRowBytes(plain.depth, plain.width);
    return true;
}

// The whole read's words for a file that ends inside its pixel rows.
void ReportShortData() {
    Error({"Could not read proper amount of data."});
}

void ReportNoMemory(const char* FileName) {
    Error({"Not enough memory to read " + std::string(FileName ? FileName : "") + "."});
}

void DecodeRow(BMP& image, int depth, const std::uint8_t* row, std::size_t rowBytes, int j) {
    if (depth == 24)
        image.Read24bitRow(row, static_cast<int>(rowBytes), j);
    else
        image.Read32bitRow(row, static_cast<int>(rowBytes), j);
}

bool ReadRows(const char* FileName, int top, int bottom, BMP& band, int& firstRow);

}  // namespace

bool ReadBMPRows(const char* FileName, int top, int bottom, BMP& band, int& firstRow) {
    try {
        return ReadRows(FileName, top, bottom, band, firstRow);
    } catch (...) {
        // Only storage can run out here.
        ReportNoMemory(FileName);
        band = BMP();
        return false;
    }
}

namespace {

bool ReadRows(const char* FileName, int top, int bottom, BMP& band, int& firstRow) {
    FilePtr file(FileName ? std::fopen(FileName, "rb") : nullptr);
    PlainFile plain;
    if (file && ReadPlainHeaders(file.get(), plain)) {
        const int first = std::clamp(top, 0, plain.height - 1);
        const int last = std::max(first, std::clamp(bottom, 0, plain.height - 1));
        const std::size_t rowBytes = plain.rowBytes;
        // The rows are whole only if the file holds all of them, those not read included.
        const std::int64_t wanted = static_cast<std::int64_t>(kHeaderBytes + rowBytes * static_cast<std::size_t>(plain.height));
        const std::size_t count = static_cast<std::size_t>(last - first + 1);
        std::vector<std::uint8_t> rows(rowBytes * count);
        // Files store the bottom row first: picture row `last` comes first.
        const long at = static_cast<long>(kHeaderBytes + rowBytes * static_cast<std::size_t>(plain.height - 1 - last));
        const bool whole = std::fseek(file.get(), 0, SEEK_END) == 0 && std::ftell(file.get()) >= wanted &&
                           std::fseek(file.get(), at, SEEK_SET) == 0 &&
                           std::fread(rows.data(), 1, rows.size(), file.get()) == rows.size();
        if (!whole) {
            ReportShortData();
            band = BMP();
            return false;
        }
        band.SetBitDepth(plain.depth);
        band.SetSize(plain.width, static_cast<int>(count));
        for (std::size_t r = 0; r < count; ++r)
            DecodeRow(band, plain.depth, rows.data() + (count - 1 - r) * rowBytes, rowBytes, static_cast<int>(r));
        firstRow = first;
        return true;
    }
    file.reset();
    BMP whole;
    if (!whole.ReadFromFile(FileName) || !BMPlastReadWasWhole()) {
        band = BMP();
        return false;
    }
    const int height = whole.TellHeight(), width = whole.TellWidth();
    const int first = std::clamp(top, 0, height - 1);
    const int last = std::max(first, std::clamp(bottom, 0, height - 1));
    band.SetBitDepth(whole.TellBitDepth());
    for (int n = 0; band.TellBitDepth() <= 8 && n < band.TellNumberOfColors(); ++n)
        band.SetColor(n, whole.GetColor(n));
    band.SetSize(width, last - first + 1);
    for (int i = 0; i < width; ++i) {
        for (int j = first; j <= last; ++j)
            band.SetPixel(i, j - first, whole.GetPixel(i, j));
    }
    firstRow = first;
    return true;
}

}  // namespace

bool BMPFileCopy::ReadFromFile(const char* FileName) {
    try {
        return Read(FileName);
    } catch (...) {
        ReportNoMemory(FileName);
        plain_ = decoded_ = false;
        rows_.clear();
        return false;
    }
}

bool BMPFileCopy::Read(const char* FileName) {
    decoded_ = false;
    plain_ = false;
    FilePtr file(FileName ? std::fopen(FileName, "rb") : nullptr);
    PlainFile plain;
    if (file && ReadPlainHeaders(file.get(), plain)) {
        rows_.resize(plain.rowBytes * static_cast<std::size_t>(plain.height));
        if (std::fread(rows_.data(), 1, rows_.size(), file.get()) < rows_.size()) {
            ReportShortData();
            return false;
        }
        // Written back, the padding is zeros whatever the file held there.
        const std::size_t dataBytes = static_cast<std::size_t>(plain.width) * static_cast<std::size_t>(plain.depth / 8);
        if (dataBytes < plain.rowBytes) {
            for (std::size_t at = 0; at < rows_.size(); at += plain.rowBytes)
                std::memset(&rows_[at + dataBytes], 0, plain.rowBytes - dataBytes);
        }
        plain_ = true;
        width_ = plain.width;
        height_ = plain.height;
        depth_ = plain.depth;
        xPelsPerMeter_ = plain.xPelsPerMeter;
        yPelsPerMeter_ = plain.yPelsPerMeter;
        rowBytes_ = plain.rowBytes;
        return true;
    }
    file.reset();
    if (!image_.ReadFromFile(FileName) || !BMPlastReadWasWhole())
        return false;
    decoded_ = true;
    width_ = image_.TellWidth();
    height_ = image_.TellHeight();
    return true;
}

void BMPFileCopy::Blacken(int left, int top, int right, int bottom) {
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, width_ - 1), bottom = std::min(bottom, height_ - 1);
    if (left > right || top > bottom)
        return;
    if (decoded_) {
        for (int i = left; i <= right; ++i) {
            for (int j = top; j <= bottom; ++j)
                image_.SetPixel(i, j, RGBApixel{0, 0, 0, 0});
        }
    }
    if (plain_) {
        const std::size_t bytesPerPixel = static_cast<std::size_t>(depth_ / 8);
        for (int j = top; j <= bottom; ++j) {
            std::uint8_t* row = &rows_[rowBytes_ * static_cast<std::size_t>(height_ - 1 - j)];
            std::memset(row + bytesPerPixel * static_cast<std::size_t>(left), 0,
                        bytesPerPixel * static_cast<std::size_t>(right - left + 1));
        }
    }
}

bool BMPFileCopy::WriteToFile(const char* FileName) const {
    if (!plain_)
        return image_.WriteToFile(FileName);
    return bmp_internal::WriteFileOver(FileName, [this](std::FILE* fp) {
        std::uint8_t head[kHeaderBytes];
        const std::size_t headBytes =
            bmp_internal::MakeHeaders(width_, height_, depth_, xPelsPerMeter_, yPelsPerMeter_, {}, head);
        if (std::fwrite(head, 1, headBytes, fp) < headBytes || std::fwrite(rows_.data(), 1, rows_.size(), fp) < rows_.size()) {
            Error({"Could not write proper amount of data."});
            return false;
        }
        return true;
    });
}

const BMP& BMPFileCopy::Image() {
    if (!decoded_ && plain_) {
        image_.SetBitDepth(depth_);
        image_.SetSize(width_, height_);
        for (int j = 0; j < height_; ++j)
            DecodeRow(image_, depth_, &rows_[rowBytes_ * static_cast<std::size_t>(height_ - 1 - j)], rowBytes_, j);
        decoded_ = true;
    }
    return image_;
}
