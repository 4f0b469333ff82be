// The pick from the frame itself: for frames of the sizes a capture makes, the pixel under each
// point of the view, scrolled or not, is exactly the screen's pixel at that window coordinate.
#include "capture/frame_pick.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "capture/game_frame.h"
#include "platform/sim/sim.h"

namespace capture {
namespace {

// A window whose every pixel has a colour of its own, from its window coordinates.
std::uint32_t ColourAt(int x, int y) {
    return sim::Rgb(x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4);
}

class Distinct : public sim::WindowContent {
  public:
    void Paint(sim::Surface& surface, const sim::WindowState&) override {
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                surface.Set(x, y, ColourAt(x, y));
    }
};

class FramePickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::Desktop::Get().Reset(1920, 1080);
        dir_ = std::filesystem::temp_directory_path() / "quorvel-frame-pick";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, previous_;
};

TEST_F(FramePickTest, PickGivesTheFramesOwnPixelAndPosition) {
    EXPECT_FALSE(ReadLastFrame()) << "no frame yet";
    sim::Desktop& desktop = sim::Desktop::Get();
    struct Size {
        int width, height;
    };
    // The game's size, a window larger than the screen area it may show on, and small ones.
    for (const Size size : {Size{1024, 768}, Size{1280, 1024}, Size{300, 200}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        desktop.Reset(1920, 1080);
        const auto window = desktop.AddWindow(L"World of Warcraft", {40, 30, 40 + size.width, 30 + size.height},
                                              {8, 31}, std::make_shared<Distinct>());
        ASSERT_TRUE(CaptureFrame(window, platform::ClipboardOffer::None).written);
        const auto frame = ReadLastFrame();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->TellWidth(), size.width);
        ASSERT_EQ(frame->TellHeight(), size.height);
        for (const platform::Point scroll : {platform::Point{0, 0}, platform::Point{size.width / 3, size.height / 2}}) {
            for (const platform::Point view :
                 {platform::Point{0, 0}, platform::Point{size.width / 2, size.height / 3},
                  platform::Point{size.width - 1 - scroll.x, size.height - 1 - scroll.y}}) {
                const auto pixel = PixelAt(*frame, view, scroll);
                ASSERT_TRUE(pixel) << view.x << "," << view.y;
                const platform::Point at{view.x + scroll.x, view.y + scroll.y};
                EXPECT_EQ(*pixel, (FramePixel{at, ColourAt(at.x, at.y)}));
                // And the screen showed exactly that there.
                EXPECT_EQ(pixel->color, desktop.ScreenPixel(40 + at.x, 30 + at.y));
            }
            EXPECT_FALSE(PixelAt(*frame, {size.width - scroll.x, 0}, scroll)) << "right of the frame";
            EXPECT_FALSE(PixelAt(*frame, {0, size.height - scroll.y}, scroll)) << "below the frame";
            EXPECT_FALSE(PixelAt(*frame, {-1, 0}, scroll));
        }
    }
    // A frame file cut short is no frame to pick from.
    std::filesystem::resize_file(kFrameFile, std::filesystem::file_size(kFrameFile) - 1);
    EXPECT_FALSE(ReadLastFrame());
}

}  // namespace
}  // namespace capture
