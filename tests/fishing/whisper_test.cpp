// The whisper alert's rule: which pixels count, and which rises of the count are a whisper.
#include <gtest/gtest.h>

#include <vector>

#include "bmp/bmp.h"
#include "fishing/contract.h"
#include "fishing/whisper.h"

namespace fishing_test {
namespace {

using fishing::CountWhisperPixels;
using fishing::kWhisperRise;
using fishing::WhisperWatch;

constexpr RGBApixel kWhisper{255, 128, 255, 0};

BMP Frame() {
    BMP frame;
    frame.SetSize(1024, 768);
    return frame;
}

// Only the exact colour counts, only outside the 101 x 101 square around the pointer (its edges
// belong to the square), over the whole frame, corners included.
TEST(WhisperPixels, ExactColourOutsideTheWatchSquare) {
    BMP frame = Frame();
    const int px = 500, py = 200;
    const struct {
        int x, y;
        RGBApixel colour;
        bool counts;
    } pixels[] = {
        {20, 550, kWhisper, true},
        {0, 0, kWhisper, true},
        {1023, 767, kWhisper, true},
        {px - 51, py, kWhisper, true},           // just left of the square
        {px, py + 51, kWhisper, true},           // just under it
        {px - 50, py - 50, kWhisper, false},     // its corner
        {px + 50, py + 50, kWhisper, false},     // the other corner
        {px, py, kWhisper, false},
        {30, 550, {254, 128, 255, 0}, false},   // a shade off in each channel
        {31, 550, {255, 129, 255, 0}, false},
        {32, 550, {255, 128, 254, 0}, false},
        {33, 550, {255, 255, 255, 0}, false},
    };
    int expected = 0;
    for (const auto& p : pixels) {
        frame.SetPixel(p.x, p.y, p.colour);
        expected += p.counts;
    }
    EXPECT_EQ(CountWhisperPixels(frame, px, py), expected);
    // With the pointer far away, the square's pixels count too.
    EXPECT_EQ(CountWhisperPixels(frame, -1000, -1000), expected + 3);
}

// A frame as the session captures it, described by what it shows of the whisper colour: pixels of
// chat text in the chat area, pixels of it inside the watch square around the pointer (not chat:
// a purple glow on the bobber), and pixels a shade off it (faded or smoothed text).
struct FrameShows {
    int chat = 0;
    int inSquare = 0;
    int shadeOff = 0;
};

constexpr int kPointerX = 500, kPointerY = 200;

BMP FrameThatShows(const FrameShows& shows) {
    BMP frame = Frame();
    for (int i = 0; i < shows.chat; ++i)
        frame.SetPixel(20 + i % 500, 548 + i / 500, kWhisper);
    for (int i = 0; i < shows.inSquare; ++i)
        frame.SetPixel(kPointerX - 50 + i % 101, kPointerY - 50 + i / 101, kWhisper);
    for (int i = 0; i < shows.shadeOff; ++i)
        frame.SetPixel(20 + i % 500, 600 + i / 500, {255, 128, 254, 0});
    return frame;
}

// The session's frames, one after another, and those with which a whisper came in.
TEST(WhisperWatch, ARiseOfAHandfulOverTheFrameBeforeIsOneWhisper) {
    const struct {
        const char* what;
        std::vector<FrameShows> frames;
        std::vector<bool> alerts;
    } cases[] = {
        {"a whisper line appears and stays", {{}, {}, {1024}, {1024}, {1024}}, {false, false, true, false, false}},
        {"on screen before the session: not new", {{1024}, {1024}, {1024}}, {false, false, false}},
        {"a rise just short of the handful", {{}, {kWhisperRise - 1}}, {false, false}},
        {"a rise of exactly the handful", {{}, {kWhisperRise}}, {false, true}},
        {"stray pixels come and go", {{3}, {9}, {2}, {15}, {4}}, {false, false, false, false, false}},
        {"it fades out of the colour, then a second whisper",
         {{}, {1024}, {0, 0, 1024}, {}, {900}},
         {false, true, false, false, true}},
        {"a second whisper under the first", {{}, {1024}, {2000}}, {false, true, true}},
        {"the colour inside the watch square is not chat", {{}, {0, 400}, {0, 400}}, {false, false, false}},
        {"text a shade off the colour is not a whisper", {{}, {0, 0, 1024}}, {false, false}},
    };
    for (const auto& c : cases) {
        WhisperWatch watch;
        std::vector<bool> alerts;
        for (const FrameShows& shows : c.frames)
            alerts.push_back(watch.NewWhisper(CountWhisperPixels(FrameThatShows(shows), kPointerX, kPointerY)));
        EXPECT_EQ(alerts, c.alerts) << c.what;
    }
}

}  // namespace
}  // namespace fishing_test
