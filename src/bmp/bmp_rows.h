// BMP files for work that needs less than the whole pixel grid: a few rows of a file, or a file's
// picture passed on to another file with parts of it blackened. Each answers exactly as a whole read
// with BMP::ReadFromFile (and BMP::WriteToFile of what it read) would, but decodes only what is
// looked at: the plain files that screen captures are (true colour, no colour table, nothing
// between the headers and the pixels) are worked on as the file stores them; any other file goes
// through a BMP.
#pragma once

#include <cstdint>
#include <vector>

#include "bmp/bmp.h"

// Reads picture rows top..bottom (0 is the top row; both moved into the picture, bottom at least
// top) of a BMP file into `band`: the picture's width, those rows (band row 0 is picture row
// `firstRow`), and the depth, colour table, resolution and pixels that a whole read gives there. True only when
// ReadFromFile would read the file whole (result true, every row's data in the file); otherwise
// `band` is as a new image. The same diagnostic lines as ReadFromFile.
bool ReadBMPRows(const char* FileName, int top, int bottom, BMP& band, int& firstRow);

// A BMP file's picture on its way to another file.
class BMPFileCopy {
  public:
    // True only when ReadFromFile would read the file whole; the same diagnostic lines.
    bool ReadFromFile(const char* FileName);
    int TellWidth() const { return width_; }
    int TellHeight() const { return height_; }
    // Sets every pixel of columns left..right and rows top..bottom (0 is the top row; the parts
    // inside the picture) to black with Alpha 0.
    void Blacken(int left, int top, int right, int bottom);
    // Writes what BMP::WriteToFile writes for the image the read gave, with the changes above.
    bool WriteToFile(const char* FileName) const;
    // The whole picture as the read gave it, with the changes above (decoded on the first call).
    const BMP& Image();

  private:
    bool Read(const char* FileName);

    // Plain files: the file as WriteToFile writes it, the writer's headers, then the rows as the file
    // stores them (bottom row first, padding zeroed).
    bool plain_ = false;
    int width_ = 0;
    int height_ = 0;
    int depth_ = 24;
    int xPelsPerMeter_ = 0;
    int yPelsPerMeter_ = 0;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> bytes_;
    // Other files, and plain ones once decoded.
    BMP image_;
    bool decoded_ = false;
};
