// What every listener does with what it captures: each layout the system may hand over becomes
// floats at full scale, and a source is said to give nothing only after ten seconds of silence.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sound.h"
#include "platform/sound_capture.h"

namespace {

using platform::SampleLayout;

template <typename T>
std::vector<unsigned char> Bytes(std::initializer_list<T> values) {
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<unsigned char> Int24(std::initializer_list<std::int32_t> values) {
    std::vector<unsigned char> bytes;
    for (const std::int32_t v : values)
        for (int b = 0; b < 3; ++b)
            bytes.push_back(static_cast<unsigned char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xff));
    return bytes;
}

TEST(ConvertSamples, EveryLayoutBecomesFullScaleFloats) {
    struct Case {
        const char* name;
        SampleLayout layout;
        std::vector<unsigned char> bytes;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"8-bit, unsigned", {false, 1}, {0, 64, 128, 192, 255}, {-1.0f, -0.5f, 0.0f, 0.5f, 127.0f / 128}},
        {"16-bit",
         {false, 2},
         Bytes<std::int16_t>({-32768, -16384, 0, 16384, 32767}),
         {-1.0f, -0.5f, 0.0f, 0.5f, 32767.0f / 32768}},
        {"24-bit", {false, 3}, Int24({-8388608, -4194304, 0, 4194304}), {-1.0f, -0.5f, 0.0f, 0.5f}},
        {"32-bit (24 valid bits at the top)",
         {false, 4},
         Bytes<std::int32_t>({INT32_MIN, 0x40000000, 0x7fffff00}),
         {-1.0f, 0.5f, 1.0f}},
        {"32-bit float", {true, 4}, Bytes<float>({-0.25f, 0.75f, 1.5f}), {-0.25f, 0.75f, 1.5f}},
        {"64-bit float", {true, 8}, Bytes<double>({-0.25, 0.125, 1.0}), {-0.25f, 0.125f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(platform::CanConvert(c.layout));
        std::vector<float> out(c.expected.size(), 9.0f);
        platform::ConvertSamples(c.layout, c.bytes.data(), out.size(), out.data());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6) << "sample " << i;
    }
    for (const SampleLayout odd : {SampleLayout{true, 2}, SampleLayout{false, 0}, SampleLayout{false, 5}}) {
        EXPECT_FALSE(platform::CanConvert(odd));
        float out[2] = {9, 9};
        const unsigned char bytes[16] = {0xff, 0x7f, 0xff, 0x7f};
        platform::ConvertSamples(odd, bytes, 2, out);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
    }
}

TEST(SilenceWatch, NothingIsTenSecondsWithoutASampleAboveTheLeastStep) {
    platform::SilenceWatch watch;
    watch.Restart(1000);
    const float silence[4] = {0, 1.0f / 40000, -1.0f / 40000, 0};
    const float sound[2] = {0, 2.0f / 32768};
    watch.Heard(silence, 4, 5000);
    EXPECT_FALSE(watch.GaveNothing(1000 + platform::kNothingForMs - 1));
    EXPECT_TRUE(watch.GaveNothing(1000 + platform::kNothingForMs));
    watch.Heard(sound, 2, 9000);
    EXPECT_FALSE(watch.GaveNothing(18999));
    EXPECT_TRUE(watch.GaveNothing(19000));
    watch.Restart(30000);  // a source opened anew counts from then
    EXPECT_FALSE(watch.GaveNothing(39999));
}

}  // namespace
