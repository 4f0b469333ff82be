// A few rows of a BMP file, and a file's picture passed on to another file.
#include "bmp/bmp_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bmp/bmp_internal.h"

using bmp_internal::Error;

namespace {

constexpr std::size_t kHeaderBytes = 54;
constexpr std::size_t kReadAlignment = 4096;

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
    // Headers and rows are each taken in one read: buffering them would only copy them once more
    // (and some C libraries then read a large block in buffer-sized pieces).
    std::setvbuf(fp, nullptr, _IONBF, 0);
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

// The rows a band is read through: a buffer kept between reads of up to a few frames' size, since
// fresh memory of that size costs the system a page fault per page. One buffer is kept for the whole
// process (a second reader at the same moment takes fresh memory), and it is never destroyed: a
// thread_local one would be destroyed after the runtime freed its storage at the thread's end
// (MinGW's emulated TLS), and a static one could be destroyed at exit under a reader still running.
struct ScratchRows {
    explicit ScratchRows(std::size_t size) {
        {
            std::lock_guard lock(KeptMutex());
            bytes.swap(Kept());
        }
        bytes.resize(size);
    }
    ~ScratchRows() {
        if (bytes.capacity() > kKeptBytes)
            return;
        std::lock_guard lock(KeptMutex());
        if (Kept().capacity() < bytes.capacity())
            Kept().swap(bytes);
    }
    ScratchRows(const ScratchRows&) = delete;
    ScratchRows& operator=(const ScratchRows&) = delete;

    static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;
    static std::vector<std::uint8_t>& Kept() {
        static auto* kept = new std::vector<std::uint8_t>;
        return *kept;
    }
    static std::mutex& KeptMutex() {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    std::vector<std::uint8_t> bytes;
};

// The whole read's words for a file that ends inside its pixel rows.
void ReportShortData() {
    Error({"Could not read proper amount of data."});
}

void ReportNoMemory(const char* FileName) {
    Error({"Not enough memory to read " + std::string(FileName ? FileName : "") + "."});
}

// Decodes `count` file rows, bottom row first, into the whole of `image` (count rows high).
void DecodePlainRows(int depth, const std::uint8_t* rows, std::size_t rowBytes, int count, BMP& image) {
    bmp_internal::DecodeRows(depth, rows, rowBytes, count, bmp_internal::GridAccess::Grid(image), count - 1, nullptr,
                             bmp_internal::Masks16{});
}

bool ReadRows(const char* FileName, int top, int bottom, BMP& band, int& firstRow) {
    FilePtr file(FileName ? std::fopen(FileName, "rb") : nullptr);
    PlainFile plain;
    if (file && ReadPlainHeaders(file.get(), plain)) {
        const int first = std::clamp(top, 0, plain.height - 1);
        const int last = std::max(first, std::clamp(bottom, 0, plain.height - 1));
        const std::size_t rowBytes = plain.rowBytes;
        // The rows are whole only if the file holds all of them, those not read included.
        const std::int64_t wanted =
            static_cast<std::int64_t>(kHeaderBytes + rowBytes * static_cast<std::size_t>(plain.height));
        const int count = last - first + 1;
        // Files store the bottom row first: picture row `last` comes first. The read starts at a
        // block boundary of the file, a little before the rows: some systems copy a large read from
        // an odd offset several times slower.
        const std::size_t at = kHeaderBytes + rowBytes * static_cast<std::size_t>(plain.height - 1 - last);
        const std::size_t lead = at % kReadAlignment;
        ScratchRows scratch(lead + rowBytes * static_cast<std::size_t>(count));
        std::vector<std::uint8_t>& bytes = scratch.bytes;
        const bool whole = std::fseek(file.get(), 0, SEEK_END) == 0 && std::ftell(file.get()) >= wanted &&
                           std::fseek(file.get(), static_cast<long>(at - lead), SEEK_SET) == 0 &&
                           std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
        if (!whole) {
            ReportShortData();
            band = BMP();
            return false;
        }
        if (!bmp_internal::GridAccess::Prepare(band, plain.width, count, plain.depth, plain.xPelsPerMeter,
                                               plain.yPelsPerMeter)) {
            ReportNoMemory(FileName);
            band = BMP();
            return false;
        }
        DecodePlainRows(plain.depth, bytes.data() + lead, rowBytes, count, band);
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
    bmp_internal::GridAccess::CopyResolution(whole, band);
    for (int i = 0; i < width; ++i) {
        for (int j = first; j <= last; ++j)
            band.SetPixel(i, j - first, whole.GetPixel(i, j));
    }
    firstRow = first;
    return true;
}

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

bool BMPFileCopy::ReadFromFile(const char* FileName) {
    try {
        return Read(FileName);
    } catch (...) {
        ReportNoMemory(FileName);
        plain_ = decoded_ = false;
        bytes_.clear();
        return false;
    }
}

bool BMPFileCopy::Read(const char* FileName) {
    decoded_ = false;
    plain_ = false;
    FilePtr file(FileName ? std::fopen(FileName, "rb") : nullptr);
    PlainFile plain;
    if (file && ReadPlainHeaders(file.get(), plain)) {
        // Headers and rows in one read from the start of the file (see ReadRows on odd offsets).
        const std::size_t pixelBytes = plain.rowBytes * static_cast<std::size_t>(plain.height);
        bytes_.resize(kHeaderBytes + pixelBytes);
        if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
            std::fread(bytes_.data(), 1, bytes_.size(), file.get()) < bytes_.size()) {
            ReportShortData();
            return false;
        }
        // Written back, the padding is zeros whatever the file held there, and the headers are the
        // writer's.
        const std::size_t dataBytes = static_cast<std::size_t>(plain.width) * static_cast<std::size_t>(plain.depth / 8);
        if (dataBytes < plain.rowBytes) {
            for (std::size_t at = kHeaderBytes; at < bytes_.size(); at += plain.rowBytes)
                std::memset(&bytes_[at + dataBytes], 0, plain.rowBytes - dataBytes);
        }
        bmp_internal::MakeHeaders(plain.width, plain.height, plain.depth, plain.xPelsPerMeter, plain.yPelsPerMeter, {},
                                  bytes_.data());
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
            std::uint8_t* row = &bytes_[kHeaderBytes + rowBytes_ * static_cast<std::size_t>(height_ - 1 - j)];
            std::memset(row + bytesPerPixel * static_cast<std::size_t>(left), 0,
                        bytesPerPixel * static_cast<std::size_t>(right - left + 1));
        }
    }
}

bool BMPFileCopy::WriteToFile(const char* FileName) const {
    if (!plain_)
        return image_.WriteToFile(FileName);
    return bmp_internal::WriteFileOver(FileName, [this](std::FILE* fp) {
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), fp) < bytes_.size()) {
            Error({"Could not write proper amount of data."});
            return false;
        }
        return true;
    });
}

const BMP& BMPFileCopy::Image() {
    if (!decoded_ && plain_ &&
        bmp_internal::GridAccess::Prepare(image_, width_, height_, depth_, xPelsPerMeter_, yPelsPerMeter_)) {
        DecodePlainRows(depth_, bytes_.data() + kHeaderBytes, rowBytes_, height_, image_);
        decoded_ = true;
    }
    return image_;
}

bool bmp_internal::GridAccess::Prepare(BMP& image,
                                       int width,
                                       int height,
                                       int depth,
                                       int xPelsPerMeter,
                                       int yPelsPerMeter) {
    if (image.ReplaceGrid(width, height, BMP::GridContent::Unspecified) != BMP::GridResult::Ok)
        return false;
    image.SetBitDepth(depth);
    image.XPelsPerMeter = xPelsPerMeter;
    image.YPelsPerMeter = yPelsPerMeter;
    return true;
}
