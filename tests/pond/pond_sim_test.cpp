// The pond as a window of the simulated desktop, driven through the platform seam as Quorvel drives it.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "pond/pond_sim.h"

namespace pond {
namespace {

constexpr int kShift = 16;

class SimPondTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::Desktop::Get().Reset(1600, 1000); }
    void PressKey(std::uint16_t key) {
        platform::SendKeyEvent(key, false);
        platform::SendKeyEvent(key, true);
    }
    void RightClick() {
        platform::SendMouseButtonEvent(platform::MouseButtonAction::RightDown, 0, 0);
        platform::SendMouseButtonEvent(platform::MouseButtonAction::RightUp, 0, 0);
    }
    std::uint32_t PixelAt(platform::WindowHandle window, Point windowPoint) {
        const Rect r = platform::GetWindowRect(window);
        return platform::GetScreenPixel(r.left + windowPoint.x, r.top + windowPoint.y);
    }
};

TEST_F(SimPondTest, CastHoverSplashAndLootedCatch) {
    const Options options{.seed = 4, .indicator = {12, 200, 34}};
    SimPond pond = AddSimPond(options, {50, 20, 850, 620});
    const std::uint32_t indicator = sim::Rgb(12, 200, 34);
    ASSERT_EQ(platform::FindTopLevelWindows(L"World of Warcraft"), std::vector<platform::WindowHandle>{pond.handle});
    ASSERT_TRUE(platform::SetWindowSize(pond.handle, 1024, 768));
    platform::BringToForeground(pond.handle);

    PressKey(kCastKey);
    EXPECT_FALSE(pond.HotArea());
    platform::Sleep(300);
    ASSERT_TRUE(pond.HotArea());
    const Rect screenHot = *pond.HotAreaOnScreen();
    EXPECT_EQ(screenHot.left, pond.HotArea()->left + 50);
    EXPECT_EQ(screenHot.top, pond.HotArea()->top + 20);

    EXPECT_NE(PixelAt(pond.handle, SimPond::IndicatorPosition()), indicator);
    platform::SetPointerPosition(screenHot.left + 1, screenHot.bottom - 1);
    EXPECT_EQ(PixelAt(pond.handle, SimPond::IndicatorPosition()), indicator);
    // The frame stays the desktop's own: the pond paints the client area only.
    EXPECT_EQ(PixelAt(pond.handle, {2, 300}), sim::Desktop::kFrameColor);

    const std::int64_t bite = pond.content->biteTime();
    platform::Sleep(static_cast<std::uint32_t>(bite - platform::Clock() + 1400));
    EXPECT_EQ(pond.counters().bites, 1);
    platform::SendKeyEvent(kShift, false);
    RightClick();
    platform::SendKeyEvent(kShift, true);
    EXPECT_EQ(pond.counters(), (Counters{.casts = 1, .landed = 1, .bites = 1, .caught = 1, .looted = 1}));
    EXPECT_FALSE(pond.HotArea());
    EXPECT_NE(PixelAt(pond.handle, SimPond::IndicatorPosition()), indicator);
}

TEST_F(SimPondTest, ShiftHeldByTheUserAlsoLootsAndJumpsCount) {
    SimPond pond = AddSimPond(Options{.seed = 8, .biteRange = BiteRange{.minMs = 500, .maxMs = 500}});
    platform::BringToForeground(pond.handle);
    PressKey(kJumpKey);
    PressKey(kCastKey);
    platform::Sleep(900);
    const Rect hot = *pond.HotAreaOnScreen();
    platform::SetPointerPosition(hot.left + 5, hot.top + 5);
    sim::Desktop::Get().SetUserKeyDown(kShift, true);
    RightClick();
    EXPECT_EQ(pond.counters(), (Counters{.casts = 1, .landed = 1, .bites = 1, .caught = 1, .looted = 1, .jumps = 1}));
}

TEST_F(SimPondTest, AnUnansweredSplashEscapesWithTheVirtualClock) {
    SimPond pond = AddSimPond();
    platform::BringToForeground(pond.handle);
    PressKey(kCastKey);
    // The latest bite of the game's rule, and its whole catch window.
    platform::Sleep(kGameBiteMs[3] + kGameCatchWindowMs);
    EXPECT_EQ(pond.counters(), (Counters{.casts = 1, .landed = 1, .bites = 1, .escaped = 1}));
}

// Keys typed into the pond's window type what the game window's layout makes of them (on the
// German layout Shift+7 is "/"); a character event types its character; at its closing time the
// window leaves the desktop.
TEST_F(SimPondTest, KeysTypeOnTheLayoutAndTheWindowCloses) {
    sim::Desktop& desktop = sim::Desktop::Get();
    desktop.SetKeyboardLayout(sim::Desktop::Layout::German);
    const SimPond pond = AddSimPond(Options{.closeAtMs = 1000});
    ASSERT_TRUE(platform::BringToForeground(pond.handle));
    PressKey(0x0D);
    platform::SendKeyEvent(kShift, false);
    PressKey('7');
    PressKey('L');
    platform::SendKeyEvent(kShift, true);
    PressKey('O');
    platform::SendCharacterEvent(0x00E9, false);
    platform::SendCharacterEvent(0x00E9, true);
    PressKey(0x0D);
    EXPECT_EQ(pond.counters().chats, std::vector<std::string>{"/Lo\x7F"});
    desktop.Advance(999);
    EXPECT_TRUE(desktop.IsWindow(pond.handle));
    desktop.Advance(1);
    EXPECT_FALSE(desktop.IsWindow(pond.handle));
}

}  // namespace
}  // namespace pond
