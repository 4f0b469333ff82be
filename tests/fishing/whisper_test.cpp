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

// Counts of the session's frames, one after another, and the frames at which a whisper came in.
TEST(WhisperWatch, ARiseOfAHandfulIsOneWhisper) {
    const struct {
        const char* what;
        std::vector<int> counts;
        std::vector<bool> alerts;
    } cases[] = {
        {"a whisper line appears and stays", {0, 0, 1024, 1024, 1024}, {false, false, true, false, false}},
        {"on screen before the session: not new", {1024, 1024, 1024}, {false, false, false}},
        {"a rise just short of the handful", {0, kWhisperRise - 1}, {false, false}},
        {"a rise of exactly the handful", {0, kWhisperRise}, {false, true}},
        {"stray pixels come and go", {3, 9, 2, 15, 4}, {false, false, false, false, false}},
        {"it fades, then a second whisper", {0, 1024, 0, 0, 900}, {false, true, false, false, true}},
        {"a second whisper under the first", {0, 1024, 2000}, {false, true, true}},
        {"a first frame that shows a whisper, then more", {400, 400, 1400}, {false, false, true}},
    };
    for (const auto& c : cases) {
        WhisperWatch watch;
        std::vector<bool> alerts;
        for (int count : c.counts)
            alerts.push_back(watch.NewWhisper(count));
        EXPECT_EQ(alerts, c.alerts) << c.what;
    }
}

}  // namespace
}  // namespace fishing_test
