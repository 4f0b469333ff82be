// The image module: an in-memory raster image with the properties of a Windows BMP file
// (bit depth, colour table, resolution), reading and writing such files, and a few utilities.
//
// Problems are reported by bool results and by diagnostic lines on standard output, prefixed
// "BMP Warning: " or "BMP Error: ", switched by one process-wide flag (on at start). No exception
// leaves the module.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// One pixel or colour-table entry, in the byte order of a BMP file.
struct RGBApixel {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Alpha = 0;
};
static_assert(sizeof(RGBApixel) == 4, "RGBApixel must be exactly four bytes");

// The 14-byte file header.
struct BMFH {
    std::uint16_t bfType = 0x4D42;  // "BM"
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;

    // Writes the fields, one line each, in signed decimal, then an empty line (always, whatever the flag).
    void display() const;
    void SwitchEndianess();
};

// The 40-byte information header.
struct BMIH {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 3780;
    std::int32_t biYPelsPerMeter = 3780;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    void display() const;
    void SwitchEndianess();
};

namespace bmp_internal {
struct GridAccess;
}

class BMP {
  public:
    // A new image is 1 x 1 white at depth 24, without a colour table, resolution unset.
    BMP();
    // Deep copy. The resolution is rounded through whole dots per inch (3780 becomes 3779).
    BMP(const BMP& Input);
    // Same result as copy construction.
    BMP& operator=(const BMP& Input);
    ~BMP();

    int TellBitDepth() const;
    int TellWidth() const;
    int TellHeight() const;
    int TellNumberOfColors() const;
    // Both store 3780 first when the resolution is unset.
    int TellHorizontalDPI();
    int TellVerticalDPI();
    void SetDPI(int HorizontalDPI, int VerticalDPI);

    // Replaces the grid by a white one; refuses non-positive sizes and grids beyond MaxPixels.
    bool SetSize(int NewWidth, int NewHeight);
    // Sets the depth and rebuilds the colour table (the standard one for 1, 4 and 8, none otherwise).
    bool SetBitDepth(int NewDepth);

    // Clamped reads: a coordinate outside the image is moved to the nearest edge, with a warning.
    RGBApixel GetPixel(int i, int j) const;
    RGBApixel& operator()(int i, int j);
    // Stores a pixel; a coordinate outside the image is ignored (result false).
    bool SetPixel(int i, int j, RGBApixel NewPixel);

    bool SetColor(int ColorNumber, RGBApixel NewColor);
    RGBApixel GetColor(int ColorNumber) const;
    bool CreateStandardColorTable();
    // Index of the nearest colour-table entry (squared RGB distance, lowest index on a tie).
    std::uint8_t FindClosestColor(const RGBApixel& input) const;

    bool ReadFromFile(const char* FileName);
    bool WriteToFile(const char* FileName) const;

    // Row codecs: convert between one file row in Buffer and image row Row (0 is the top).
    // Each returns false, touching nothing, when BufferSize cannot hold the row, Row is outside the image, or
    // (depths 1, 4 and 8) the image has no colour table large enough for the indices.
    bool Read1bitRow(const std::uint8_t* Buffer, int BufferSize, int Row);
    bool Read4bitRow(const std::uint8_t* Buffer, int BufferSize, int Row);
    bool Read8bitRow(const std::uint8_t* Buffer, int BufferSize, int Row);
    bool Read24bitRow(const std::uint8_t* Buffer, int BufferSize, int Row);
    bool Read32bitRow(const std::uint8_t* Buffer, int BufferSize, int Row);
    bool Write1bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const;
    bool Write4bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const;
    bool Write8bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const;
    bool Write24bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const;
    bool Write32bitRow(std::uint8_t* Buffer, int BufferSize, int Row) const;

    // No image holds more pixels than this: a header may claim any size, and a screen never needs more.
    // The fuzz build sets a far smaller limit (QUORVEL_BMP_MAX_PIXELS): otherwise most of its inputs would
    // claim huge images and the fuzzer would spend its time allocating grids instead of exploring the reader.
#ifdef QUORVEL_BMP_MAX_PIXELS
    static constexpr std::int64_t MaxPixels = QUORVEL_BMP_MAX_PIXELS;
#else
    static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;
#endif

  private:
    // The module's readers of parts of files (bmp_rows.h) fill grids as ReadFromFile does.
    friend struct bmp_internal::GridAccess;

    enum class GridResult { Ok, TooLarge, NoMemory };
    enum class GridContent { White, Unspecified };
    // Makes a grid of the given (positive) size, white unless the caller is about to overwrite every pixel
    // and asks for Unspecified (then an existing grid of the same size is kept as it is). On failure the old
    // grid stays.
    GridResult ReplaceGrid(int NewWidth, int NewHeight, GridContent content = GridContent::White) noexcept;
    void ResetAfterFailedRead();
    bool ReadFromOpenFile(std::FILE* fp, const char* FileName);
    bool WriteToOpenFile(std::FILE* fp) const;
    bool DecodeRow(int depth, const std::uint8_t* Buffer, int BufferSize, int Row);
    bool EncodeRow(int depth, std::uint8_t* Buffer, int BufferSize, int Row) const;

    // Where pixel (i, j) lives, with i and j already inside the image.
    std::size_t Index(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(Height) + static_cast<std::size_t>(j);
    }
    bool Inside(int i, int j) const {
        return static_cast<unsigned>(i) < static_cast<unsigned>(Width) &&
               static_cast<unsigned>(j) < static_cast<unsigned>(Height);
    }
    // Clamps (i, j) into the image, with the warning when one was outside.
    std::size_t ClampedIndex(int i, int j) const;

    int BitDepth = 24;
    int Width = 1;
    int Height = 1;
    // Column-major: Width columns of Height pixels each, column i at [i * Height, (i + 1) * Height).
    std::vector<RGBApixel> Pixels;
    // The colour table: 2, 16 or 256 entries at depths 1, 4 and 8, empty at the other depths.
    std::vector<RGBApixel> Colors;
    int XPelsPerMeter = 0;  // 0 means unset and counts as 3780 (96 dots per inch)
    int YPelsPerMeter = 0;
    // Reserved slots for meta-data blocks; nothing fills them yet.
    std::vector<std::uint8_t> FirstMetaData;
    int FirstMetaDataSize = 0;
    std::vector<std::uint8_t> SecondMetaData;
    int SecondMetaDataSize = 0;
};

// Pixel access is defined here so that loops over every pixel of a frame stay cheap.
inline RGBApixel BMP::GetPixel(int i, int j) const {
    return Pixels[Inside(i, j) ? Index(i, j) : ClampedIndex(i, j)];
}

inline RGBApixel& BMP::operator()(int i, int j) {
    return Pixels[Inside(i, j) ? Index(i, j) : ClampedIndex(i, j)];
}

inline bool BMP::SetPixel(int i, int j, RGBApixel NewPixel) {
    if (!Inside(i, j)) {
        return false;
    }
    Pixels[Index(i, j)] = NewPixel;
    return true;
}

// Whether the last ReadFromFile on the calling thread gave the whole image: it returned true and
// the file held every row of pixel data. A file that ends early still reads (its missing rows
// white, with the short-data message); this tells such a read from a whole one.
bool BMPlastReadWasWhole();

// Diagnostics switch, process-wide, on at start.
void SetBMPwarningsOff();
void SetBMPwarningsOn();
bool GetBMPwarningState();

// Reads number items of size bytes; false without reading when fp already reached its end.
bool SafeFread(void* buffer, std::size_t size, std::size_t number, std::FILE* fp);
bool BMPcheckDataSize();
bool IsBigEndian();
std::uint16_t FlipWORD(std::uint16_t in);
std::uint32_t FlipDWORD(std::uint32_t in);

// Utilities.
bool Rescale(BMP& InputImage, char mode, int NewDimension);
// Pixel copies; the source is only read. Rows are counted from the top (FromT above FromB), both
// rectangle edges inclusive. Out-of-range coordinates are clamped to the nearest edge pixel.
void PixelToPixelCopy(const BMP& From, int FromX, int FromY, BMP& To, int ToX, int ToY);
void PixelToPixelCopyTransparent(const BMP& From,
                                 int FromX,
                                 int FromY,
                                 BMP& To,
                                 int ToX,
                                 int ToY,
                                 const RGBApixel& Transparent);
void RangedPixelToPixelCopy(const BMP& From, int FromL, int FromR, int FromB, int FromT, BMP& To, int ToX, int ToY);
void RangedPixelToPixelCopyTransparent(const BMP& From,
                                       int FromL,
                                       int FromR,
                                       int FromB,
                                       int FromT,
                                       BMP& To,
                                       int ToX,
                                       int ToY,
                                       const RGBApixel& Transparent);
bool CreateGrayscaleColorTable(BMP& InputImage);

BMFH GetBMFH(const char* szFileNameIn);
BMIH GetBMIH(const char* szFileNameIn);
int GetBitmapColorDepth(const char* szFileNameIn);
void DisplayBitmapInfo(const char* szFileNameIn);

int IntPow(int base, int exponent);
int IntSquare(int number);
