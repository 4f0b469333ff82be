// Image utilities: rescaling, pixel copies, grey colour tables, header inspection, integer helpers.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bmp/bmp.h"
#include "bmp/bmp_internal.h"

using bmp_internal::Error;
using bmp_internal::ParseFileHeader;
using bmp_internal::ParseInfoHeader;
using bmp_internal::TruncateToInt;

namespace {

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForInspection(const char* name) {
    FilePtr file(name ? std::fopen(name, "rb") : nullptr);
    if (!file) {
        Error({"Cannot initialize from file " + std::string(name ? name : "") + ".",
               "File cannot be opened or does not exist."});
    }
    return file;
}

// One interpolated channel value, truncated toward zero and kept to 8 bits.
std::uint8_t Channel(double value) {
    return static_cast<std::uint8_t>(TruncateToInt(value));
}

// A new size for Rescale, at least 1, from a value computed in double precision.
int NewExtent(double value) {
    const double whole = std::floor(value);
    return whole < 1.0 ? 1 : TruncateToInt(whole);
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

namespace {

struct Extent {
    int width = 1;
    int height = 1;
};

// The size Rescale gives a width x height image in mode P (percent), W (new width), H (new height) or
// F (the longer side); each side keeps the image's proportions and is at least 1.
Extent RescaledExtent(char upperMode, int width, int height, int NewDimension) {
    const auto byWidth = [&] {
        const double r = NewDimension / static_cast<double>(width);
        return Extent{NewExtent(NewDimension), NewExtent(height * r)};
    };
    const auto byHeight = [&] {
        const double r = NewDimension / static_cast<double>(height);
        const int newHeight = NewExtent(NewDimension);
        return Extent{NewExtent(width * r), newHeight};
    };
    switch (upperMode) {
        case 'P':
            return {NewExtent(static_cast<double>(std::int64_t{width} * NewDimension) / 100.0),
                    NewExtent(static_cast<double>(std::int64_t{height} * NewDimension) / 100.0)};
        case 'W':
            return byWidth();
        case 'H':
            return byHeight();
        default:
            return width > height ? byWidth() : byHeight();
    }
}

// Fills every pixel of `target` (already newWidth x newHeight) by bilinear interpolation of `source`;
// the last column and row blend along their edge only, and the corner copies the source's corner.
void ResampleBilinear(BMP& source, BMP& target) {
    const int W = source.TellWidth();
    const int H = source.TellHeight();
    const int newWidth = target.TellWidth();
    const int newHeight = target.TellHeight();
    const auto blend = [](RGBApixel& out, double wa, const RGBApixel& a, double wb, const RGBApixel& b) {
        out.Red = Channel(wa * a.Red + wb * b.Red);
        out.Green = Channel(wa * a.Green + wb * b.Green);
        out.Blue = Channel(wa * a.Blue + wb * b.Blue);
    };
    for (int j = 0; j < newHeight - 1; ++j) {
        const double ty = static_cast<double>(j) * (H - 1) / (newHeight - 1);
        const int J = static_cast<int>(std::floor(ty));
        const double fy = ty - J;
        for (int i = 0; i < newWidth - 1; ++i) {
            const double tx = static_cast<double>(i) * (W - 1) / (newWidth - 1);
            const int I = static_cast<int>(std::floor(tx));
            const double fx = tx - I;
            const double a = fx * fy;
            const double b = fx - a;
            const double c = ((1.0 - fx) - fy) + a;
            const double d = fy - a;
            const RGBApixel p00 = source(I, J);
            const RGBApixel p10 = source(I + 1, J);
            const RGBApixel p01 = source(I, J + 1);
            const RGBApixel p11 = source(I + 1, J + 1);
            RGBApixel& out = target(i, j);
            out.Red = Channel(c * p00.Red + b * p10.Red + d * p01.Red + a * p11.Red);
            out.Green = Channel(c * p00.Green + b * p10.Green + d * p01.Green + a * p11.Green);
            out.Blue = Channel(c * p00.Blue + b * p10.Blue + d * p01.Blue + a * p11.Blue);
        }
        blend(target(newWidth - 1, j), 1.0 - fy, source(W - 1, J), fy, source(W - 1, J + 1));
    }
    for (int i = 0; i < newWidth - 1; ++i) {
        const double tx = static_cast<double>(i) * (W - 1) / (newWidth - 1);
        const int I = static_cast<int>(std::floor(tx));
        const double fx = tx - I;
        blend(target(i, newHeight - 1), 1.0 - fx, source(I, H - 1), fx, source(I + 1, H - 1));
    }
    target(newWidth - 1, newHeight - 1) = source(W - 1, H - 1);
}

}  // namespace

bool Rescale(BMP& InputImage, char mode, int NewDimension) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
    if (upper != 'P' && upper != 'W' && upper != 'H' && upper != 'F') {
        bmp_internal::RawDiagnostic(std::string("BMP Error: Unknown rescale mode ") + mode + " requested\n");
        return false;
    }
    BMP source(InputImage);
    const int W = source.TellWidth();
    const int H = source.TellHeight();
    if (W != InputImage.TellWidth() || H != InputImage.TellHeight()) {
        return false;  // no memory for the source copy; the copy has said so
    }
    const Extent size = RescaledExtent(upper, W, H, NewDimension);
    // A size the image cannot take (beyond the pixel limit, or no memory) leaves it as it was.
    if (!InputImage.SetSize(size.width, size.height)) {
        return false;
    }
    InputImage.SetBitDepth(24);
    ResampleBilinear(source, InputImage);
    return true;
}

void PixelToPixelCopy(const BMP& From, int FromX, int FromY, BMP& To, int ToX, int ToY) {
    const RGBApixel pixel = From.GetPixel(FromX, FromY);
    To(ToX, ToY) = pixel;
}

void PixelToPixelCopyTransparent(const BMP& From,
                                 int FromX,
                                 int FromY,
                                 BMP& To,
                                 int ToX,
                                 int ToY,
                                 const RGBApixel& Transparent) {
    const RGBApixel pixel = From.GetPixel(FromX, FromY);
    if (pixel.Red == Transparent.Red && pixel.Green == Transparent.Green && pixel.Blue == Transparent.Blue) {
        return;
    }
    To(ToX, ToY) = pixel;
}

namespace {

// Clips the source rectangle to both images and calls copy(fromX, fromY, toX, toY) for each of its pixels.
template <typename CopyPixel>
void ForEachRangedPixel(const BMP& From,
                        int FromL,
                        int FromR,
                        int FromB,
                        int FromT,
                        const BMP& To,
                        int ToX,
                        int ToY,
                        CopyPixel copy) {
    if (FromB < FromT) {
        std::swap(FromB, FromT);
    }
    std::int64_t left = FromL, right = FromR, top = FromT, bottom = FromB;
    right = std::min<std::int64_t>(right, From.TellWidth() - 1);
    left = std::max<std::int64_t>(left, 0);
    bottom = std::min<std::int64_t>(bottom, From.TellHeight() - 1);
    top = std::max<std::int64_t>(top, 0);
    if (right - left + ToX >= To.TellWidth()) {
        right = left + To.TellWidth() - ToX - 1;
    }
    if (bottom - top + ToY >= To.TellHeight()) {
        bottom = top + To.TellHeight() - ToY - 1;
    }
    for (std::int64_t j = top; j <= bottom; ++j) {
        for (std::int64_t i = left; i <= right; ++i) {
            copy(static_cast<int>(i), static_cast<int>(j), static_cast<int>(ToX + i - left),
                 static_cast<int>(ToY + j - top));
        }
    }
}

}  // namespace

void RangedPixelToPixelCopy(const BMP& From, int FromL, int FromR, int FromB, int FromT, BMP& To, int ToX, int ToY) {
    ForEachRangedPixel(From, FromL, FromR, FromB, FromT, To, ToX, ToY,
                       [&](int fx, int fy, int tx, int ty) { PixelToPixelCopy(From, fx, fy, To, tx, ty); });
}

void RangedPixelToPixelCopyTransparent(const BMP& From,
                                       int FromL,
                                       int FromR,
                                       int FromB,
                                       int FromT,
                                       BMP& To,
                                       int ToX,
                                       int ToY,
                                       const RGBApixel& Transparent) {
    ForEachRangedPixel(From, FromL, FromR, FromB, FromT, To, ToX, ToY, [&](int fx, int fy, int tx, int ty) {
        PixelToPixelCopyTransparent(From, fx, fy, To, tx, ty, Transparent);
    });
}

bool CreateGrayscaleColorTable(BMP& InputImage) {
    const int depth = InputImage.TellBitDepth();
    if (depth != 1 && depth != 4 && depth != 8) {
        bmp_internal::WarnNoColorTableAtDepth();
        return false;
    }
    const int count = InputImage.TellNumberOfColors();
    const int step = depth == 1 ? 255 : 255 / (count - 1);
    for (int n = 0; n < count; ++n) {
        const auto grey = static_cast<std::uint8_t>(n * step);
        InputImage.SetColor(n, RGBApixel{grey, grey, grey, 0});
    }
    return true;
}

BMFH GetBMFH(const char* szFileNameIn) {
    const FilePtr file = OpenForInspection(szFileNameIn);
    if (!file) {
        BMFH none;
        none.bfType = 0;
        return none;
    }
    std::uint8_t bytes[14];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    return ParseFileHeader(bytes, got);
}

BMIH GetBMIH(const char* szFileNameIn) {
    const FilePtr file = OpenForInspection(szFileNameIn);
    if (!file) {
        return BMIH{};
    }
    std::uint8_t bytes[54];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    return ParseInfoHeader(bytes + 14, got > 14 ? got - 14 : 0);
}

int GetBitmapColorDepth(const char* szFileNameIn) {
    return GetBMIH(szFileNameIn).biBitCount;
}

void DisplayBitmapInfo(const char* szFileNameIn) {
    if (!OpenForInspection(szFileNameIn)) {
        return;
    }
    const BMFH fh = GetBMFH(szFileNameIn);
    const BMIH ih = GetBMIH(szFileNameIn);
    const auto line = [](const char* field, std::uint32_t value) {
        return std::string(field) + ": " + std::to_string(value) + "\n";
    };
    const auto u = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
    std::string text = "File information for file " + std::string(szFileNameIn) + ":\n\nBITMAPFILEHEADER:\n";
    text += line("bfType", fh.bfType) + line("bfSize", fh.bfSize) + line("bfReserved1", fh.bfReserved1) +
            line("bfReserved2", fh.bfReserved2) + line("bfOffBits", fh.bfOffBits);
    text += "\nBITMAPINFOHEADER:\n";
    text += line("biSize", ih.biSize) + line("biWidth", u(ih.biWidth)) + line("biHeight", u(ih.biHeight)) +
            line("biPlanes", ih.biPlanes) + line("biBitCount", ih.biBitCount) +
            line("biCompression", ih.biCompression) + line("biSizeImage", ih.biSizeImage) +
            line("biXPelsPerMeter", u(ih.biXPelsPerMeter)) + line("biYPelsPerMeter", u(ih.biYPelsPerMeter)) +
            line("biClrUsed", ih.biClrUsed) + line("biClrImportant", ih.biClrImportant);
    text += "\n";
    Print(text);
    std::fflush(stdout);
}

namespace {

std::string SignedLine(const char* field, std::int64_t value) {
    return std::string(field) + ": " + std::to_string(value) + "\n";
}

// A 32-bit field as a signed 32-bit number.
std::int32_t AsSigned(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

}  // namespace

void BMFH::display() const {
    Print(SignedLine("bfType", bfType) + SignedLine("bfSize", AsSigned(bfSize)) +
          SignedLine("bfReserved1", bfReserved1) + SignedLine("bfReserved2", bfReserved2) +
          SignedLine("bfOffBits", AsSigned(bfOffBits)) + "\n");
    std::fflush(stdout);
}

void BMIH::display() const {
    Print(SignedLine("biSize", AsSigned(biSize)) + SignedLine("biWidth", biWidth) + SignedLine("biHeight", biHeight) +
          SignedLine("biPlanes", biPlanes) + SignedLine("biBitCount", biBitCount) +
          SignedLine("biCompression", AsSigned(biCompression)) + SignedLine("biSizeImage", AsSigned(biSizeImage)) +
          SignedLine("biXPelsPerMeter", biXPelsPerMeter) + SignedLine("biYPelsPerMeter", biYPelsPerMeter) +
          SignedLine("biClrUsed", AsSigned(biClrUsed)) + SignedLine("biClrImportant", AsSigned(biClrImportant)) + "\n");
    std::fflush(stdout);
}

int IntPow(int base, int exponent) {
    // Square and multiply in unsigned arithmetic: the same 32-bit result as repeated multiplication.
    std::uint32_t result = 1;
    std::uint32_t factor = static_cast<std::uint32_t>(base);
    for (unsigned e = exponent > 0 ? static_cast<unsigned>(exponent) : 0u; e != 0; e >>= 1) {
        if (e & 1u) {
            result *= factor;
        }
        factor *= factor;
    }
    return static_cast<int>(result);
}

int IntSquare(int number) {
    const std::uint32_t n = static_cast<std::uint32_t>(number);
    return static_cast<int>(n * n);
}
