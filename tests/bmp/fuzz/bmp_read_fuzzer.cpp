// Fuzz target for the BMP reader. Any byte string is read as a file; whatever reads must also write and read
// back at the same size and depth, and the readers of parts of files (bmp_rows.h) must answer as the whole
// read does: the same rows, and the same file written with the same pixels blackened. libFuzzer drives it (bmp_read_fuzzer), and the same entry point runs over
// folders of files as a plain program (bmp_read_replay, see replay_main.cpp).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "bmp/bmp_rows.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bmp fuzz: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what) {
    if (!condition) {
        Fail(what);
    }
}

// A file that lives in memory and is reused for every input. The reader only takes a file name, and making
// a fresh file in a file system for each input would cost more than most reads. Opened by name through
// /proc/self/fd, it behaves as an ordinary file to fopen, for reading and for writing alike.
class MemoryFile {
  public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, 0)) {
        if (fd_ < 0) {
            Fail("no in-memory file (memfd_create failed)");
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    void Fill(const std::uint8_t* data, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            Check(n > 0, "could not fill the in-memory file");
            done += static_cast<std::size_t>(n);
        }
        Check(ftruncate(fd_, static_cast<off_t>(size)) == 0, "could not cut the in-memory file to size");
    }

    const char* Path() const { return path_.c_str(); }

    std::vector<std::uint8_t> Contents() const {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
            Check(n >= 0, "could not read the in-memory file");
            if (n == 0)
                return bytes;
            bytes.insert(bytes.end(), chunk, chunk + n);
            at += n;
        }
    }

  private:
    int fd_;
    std::string path_;
};

}  // namespace

// Freed memory waits in AddressSanitizer's quarantine before it is used again. An input frees at most a few
// MiB, so 32 MiB still catches any use after free within it, and the default 256 MiB only made every input
// touch fresh pages (page faults took a fifth of the time).
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile input("bmp-fuzz-input");
    static MemoryFile output("bmp-fuzz-output");
    input.Fill(data, size);

    BMP image;
    const bool read = image.ReadFromFile(input.Path());
    const std::int64_t pixels = std::int64_t{image.TellWidth()} * image.TellHeight();
    Check(image.TellWidth() >= 1 && image.TellHeight() >= 1 && pixels <= BMP::MaxPixels, "image size out of bounds");
    // Clamped reads at the corners and beyond must stay inside the grid.
    image.GetPixel(-1, -1);
    image.GetPixel(image.TellWidth(), image.TellHeight());

    const bool whole = read && BMPlastReadWasWhole();
    const int width = image.TellWidth(), height = image.TellHeight();

    BMP band;
    int firstRow = -1;
    const int top = height / 3;
    Check(ReadBMPRows(input.Path(), top, top + 2, band, firstRow) == whole, "rows read unlike the whole read");
    if (whole) {
        Check(firstRow == top && band.TellWidth() == width && band.TellHeight() == std::min(3, height - top) &&
                  band.TellBitDepth() == image.TellBitDepth(),
              "rows of another place, size or depth");
        for (int j = 0; j < band.TellHeight(); ++j) {
            for (int i = 0; i < width; ++i) {
                const RGBApixel a = image.GetPixel(i, top + j);
                const RGBApixel b = band.GetPixel(i, j);
                Check(a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Alpha == b.Alpha,
                      "a row's pixel unlike the whole read's");
            }
        }
    }
    BMPFileCopy copy;
    Check(copy.ReadFromFile(input.Path()) == whole, "a copy read unlike the whole read");

    if (read) {
        Check(image.WriteToFile(output.Path()), "could not write back what was read");
        BMP back;
        Check(back.ReadFromFile(output.Path()), "could not read back what was written");
        Check(back.TellWidth() == image.TellWidth() && back.TellHeight() == image.TellHeight() &&
                  back.TellBitDepth() == image.TellBitDepth(),
              "read back at another size or depth");
        if (image.TellBitDepth() == 24 || image.TellBitDepth() == 32) {
            for (int j = 0; j < image.TellHeight(); ++j) {
                for (int i = 0; i < image.TellWidth(); ++i) {
                    const RGBApixel a = image.GetPixel(i, j);
                    const RGBApixel b = back.GetPixel(i, j);
                    Check(a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue, "pixel changed on a round trip");
                }
            }
        }
    }
    if (whole) {
        // The same file, written with the same part blackened.
        static MemoryFile copied("bmp-fuzz-copy");
        copy.Blacken(width / 4, height / 4, width / 2, height);
        for (int i = width / 4; i <= width / 2; ++i) {
            for (int j = height / 4; j < height; ++j)
                image.SetPixel(i, j, RGBApixel{0, 0, 0, 0});
        }
        Check(copy.WriteToFile(copied.Path()) && image.WriteToFile(output.Path()), "could not write a copy");
        Check(copied.Contents() == output.Contents(), "a copy's file unlike the whole image's");
    }
    return 0;
}
