// BMP writing and reading, ours beside stb_image(_write), OpenCV and the raw file I/O of the same number of
// bytes (the floor), for 1024 x 768 images at 24 and 32 bits; and depth-8 writing beside the plain
// nearest-colour search. Prints every median, our ratio to each peer, and the aim: every read and write at least
// 5 % faster than both OpenCV's and stb's. First checks that every file we write holds the plain writer's bytes.
#include <benchmark/benchmark.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>
#include <stb_image_write.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bmp/bmp.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

std::string Scratch(const std::string& name) {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / "quorvel-bmp-bench";
        std::filesystem::create_directories(path);
        return path;
    }();
    return (folder / name).string();
}

// Smooth shapes with fine noise: many distinct colours, like a game frame or a photo.
BMP PhotoLikeImage() {
    BMP image;
    image.SetSize(kWidth, kHeight);
    unsigned state = 12345;
    const auto noise = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % 25) - 12;
    };
    const auto clampByte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
    for (int j = 0; j < kHeight; ++j) {
        for (int i = 0; i < kWidth; ++i) {
            const double red =
                128 + 70 * std::sin(i * 0.011 + j * 0.006) + 40 * std::sin(i * 0.05) * std::cos(j * 0.03);
            const double green = 110 + 80 * std::cos(i * 0.007 - j * 0.013) + 30 * std::sin((i + j) * 0.021);
            const double blue = 100 + 90 * std::sin(j * 0.009) * std::cos(i * 0.004) + 20 * std::cos(i * 0.09);
            image.SetPixel(i, j,
                           RGBApixel{clampByte(blue + noise()), clampByte(green + noise()), clampByte(red + noise()),
                                     static_cast<std::uint8_t>((i + j) & 0xFF)});
        }
    }
    return image;
}

struct Fixture {
    BMP image[2];                              // depth 24 and 32
    std::vector<std::uint8_t> interleaved[2];  // RGB / RGBA rows from the top, for stb
    cv::Mat mat[2];                            // BGR / BGRA, for OpenCV
    std::vector<std::uint8_t> rawBytes[2];     // as many bytes as our file holds
    std::string ourFile[2];
    BMP indexed;  // the same picture at depth 8
};

Fixture& Data() {
    static Fixture f = [] {
        Fixture d;
        const BMP photo = PhotoLikeImage();
        const int depths[2] = {24, 32};
        for (int k = 0; k < 2; ++k) {
            const int channels = depths[k] / 8;
            d.image[k] = photo;
            d.image[k].SetBitDepth(depths[k]);
            d.image[k].SetDPI(96, 96);  // 3779 pixels per metre, which the plain writer writes too
            d.interleaved[k].resize(static_cast<std::size_t>(kWidth) * kHeight * channels);
            d.mat[k] = cv::Mat(kHeight, kWidth, channels == 3 ? CV_8UC3 : CV_8UC4);
            for (int j = 0; j < kHeight; ++j) {
                for (int i = 0; i < kWidth; ++i) {
                    const RGBApixel p = photo.GetPixel(i, j);
                    std::uint8_t* rgb = &d.interleaved[k][(static_cast<std::size_t>(j) * kWidth + i) * channels];
                    std::uint8_t* bgr = d.mat[k].ptr<std::uint8_t>(j) + static_cast<std::size_t>(i) * channels;
                    rgb[0] = p.Red, rgb[1] = p.Green, rgb[2] = p.Blue;
                    bgr[0] = p.Blue, bgr[1] = p.Green, bgr[2] = p.Red;
                    if (channels == 4) {
                        rgb[3] = bgr[3] = p.Alpha;
                    }
                }
            }
            d.ourFile[k] = Scratch("ours-" + std::to_string(depths[k]) + ".bmp");
            d.image[k].WriteToFile(d.ourFile[k].c_str());
            d.rawBytes[k].assign(std::filesystem::file_size(d.ourFile[k]), 0x5A);
        }
        d.indexed = photo;
        d.indexed.SetBitDepth(8);
        d.indexed.SetDPI(96, 96);
        return d;
    }();
    return f;
}

int DepthIndex(const benchmark::State& state) {
    return state.range(0) == 24 ? 0 : 1;
}

void Write_Ours(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    const std::string path = Scratch("write-ours.bmp");
    for (auto _ : state) {
        if (!d.image[k].WriteToFile(path.c_str()))
            state.SkipWithError("write failed");
    }
}

void Write_Stb(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    const std::string path = Scratch("write-stb.bmp");
    for (auto _ : state) {
        if (!stbi_write_bmp(path.c_str(), kWidth, kHeight, k == 0 ? 3 : 4, d.interleaved[k].data())) {
            state.SkipWithError("write failed");
        }
    }
}

void Write_OpenCV(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    const std::string path = Scratch("write-opencv.bmp");
    for (auto _ : state) {
        if (!cv::imwrite(path, d.mat[k]))
            state.SkipWithError("write failed");
    }
}

void Write_Raw(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    const std::string path = Scratch("write-raw.bin");
    for (auto _ : state) {
        std::FILE* fp = std::fopen(path.c_str(), "wb");
        const std::size_t n = std::fwrite(d.rawBytes[k].data(), 1, d.rawBytes[k].size(), fp);
        std::fclose(fp);
        if (n != d.rawBytes[k].size())
            state.SkipWithError("write failed");
    }
}

// The same bytes with one fwrite over the existing file, the way our writer writes: the file keeps its pages,
// so this is the floor for our writer, where Write_Raw (a new file each time) is the aim's measure.
void Write_RawInPlace(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    const std::string path = Scratch("write-raw-in-place.bin");
    for (auto _ : state) {
        std::FILE* fp = std::fopen(path.c_str(), "r+b");
        if (fp == nullptr)
            fp = std::fopen(path.c_str(), "wb");
        const std::size_t n = std::fwrite(d.rawBytes[k].data(), 1, d.rawBytes[k].size(), fp);
        std::fclose(fp);
        if (n != d.rawBytes[k].size())
            state.SkipWithError("write failed");
    }
}

void Read_Ours(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    BMP image;
    for (auto _ : state) {
        if (!image.ReadFromFile(d.ourFile[k].c_str()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image);
    }
}

void Read_Stb(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load(d.ourFile[k].c_str(), &w, &h, &n, 0);
        if (pixels == nullptr)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void Read_OpenCV(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    for (auto _ : state) {
        cv::Mat m = cv::imread(d.ourFile[k], cv::IMREAD_UNCHANGED);
        if (m.empty())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(m.data);
    }
}

void Read_Raw(benchmark::State& state) {
    Fixture& d = Data();
    const int k = DepthIndex(state);
    std::vector<std::uint8_t> buffer(d.rawBytes[k].size());
    for (auto _ : state) {
        std::FILE* fp = std::fopen(d.ourFile[k].c_str(), "rb");
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), fp);
        std::fclose(fp);
        if (n != buffer.size())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}

// Our files the plain way, as a check of the bytes: header, colour table at depth 8, then each row from the
// bottom, pixel by pixel through GetPixel, at depth 8 with the whole linear nearest-colour search per pixel.
// Depths 8, 24 and 32; the image's resolution must be 96 dpi (3779 pixels per metre).
bool WritePlainly(const BMP& image, const char* path) {
    const int width = image.TellWidth();
    const int height = image.TellHeight();
    const int depth = image.TellBitDepth();
    const std::size_t tableBytes = depth == 8 ? 1024 : 0;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * (depth / 8) + 3) / 4 * 4;
    std::vector<std::uint8_t> head(54 + tableBytes, 0);
    const auto put32 = [&head](std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            head[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
    };
    head[0] = 'B', head[1] = 'M';
    put32(2, static_cast<std::uint32_t>(54 + tableBytes + rowBytes * height));
    put32(10, static_cast<std::uint32_t>(54 + tableBytes));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    head[26] = 1, head[28] = static_cast<std::uint8_t>(depth);
    put32(34, static_cast<std::uint32_t>(rowBytes * height));
    put32(38, 3779);  // 96 dpi, as set on the image
    put32(42, 3779);
    for (std::size_t n = 0; n < tableBytes / 4; ++n) {
        const RGBApixel c = image.GetColor(static_cast<int>(n));
        std::memcpy(&head[54 + 4 * n], &c, 4);
    }
    std::FILE* fp = std::fopen(path, "wb");
    if (fp == nullptr)
        return false;
    std::fwrite(head.data(), 1, head.size(), fp);
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int j = height - 1; j >= 0; --j) {
        for (int i = 0; i < width; ++i) {
            const RGBApixel p = image.GetPixel(i, j);
            if (depth == 8) {
                row[i] = image.FindClosestColor(p);
            } else {
                std::uint8_t* out = &row[static_cast<std::size_t>(i) * (depth / 8)];
                out[0] = p.Blue, out[1] = p.Green, out[2] = p.Red;
                if (depth == 32)
                    out[3] = p.Alpha;
            }
        }
        std::fwrite(row.data(), 1, row.size(), fp);
    }
    return std::fclose(fp) == 0;
}

void Write8_Ours(benchmark::State& state) {
    const std::string path = Scratch("write8-ours.bmp");
    for (auto _ : state) {
        if (!Data().indexed.WriteToFile(path.c_str()))
            state.SkipWithError("write failed");
    }
}

void Write8_Plain(benchmark::State& state) {
    const std::string path = Scratch("write8-plain.bmp");
    for (auto _ : state) {
        if (!WritePlainly(Data().indexed, path.c_str()))
            state.SkipWithError("write failed");
    }
}

constexpr int kRepetitions = 15;

BENCHMARK(Write_Ours)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write_Stb)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write_OpenCV)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write_Raw)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write_RawInPlace)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read_Ours)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read_Stb)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read_OpenCV)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read_Raw)->Arg(24)->Arg(32)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write8_Ours)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write8_Plain)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the median of every benchmark, in milliseconds, while the console shows the usual table.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const double ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1.0
                                                               : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                                               : run.time_unit == benchmark::kNanosecond  ? 1e-6
                                                                                                          : 1e3);
                medians[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] = ms;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

bool SameFileBytes(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    const std::vector<char> va{std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>()};
    const std::vector<char> vb{std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>()};
    return !va.empty() && va == vb;
}

}  // namespace

int main(int argc, char** argv) {
    SetBMPwarningsOff();
    // Interleave the repetitions of all benchmarks, so that a busy moment of the machine hits them alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    // Every file must hold exactly the plain writer's bytes before its speed means anything.
    bool identical = true;
    const std::string plain = Scratch("check-plain.bmp");
    for (const BMP* image : {&Data().image[0], &Data().image[1], &Data().indexed}) {
        const std::string ours = Scratch("check-ours.bmp");
        image->WriteToFile(ours.c_str());
        WritePlainly(*image, plain.c_str());
        const bool same = SameFileBytes(ours, plain);
        std::printf("depth %d: our file and the plain writer's file are %s\n", image->TellBitDepth(),
                    same ? "identical" : "DIFFERENT");
        identical = identical && same;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& m = reporter.medians;
    const auto get = [&m](const std::string& key) {
        const auto it = m.find(key);
        return it == m.end() ? 0.0 : it->second;
    };
    std::printf("\nMedians in ms, and ours / peer (below 1 means we are faster)\n");
    for (const char* op : {"Write", "Read"}) {
        for (const char* depth : {"24", "32"}) {
            const double our = get(std::string(op) + "_Ours/" + depth);
            std::printf("%-5s %s-bit: ours %7.3f", op, depth, our);
            for (const char* peer : {"Stb", "OpenCV", "Raw"}) {
                const double theirs = get(std::string(op) + "_" + peer + "/" + depth);
                std::printf(" | %s %7.3f ratio %5.2f", peer, theirs, theirs > 0 ? our / theirs : 0.0);
            }
            std::printf("\n");
        }
    }
    std::printf(
        "\nAims, in this run: every read and every write at least 5 %% faster than both OpenCV's and stb's"
        " (ours / peer at most 0.95)\n");
    bool allMet = true;
    for (const char* op : {"Write", "Read"}) {
        for (const char* depth : {"24", "32"}) {
            const double our = get(std::string(op) + "_Ours/" + depth);
            std::printf("%-5s %s-bit:", op, depth);
            for (const char* peer : {"OpenCV", "Stb"}) {
                const double theirs = get(std::string(op) + "_" + peer + "/" + depth);
                const bool met = theirs > 0 && our / theirs <= 0.95;
                allMet = allMet && met;
                std::printf(" / %s %5.2f (%s)", peer, theirs > 0 ? our / theirs : 0.0, met ? "met" : "NOT met");
            }
            if (std::string(op) == "Write") {
                std::printf(" | / raw write %5.2f, / raw write in place %5.2f",
                            our / get(std::string("Write_Raw/") + depth),
                            our / get(std::string("Write_RawInPlace/") + depth));
            }
            std::printf("\n");
        }
    }
    std::printf("Every aim: %s\n", allMet ? "met" : "NOT met");
    const double our8 = get("Write8_Ours");
    const double plain8 = get("Write8_Plain");
    std::printf("Write 8-bit: ours %7.3f | plain search %9.3f, %.1fx faster\n", our8, plain8,
                our8 > 0 ? plain8 / our8 : 0.0);
    std::printf("Files: %s\n", identical ? "every file identical to the plain writer's" : "SOME FILES DIFFER");
    return identical ? 0 : 1;
}
