/*
 * Counts the pixels of one exact colour in a frame, then compares that count with the previous
 * frame's to detect a sudden rise.
 */
#include "fishing/whisper.h"

#include "fishing/contract.h"

namespace fishing {

int CountWhisperPixels(const BMP& frame, int pointerX, int pointerY) {
    const int width = frame.TellWidth(), height = frame.TellHeight();
    int count = 0;
    for (int i = 0; i < width; ++i) {
        const bool columnInSquare = i >= pointerX - kSplashReach && i <= pointerX + kSplashReach;
        for (int j = 0; j < height; ++j) {
            // Both edges belong to the skipped square, which may reach past the frame.
            if (columnInSquare && j >= pointerY - kSplashReach && j <= pointerY + kSplashReach)
                continue;
            const RGBApixel p = frame.GetPixel(i, j);
            count += p.Red == kWhisperRed && p.Green == kWhisperGreen && p.Blue == kWhisperBlue;
        }
    }
    return count;
}

bool WhisperWatch::NewWhisper(int count) {
    const bool rose = previous_ && count - *previous_ >= kWhisperRise;
    // Stored on every call, so counts 0, 1024, 1024 report only the second, and a drop lowers the
    // baseline.
    previous_ = count;
    return rose;
}

}  // namespace fishing
