// The frame file that every capture writes: a Windows BMP at 32 bits per pixel, rows bottom-up,
// behind a 54-byte header with the fields the platform's BMP encoder writes (image size filled
// in, 96 dots per inch). The image module reads it back with every pixel's Red, Green and Blue.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int kFrameHeaderBytes = 54;

// Header of a frame file of width x height pixels whose pixel array (width * height * 4 bytes,
// bottom row first, each pixel Blue, Green, Red, 0) follows at once.
std::array<std::uint8_t, kFrameHeaderBytes> FrameFileHeader(int width, int height);

}  // namespace platform
