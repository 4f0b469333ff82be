// Helpers for the image module's tests: building BMP files byte by byte, scratch folders, and capturing the
// module's diagnostic lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "support/files.h"

namespace bmp_test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
}

inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

inline std::uint16_t Get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The fields of both headers; the information header may be longer than 40 bytes (filled with zeros).
struct Header {
    std::uint32_t offBits = 54;
    std::uint32_t infoSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::int32_t xPelsPerMeter = 2835;
    std::int32_t yPelsPerMeter = 2835;
};

// The headers alone; tests append the colour table, masks and pixel rows.
inline Bytes HeaderBytes(const Header& h) {
    Bytes b{'B', 'M'};
    Put32(b, 0);  // file size: the reader does not use it
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, h.offBits);
    Put32(b, h.infoSize);
    Put32(b, static_cast<std::uint32_t>(h.width));
    Put32(b, static_cast<std::uint32_t>(h.height));
    Put16(b, 1);
    Put16(b, h.bitCount);
    Put32(b, h.compression);
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(h.xPelsPerMeter));
    Put32(b, static_cast<std::uint32_t>(h.yPelsPerMeter));
    Put32(b, 0);
    Put32(b, 0);
    if (h.infoSize > 40) {
        b.resize(b.size() + (h.infoSize - 40), 0);
    }
    return b;
}

inline void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A scratch folder of its own for each test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("quorvel-bmp-") + (info ? info->test_suite_name() : "x") + "-" + (info ? info->name() : "y");
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    test_support::WriteWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

inline Bytes ReadBytes(const std::string& path) {
    return test_support::ReadWholeFile<Bytes>(path);
}

// Everything the module writes to standard output while `action` runs.
inline std::string CaptureOutput(const std::function<void()>& action) {
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
}

// Builds a multi-line message as the module writes it.
inline std::string Message(const std::string& prefix, std::initializer_list<std::string> lines) {
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        text += (first ? prefix : std::string(prefix.size(), ' ')) + line + "\n";
        first = false;
    }
    return text;
}

inline std::string WarningText(std::initializer_list<std::string> lines) {
    return Message("BMP Warning: ", lines);
}

inline std::string ErrorText(std::initializer_list<std::string> lines) {
    return Message("BMP Error: ", lines);
}

inline RGBApixel Pixel(int red, int green, int blue, int alpha = 0) {
    return RGBApixel{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red),
                     static_cast<std::uint8_t>(alpha)};
}

inline bool Same(const RGBApixel& a, const RGBApixel& b) {
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue && a.Alpha == b.Alpha;
}

inline std::string Show(const RGBApixel& p) {
    std::string text(1, '(');
    text += std::to_string(p.Red);
    text += ',';
    text += std::to_string(p.Green);
    text += ',';
    text += std::to_string(p.Blue);
    text += ',';
    text += std::to_string(p.Alpha);
    text += ')';
    return text;
}

// An image of random pixels, the same for the same seed.
inline BMP RandomImage(int width, int height, unsigned seed) {
    BMP image;
    image.SetSize(width, height);
    std::mt19937 random(seed);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const auto v = random();
            image.SetPixel(i, j,
                           RGBApixel{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
        }
    }
    return image;
}

// Silences the module for one test and turns it back on afterwards, whatever happens in between.
class QuietDiagnostics {
  public:
    QuietDiagnostics() { SetBMPwarningsOff(); }
    ~QuietDiagnostics() { SetBMPwarningsOn(); }
};

}  // namespace bmp_test
