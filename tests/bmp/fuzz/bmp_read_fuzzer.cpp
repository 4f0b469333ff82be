// Fuzz target for the BMP reader. Any byte string is written to a file and read; whatever reads must also
// write and read back at the same size and depth. libFuzzer drives it (bmp_read_fuzzer), and the same entry
// point runs over folders of files as a plain program (bmp_read_replay, see replay_main.cpp).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bmp/bmp.h"

namespace {

std::string ScratchPath(const char* role) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    return folder + "/quorvel-bmp-fuzz-" + std::to_string(getpid()) + "-" + role + ".bmp";
}

// Writing back is slow for the largest images the reader accepts; the reading is what is fuzzed.
constexpr std::int64_t kRoundTripPixels = std::int64_t{1} << 20;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "bmp fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = ScratchPath("in");
    static const std::string output = ScratchPath("out");

    std::FILE* fp = std::fopen(input.c_str(), "wb");
    if (fp == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);

    BMP image;
    const bool read = image.ReadFromFile(input.c_str());
    const std::int64_t pixels = std::int64_t{image.TellWidth()} * image.TellHeight();
    Check(image.TellWidth() >= 1 && image.TellHeight() >= 1 && pixels <= BMP::MaxPixels, "image size out of bounds");
    // Clamped reads at the corners and beyond must stay inside the grid.
    image.GetPixel(-1, -1);
    image.GetPixel(image.TellWidth(), image.TellHeight());

    if (read && pixels <= kRoundTripPixels) {
        Check(image.WriteToFile(output.c_str()), "could not write back what was read");
        BMP back;
        Check(back.ReadFromFile(output.c_str()), "could not read back what was written");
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
    return 0;
}
