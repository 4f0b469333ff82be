/*
 * Builds the 54 bytes that stand before the pixels of a frame file, in memory only. The header
 * starts as zeros and PutLe places each number in it, low byte first, so the machine's own byte
 * order plays no part and fields not written stay 0.
 */
#include "platform/frame_file.h"

namespace platform {
namespace {

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kFrameHeaderBytes> FrameFileHeader(int width, int height) {
    // Made unsigned before multiplying: 800 x 600 gives 1920000 here and 1920054 as the file size.
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
    std::array<std::uint8_t, kFrameHeaderBytes> header{};
    header[0] = 'B';
    header[1] = 'M';
    PutLe(&header[2], kFrameHeaderBytes + imageBytes, 4);
    PutLe(&header[10], kFrameHeaderBytes, 4);
    PutLe(&header[14], 40, 4);  // information header size
    PutLe(&header[18], static_cast<std::uint32_t>(width), 4);
    PutLe(&header[22], static_cast<std::uint32_t>(height), 4);  // positive: bottom-up
    PutLe(&header[26], 1, 2);                                   // planes
    PutLe(&header[28], 32, 2);                                  // bits per pixel
    PutLe(&header[34], imageBytes, 4);
    PutLe(&header[38], 3780, 4);  // 96 dots per inch
    PutLe(&header[42], 3780, 4);
    return header;
}

}  // namespace platform
