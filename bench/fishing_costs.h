// The cost of the fishing cycle's two repeated steps on whatever platform the program links: one
// pointer-on-bobber test (capture, frame file written, read back, one pixel compared) and one
// bite-watch pass (the test's work plus the masked frame written, read back and searched), each
// beside the raw cost of writing and reading the same number of bytes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bmp/bmp.h"
#include "bmp/bmp_rows.h"
#include "capture/game_frame.h"
#include "fishing/bite.h"
#include "fishing/search.h"

namespace fishing_bench {

inline long FileSize(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Wall times of `runs` calls, in milliseconds, sorted.
inline std::vector<double> TimesMs(int runs, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times;
}

// Median wall time of `runs` calls, in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& step) {
    const auto times = TimesMs(runs, step);
    return times[times.size() / 2];
}

// Median wall times of the steps, in milliseconds, measured side by side: each of `runs` rounds
// calls every step once, so that whatever else the machine does weighs on all of them alike.
inline std::vector<double> SideBySideMedianMs(int runs, const std::vector<std::function<void()>>& steps) {
    std::vector<std::vector<double>> times(steps.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const auto start = std::chrono::steady_clock::now();
            steps[k]();
            times[k].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// One pointer-on-bobber test, at a colour the frame does not show: the test runs in full.
inline void OneTest(platform::WindowHandle hwnd) {
    const fishing::BobberIndicator unseen{{1, 2, 3}, {512, 384}};
    (void)fishing::IsPointerOnBobber(hwnd, BMP(), unseen);
}

// One pass of the bite watch as the watch makes it, around window point (512, 384).
inline void OnePass(platform::WindowHandle hwnd, fishing::WatchedSquare& square) {
    if (fishing::LookAtSquare(hwnd, 512, 384, square))
        (void)fishing::HasSplashPixel(square, fishing::SplashMode::Bright);
}

// One line of a step table: median and 90th percentile of `runs` calls; returns the median.
inline double PrintStep(const char* name, int runs, const std::function<void()>& step) {
    const auto times = TimesMs(runs, step);
    const double median = times[times.size() / 2];
    std::printf("  %-34s median %7.2f ms   p90 %7.2f ms\n", name, median, times[times.size() * 9 / 10]);
    return median;
}

// Writes or reads `bytes` bytes through one file as plainly as the C library allows.
inline void RawWrite(const char* path, const std::vector<unsigned char>& bytes) {
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
inline void RawRead(const char* path, std::vector<unsigned char>& bytes) {
    if (std::FILE* f = std::fopen(path, "rb")) {
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        (void)got;
        std::fclose(f);
    }
}

// The image module's steps of a test and a watch pass, each beside the raw cost of the same bytes,
// on the frame file the last capture wrote; and the whole read and write of a frame for comparison.
inline void PrintImageSteps(int runs) {
    SetBMPwarningsOff();
    BMP whole;
    const double readWhole =
        PrintStep("read the frame file whole", runs, [&] { whole.ReadFromFile(capture::kFrameFile); });
    BMP row;
    int firstRow = 0;
    PrintStep("read one row of the frame file", runs,
              [&] { ReadBMPRows(capture::kFrameFile, 384, 384, row, firstRow); });
    BMPFileCopy frame;
    const double readFrame =
        PrintStep("read the frame file as stored", runs, [&] { frame.ReadFromFile(capture::kFrameFile); });
    PrintStep("mask outside the watched square", runs, [&] {
        for (const fishing::PixelRect& part :
             fishing::MaskedParts(frame.TellWidth(), frame.TellHeight(), 562, 462, 334, 434))
            frame.Blacken(part.left, part.top, part.right, part.bottom);
    });
    const double writeMasked =
        PrintStep("write the masked frame file", runs, [&] { frame.WriteToFile(fishing::kMaskedFrameFile); });
    PrintStep("write a whole frame from the grid", runs, [&] { whole.WriteToFile("wholeFrame.bmp"); });
    fishing::WatchedSquare square;
    const double readSquare =
        PrintStep("read the square of the masked file", runs, [&] { fishing::ReadWatchedSquare(462, 334, square); });
    PrintStep("scan the square for a splash pixel", runs,
              [&] { (void)fishing::HasSplashPixel(square, fishing::SplashMode::Dark); });
    std::vector<unsigned char> frameBytes(static_cast<size_t>(FileSize(capture::kFrameFile)), 0x5A);
    std::vector<unsigned char> maskedBytes(static_cast<size_t>(FileSize(fishing::kMaskedFrameFile)), 0x5A);
    const double rawWriteFrame =
        PrintStep("raw write, frame file's bytes", runs, [&] { RawWrite("rawCopy.bin", frameBytes); });
    const double rawReadFrame =
        PrintStep("raw read, frame file's bytes", runs, [&] { RawRead("rawCopy.bin", frameBytes); });
    const double rawWriteMasked =
        PrintStep("raw write, masked file's bytes", runs, [&] { RawWrite("rawCopy.bin", maskedBytes); });
    PrintStep("raw read, masked file's bytes", runs, [&] { RawRead("rawCopy.bin", maskedBytes); });
    std::printf(
        "  ratios to raw: read frame whole %.2fx, as stored %.2fx, write masked %.2fx (a raw write of the frame's"
        " bytes %.2fx), read the square %.2fx of a whole raw read\n",
        readWhole / rawReadFrame, readFrame / rawReadFrame, writeMasked / rawWriteMasked,
        rawWriteFrame / rawWriteMasked, readSquare / rawReadFrame);
    std::remove("rawCopy.bin");
    std::remove("wholeFrame.bmp");
}

// Writes and reads back `bytes` bytes through one file, as plainly as the C library allows. The
// buffer is kept between calls, as the program keeps its frame storage.
inline void RawWriteRead(long bytes, int times) {
    static std::vector<unsigned char> buffer;
    buffer.resize(static_cast<size_t>(bytes), 0x5A);
    for (int i = 0; i < times; ++i) {
        RawWrite("rawCopy.bin", buffer);
        RawRead("rawCopy.bin", buffer);
    }
}

struct CycleCosts {
    double test = 0;  // one pointer-on-bobber test, median ms
    double pass = 0;  // one bite-watch pass, median ms
};

inline CycleCosts PrintCosts(const char* home, platform::WindowHandle hwnd, int runs) {
    SetBMPwarningsOff();
    const double test = MedianMs(runs, [&] { OneTest(hwnd); });
    const long frameBytes = FileSize(capture::kFrameFile);
    const double rawTest = MedianMs(runs, [&] { RawWriteRead(frameBytes, 1); });
    fishing::WatchedSquare square;
    const double pass = MedianMs(runs, [&] { OnePass(hwnd, square); });
    const long maskedBytes = FileSize(fishing::kMaskedFrameFile);
    const double rawPass = MedianMs(runs, [&] {
        RawWriteRead(frameBytes, 1);
        RawWriteRead(maskedBytes, 1);
    });
    std::printf("%s: frame file %ld bytes, masked frame file %ld bytes (median of %d runs)\n", home, frameBytes,
                maskedBytes, runs);
    std::printf("  pointer-on-bobber test: %8.2f ms   raw write+read of the same bytes: %7.2f ms   ratio %5.1fx\n",
                test, rawTest, test / rawTest);
    std::printf("  bite-watch pass:        %8.2f ms   raw write+read of the same bytes: %7.2f ms   ratio %5.1fx\n",
                pass, rawPass, pass / rawPass);
    std::printf("  a splash is seen at most %.0f ms after it appears (two passes: it may show just after a capture)\n",
                2 * pass);
    std::remove("rawCopy.bin");
    return {test, pass};
}

}  // namespace fishing_bench
