// The simulated desktop behaves like the pieces of Windows the program relies on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "support/files.h"

namespace {

using sim::Desktop;
using sim::Rgb;
using test_support::ReadWholeFile;

// A window that paints one colour and remembers its input.
class SolidWindow : public sim::WindowContent {
public:
    // Neither LookVersion nor NextLookChange is overridden here, unlike in ChangingWindow further
    // down, so this content tells the desktop nothing about when its look changes.
    explicit SolidWindow(std::uint32_t color) : color_(color) {}
    void Paint(sim::Surface& s, const sim::WindowState& state) override {
        // The fill starts at the client origin and stops clientOffset.x short of the right and
        // bottom edges, so the side border width also serves as the bottom one. A 1024 by 768
        // window with offset (8, 31) is filled from (8, 31) up to the edges x = 1016 and y = 760.
        // The marker has to be set after the fill, which would otherwise paint over it.
        s.FillRect({state.clientOffset.x, state.clientOffset.y, s.Width() - state.clientOffset.x,
                    s.Height() - state.clientOffset.x},
                   color_);
        s.Set(state.clientOffset.x, state.clientOffset.y, Rgb(1, 2, 3));  // a marker at the client origin
    }
    void OnKey(std::uint16_t vk, bool release, const sim::WindowState&) override { keys.push_back({vk, release}); }
    void OnMouseButton(platform::MouseButtonAction action, const sim::WindowState& state) override {
        buttons.push_back(action);
        // The pointer is stored as it stood when the button arrived, so a test can tell whether
        // the button event itself moved it.
        buttonPointers.push_back(state.pointer);
    }
    std::vector<std::pair<std::uint16_t, bool>> keys;
    std::vector<platform::MouseButtonAction> buttons;
    std::vector<platform::Point> buttonPointers;

private:
    std::uint32_t color_;
};

class SimDesktopTest : public ::testing::Test {
protected:
    // The desktop is one shared object, so each test starts from a reset: clock at 0, no windows
    // left over and a 1280 by 1024 screen.
    void SetUp() override { Desktop::Get().Reset(1280, 1024); }
    Desktop& desktop = Desktop::Get();
};

// Reading the clock, the pointer or a pixel and sending a key all cost no simulated time. Captures
// are the exception once SetCaptureCost gives them a price, as the capture test shows.
TEST_F(SimDesktopTest, TimeAdvancesOnlyThroughSleep) {
    EXPECT_EQ(platform::Clock(), 0);
    platform::GetPointerPosition();
    platform::GetScreenPixel(5, 5);
    platform::SendKeyEvent(0x31, false);
    EXPECT_EQ(platform::Clock(), 0);
    platform::Sleep(250);
    EXPECT_EQ(platform::Clock(), 250);
}

TEST_F(SimDesktopTest, ZOrderDecidesWhatTheScreenShows) {
    auto lower = std::make_shared<SolidWindow>(Rgb(200, 0, 0));
    auto upper = std::make_shared<SolidWindow>(Rgb(0, 200, 0));
    const auto a = desktop.AddWindow(L"Lower", {100, 100, 500, 400}, {8, 31}, lower);
    // Added last, this window starts on top. The two overlap in x 300 to 500 and y 200 to 400, so
    // (350, 300) tells which one is in front, while (150, 150) lies in the lower one alone and
    // (50, 50) in neither.
    desktop.AddWindow(L"Upper", {300, 200, 600, 500}, {8, 31}, upper);
    EXPECT_EQ(platform::GetScreenPixel(350, 300), Rgb(0, 200, 0));
    EXPECT_EQ(platform::GetScreenPixel(150, 150), Rgb(200, 0, 0));
    EXPECT_EQ(platform::GetScreenPixel(50, 50), Desktop::kBackground);
    EXPECT_EQ(platform::GetScreenPixel(-1, 0), platform::kInvalidColor);

    platform::BringToForeground(a);  // the foreground window comes to the top
    EXPECT_EQ(platform::GetScreenPixel(350, 300), Rgb(200, 0, 0));
}

TEST_F(SimDesktopTest, CaptureShowsCoveringWindowsButNeverThePointer) {
    auto game = std::make_shared<SolidWindow>(Rgb(10, 20, 30));
    // The rectangle holds left, top, right and bottom, so the size is 1124 - 100 = 1024 by 818 -
    // 50 = 768.
    const auto h = desktop.AddWindow(L"World of Warcraft", {100, 50, 1124, 818}, {8, 31}, game);
    desktop.AddWindow(L"Cover", {200, 100, 220, 120}, {0, 0}, std::make_shared<SolidWindow>(Rgb(255, 255, 255)));
    // Screen (150, 150) is frame pixel (50, 100), which is checked below for the plain window
    // colour.
    desktop.UserMovePointer({150, 150});
    desktop.SetCaptureCost(40);

    platform::CaptureWindowToBmp(h, L"sim_capture_test.bmp", platform::ClipboardOffer::Frame);
    // The capture moves the simulated clock by exactly its set cost, from 0 to 40.
    EXPECT_EQ(platform::Clock(), 40);
    ASSERT_EQ(desktop.CaptureCount(), 1);
    const auto clip = desktop.Clipboard();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->image.Width(), 1024);
    EXPECT_EQ(clip->image.Height(), 768);
    EXPECT_EQ(clip->image.Get(8, 31), Rgb(1, 2, 3));           // frame pixel (i, j) is screen (left+i, top+j)
    EXPECT_EQ(clip->image.Get(50, 100), Rgb(10, 20, 30));      // pointer position shows the window only
    // The cover begins at screen (200, 100), which is frame (100, 50). Its own marker pixel sits
    // there, so the check reads (105, 55), inside the plain white part.
    EXPECT_EQ(clip->image.Get(105, 55), Rgb(255, 255, 255));   // the covering window is in the frame

    // The file: 32 bits per pixel, 40-byte information header, bottom-up rows, B G R order.
    const auto bytes = ReadWholeFile<std::vector<unsigned char>>("sim_capture_test.bmp");
    // The 54 bytes are the 14-byte file header plus the 40-byte information header. Rows of 1024 *
    // 4 = 4096 bytes are already a multiple of four, so no padding enters the sum.
    ASSERT_EQ(bytes.size(), 54u + 1024u * 768u * 4u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[14], 40);
    EXPECT_EQ(bytes[28], 32);
    // Rows are stored from the bottom up, so the top row comes after the 767 others, at 54 + 767 *
    // 4096 = 3141686.
    const size_t topRowOffset = 54 + static_cast<size_t>(767) * 1024 * 4;
    const size_t pixel = topRowOffset + 8 * 4 + 0;  // row 31 is 31 rows below the top row
    // Going down the image means going back in the file. From x = 8 in the top row, at 3141718, 31
    // rows of 4096 bytes lead back to 3014742, the marker at (8, 31). Its colour (1, 2, 3) is then
    // read as 3, 2, 1.
    const size_t marker = pixel - static_cast<size_t>(31) * 1024 * 4;
    EXPECT_EQ(bytes[marker + 0], 3);
    EXPECT_EQ(bytes[marker + 1], 2);
    EXPECT_EQ(bytes[marker + 2], 1);
    std::remove("sim_capture_test.bmp");
}

TEST_F(SimDesktopTest, InvalidWindowGivesEmptyRectangleAndFailedCapture) {
    EXPECT_EQ(platform::GetWindowRect(0x9999), platform::Rect{});
    EXPECT_FALSE(platform::SetWindowSize(0x9999, 1024, 768));
    EXPECT_FALSE(platform::BringToForeground(0x9999));
    // A file left by an earlier run would make the fopen check below fail although the capture
    // wrote nothing.
    std::remove("sim_no_capture.bmp");
    platform::CaptureWindowToBmp(0x9999, L"sim_no_capture.bmp", platform::ClipboardOffer::Frame);
    EXPECT_EQ(std::fopen("sim_no_capture.bmp", "rb"), nullptr);
    EXPECT_FALSE(desktop.Clipboard());
    EXPECT_EQ(desktop.CaptureCount(), 0);
}

TEST_F(SimDesktopTest, KeysAndButtonsGoToTheForegroundWindow) {
    auto a = std::make_shared<SolidWindow>(Rgb(1, 1, 1));
    auto b = std::make_shared<SolidWindow>(Rgb(2, 2, 2));
    const auto ha = desktop.AddWindow(L"A", {0, 0, 100, 100}, {8, 31}, a);
    const auto hb = desktop.AddWindow(L"B", {200, 0, 300, 100}, {8, 31}, b);
    platform::BringToForeground(ha);
    platform::SetPointerPosition(250, 50);  // over B, but A has the foreground
    platform::SendKeyEvent(0x31, false);
    platform::SendMouseButtonEvent(platform::MouseButtonAction::RightDown, 7, 9);
    EXPECT_TRUE(platform::IsKeyDown(0x31));
    // 0x02 is the Windows virtual key code of the right button, so an injected button press shows
    // up in the key state as well.
    EXPECT_TRUE(platform::IsKeyDown(0x02));
    platform::SendKeyEvent(0x31, true);
    EXPECT_FALSE(platform::IsKeyDown(0x31));
    // Both the press and the release reached A, which shows that delivery follows the foreground
    // and not the window under the pointer.
    ASSERT_EQ(a->keys.size(), 2u);
    EXPECT_EQ(a->keys[0], std::make_pair(std::uint16_t{0x31}, false));
    ASSERT_EQ(a->buttons.size(), 1u);
    EXPECT_EQ(a->buttons[0], platform::MouseButtonAction::RightDown);
    EXPECT_EQ(a->buttonPointers[0], (platform::Point{250, 50}));  // buttons never move the pointer
    EXPECT_TRUE(b->keys.empty());
    EXPECT_EQ(platform::GetPointerPosition(), (platform::Point{250, 50}));

    const auto events = desktop.Events();
    // The five entries match the five acting calls in order: foreground, pointer, key down,
    // button, key up. The button is therefore at index 3, and the state queries add nothing. Its 7
    // is kept in the event although the pointer stayed at (250, 50).
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].kind, sim::InjectedEvent::Kind::MouseButton);
    EXPECT_EQ(events[3].dx, 7);
    EXPECT_EQ(events[3].target, ha);
    (void)hb;
}

TEST_F(SimDesktopTest, FindByExactTitleAndResizeKeepsPlace) {
    const auto h = desktop.AddWindow(L"World of Warcraft", {30, 40, 830, 640}, {8, 31},
                                     std::make_shared<SolidWindow>(0));
    // The second window has the same title on purpose: both handles must come back, and only the
    // class name set below tells them apart.
    const auto folder = desktop.AddWindow(L"World of Warcraft", {0, 0, 10, 10}, {0, 0}, std::make_shared<SolidWindow>(0));
    desktop.SetClassName(folder, L"CabinetWClass");
    using Handles = std::vector<platform::WindowHandle>;
    EXPECT_EQ(platform::FindTopLevelWindows(L"World of Warcraft"), (Handles{folder, h}));  // top first
    EXPECT_EQ(platform::WindowClassName(folder), L"CabinetWClass");
    EXPECT_EQ(platform::WindowClassName(h), L"");
    EXPECT_TRUE(platform::FindTopLevelWindows(L"World of").empty());
    EXPECT_TRUE(platform::FindTopLevelWindows(L"world of warcraft").empty());
    desktop.RemoveWindow(folder);
    EXPECT_TRUE(platform::SetWindowSize(h, 1024, 768));
    // The resize changes only the right and bottom edges: 30 + 1024 = 1054 and 40 + 768 = 808.
    EXPECT_EQ(platform::GetWindowRect(h), (platform::Rect{30, 40, 1054, 808}));
}

TEST_F(SimDesktopTest, PointerIsConfinedToTheScreenAndClip) {
    platform::SetPointerPosition(5000, -20);
    // Right and bottom edges are exclusive, so 5000 is pulled back to 1280 - 1 = 1279, and -20 is
    // raised to 0.
    EXPECT_EQ(platform::GetPointerPosition(), (platform::Point{1279, 0}));
    desktop.SetPointerClip(platform::Rect{100, 100, 200, 200});
    platform::SetPointerPosition(50, 150);
    EXPECT_EQ(platform::GetPointerPosition(), (platform::Point{100, 150}));
}

// Monitors left of and above the main one have negative coordinates; between and beyond monitors
// nothing shows and the pointer cannot go.
TEST_F(SimDesktopTest, MonitorsAroundTheMainOneShowWindowsTakeThePointerAndMaximiseTheirOwn) {
    const sim::Rect main{0, 0, 1280, 1024}, left{-1920, 0, 0, 1080}, above{0, -900, 1600, 0};
    desktop.SetMonitors({{main}, {left}, {above, 150}});
    EXPECT_EQ(desktop.VirtualScreen(), (sim::Rect{-1920, -900, 1600, 1080}));
    EXPECT_EQ(desktop.ScreenWidth(), 1280);  // the main monitor's, as the system metrics give it

    // A window across the left monitor's edge into the main one, and one on the monitor above.
    auto onLeft = std::make_shared<SolidWindow>(Rgb(200, 0, 0));
    const auto a = desktop.AddWindow(L"Left", {-300, 100, 100, 400}, {8, 31}, onLeft);
    const auto b = desktop.AddWindow(L"Above", {1200, -300, 1500, -100}, {8, 31},
                                     std::make_shared<SolidWindow>(Rgb(0, 200, 0)));
    EXPECT_EQ(platform::GetScreenPixel(-300 + 8, 100 + 31), Rgb(1, 2, 3));  // its client origin's marker
    EXPECT_EQ(platform::GetScreenPixel(-50, 200), Rgb(200, 0, 0));
    EXPECT_EQ(platform::GetScreenPixel(50, 200), Rgb(200, 0, 0));
    EXPECT_EQ(platform::GetScreenPixel(-1000, -10), platform::kInvalidColor);  // left of the monitor above
    EXPECT_EQ(platform::GetScreenPixel(1400, 10), platform::kInvalidColor);    // right of the main one
    const sim::Surface shown = desktop.Compose({1200, -300, 1500, -100});
    EXPECT_EQ(shown.Get(200, 150), Rgb(0, 200, 0));
    // Only its part over the monitor above shows; past that monitor's right edge (x 1600) it is
    // black, and so is the gap beside the main monitor below it.
    const sim::Surface wide = desktop.Compose({1500, -50, 1700, 50});
    EXPECT_EQ(wide.Get(50, 10), Desktop::kBackground);  // (1550, -40): on the monitor above
    EXPECT_EQ(wide.Get(150, 10), 0u);                    // (1650, -40): beyond it
    EXPECT_EQ(wide.Get(50, 80), 0u);                     // (1550, 30): beside the main monitor

    // A capture of the window on the left writes its whole frame, negative corner and all.
    platform::CaptureWindowToBmp(a, L"sim_left_capture.bmp", platform::ClipboardOffer::Frame);
    const auto clip = desktop.Clipboard();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->image.Width(), 400);
    EXPECT_EQ(clip->image.Get(8, 31), Rgb(1, 2, 3));
    EXPECT_EQ(clip->image.Get(100, 100), Rgb(200, 0, 0));
    std::remove("sim_left_capture.bmp");

    // The pointer goes anywhere on a monitor; off them, to the nearest point of one.
    const struct {
        platform::Point asked, got;
    } moves[] = {
        {{-1500, 500}, {-1500, 500}},
        {{-5000, 500}, {-1920, 500}},
        {{100, -800}, {100, -800}},
        {{100, -2000}, {100, -900}},
        {{1500, 10}, {1500, -1}},  // the monitor above is nearer than the main one's right edge
        {{1500, 600}, {1279, 600}},
        {{-100, 2000}, {-100, 1079}},
    };
    for (const auto& move : moves) {
        platform::SetPointerPosition(move.asked.x, move.asked.y);
        EXPECT_EQ(platform::GetPointerPosition(), move.got) << move.asked.x << ", " << move.asked.y;
    }
    desktop.UserMovePointer({-1919, 1079});
    EXPECT_EQ(desktop.WindowUnderPointer(), 0u);
    desktop.UserMovePointer({-250, 150});
    EXPECT_EQ(desktop.WindowUnderPointer(), a);

    // A window takes the scaling of the monitor that shows most of it, and maximised fills that one.
    EXPECT_EQ(desktop.StateOf(a)->scalePercent, 100);
    EXPECT_EQ(desktop.StateOf(b)->scalePercent, 150);
    desktop.MoveWindow(a, {-1200, 100, -800, 400});
    desktop.MaximizeWindow(a);
    EXPECT_EQ(platform::GetWindowRect(a), left);
    EXPECT_TRUE(platform::RestoreWindow(a));
    EXPECT_EQ(platform::GetWindowRect(a), (sim::Rect{-1200, 100, -800, 400}));
    desktop.MaximizeWindow(b);
    EXPECT_EQ(platform::GetWindowRect(b), above);
}

TEST_F(SimDesktopTest, CommandsAndDownloadsAreRecordedNotRun) {
    EXPECT_EQ(platform::RunCommand("CLS"), 0);
    EXPECT_EQ(desktop.Commands(), std::vector<std::string>{"CLS"});
    // With no handler set a download fails. Once one is set, its return value becomes the result.
    EXPECT_FALSE(platform::DownloadUrlToFile(L"https://example.invalid/x", L"x.txt"));
    desktop.SetDownloadHandler([](const std::wstring& url, const std::wstring&) { return url == L"ok"; });
    EXPECT_TRUE(platform::DownloadUrlToFile(L"ok", L"x.txt"));
}

}  // namespace

namespace {

// One colour until `changeAt`, another from then on, and it says so.
class ChangingWindow : public sim::WindowContent {
public:
    explicit ChangingWindow(std::int64_t changeAt) : changeAt_(changeAt) {}
    // Paint, LookVersion and NextLookChange must switch at the same instant. If the version stayed
    // the same while the colour changed, a stale frame could be reused.
    void Paint(sim::Surface& s, const sim::WindowState& state) override {
        ++paints;
        s.Fill(state.now >= changeAt_ ? Rgb(200, 200, 200) : Rgb(10, 10, 10));
    }
    // Equal versions mean an equal look, which lets the desktop reuse a frame without painting.
    // With changeAt 1000 the version is 0 at time 999 and 1 at time 1000.
    std::optional<std::uint64_t> LookVersion(const sim::WindowState& state) override {
        return state.now >= changeAt_ ? 1 : 0;
    }
    // Gives the moment of the next change while it is still ahead. From changeAt on there is none
    // left, so a caller that skips time has nothing more to stop at.
    std::int64_t NextLookChange(const sim::WindowState& state) override {
        return state.now < changeAt_ ? changeAt_ : kLookNeverChanges;
    }
    int paints = 0;

private:
    std::int64_t changeAt_;
};

}  // namespace

TEST_F(SimDesktopTest, AnUnchangedFrameIsReusedAndItsFileKeptAsWritten) {
    auto window = std::make_shared<ChangingWindow>(1000);
    const auto h = desktop.AddWindow(L"Game", {0, 0, 64, 48}, {0, 0}, window);
    platform::CaptureWindowToBmp(h, L"sim_reuse_test.bmp", platform::ClipboardOffer::Frame);
    const auto first = ReadWholeFile<std::vector<unsigned char>>("sim_reuse_test.bmp");
    platform::CaptureWindowToBmp(h, L"sim_reuse_test.bmp", platform::ClipboardOffer::Frame);
    // One paint served both captures, yet the clipboard sequence reached 2: a reused frame is
    // still offered anew.
    EXPECT_EQ(window->paints, 1);
    EXPECT_EQ(desktop.ReusedFrameCount(), 1);
    EXPECT_EQ(desktop.Clipboard()->sequence, 2);

    // Someone else's bytes in the file: the next capture writes the frame again.
    std::ofstream("sim_reuse_test.bmp", std::ios::binary) << "not a frame";
    // The temporary stream above is closed at the end of its statement, so the foreign bytes are
    // on disk before this capture looks at the file.
    platform::CaptureWindowToBmp(h, L"sim_reuse_test.bmp", platform::ClipboardOffer::Frame);
    EXPECT_EQ(ReadWholeFile<std::vector<unsigned char>>("sim_reuse_test.bmp"), first);
    EXPECT_EQ(window->paints, 1);

    // Time brings the change, and so does covering the window.
    platform::Sleep(1000);
    platform::CaptureWindowToBmp(h, L"sim_reuse_test.bmp", platform::ClipboardOffer::Frame);
    EXPECT_EQ(window->paints, 2);
    EXPECT_EQ(desktop.Clipboard()->image.Get(5, 5), Rgb(200, 200, 200));
    const auto cover =
        desktop.AddWindow(L"Cover", {10, 10, 20, 20}, {0, 0}, std::make_shared<SolidWindow>(Rgb(1, 1, 1)));
    platform::CaptureWindowToBmp(h, L"sim_reuse_test.bmp", platform::ClipboardOffer::Frame);
    EXPECT_EQ(desktop.Clipboard()->image.Get(15, 15), Rgb(1, 1, 1));

    // A capture that offers nothing leaves the clipboard as it was, and still writes its frame.
    const auto offered = ReadWholeFile<std::vector<unsigned char>>("sim_reuse_test.bmp");
    // Removing the cover makes the new frame differ from the offered one at (15, 15). The file
    // must follow the new frame while the clipboard keeps the old one.
    desktop.RemoveWindow(cover);
    ASSERT_TRUE(platform::CaptureWindowToBmp(h, L"sim_reuse_test.bmp", platform::ClipboardOffer::None).written);
    // Five captures so far offered their frame, and the sixth, with None, adds nothing to the
    // count.
    EXPECT_EQ(desktop.Clipboard()->sequence, 5);
    EXPECT_EQ(desktop.Clipboard()->image.Get(15, 15), Rgb(1, 1, 1));
    EXPECT_NE(ReadWholeFile<std::vector<unsigned char>>("sim_reuse_test.bmp"), offered);
    std::remove("sim_reuse_test.bmp");
}

// A caller shaped like the bite watch: one capture to confirm, then captures back to back until the
// frame changes or `giveUpMs` have passed since the confirmation. Returns when it stopped and
// whether it saw the change.
std::pair<std::int64_t, bool> Poll(platform::WindowHandle h, std::int64_t giveUpMs) {
    platform::CaptureWindowToBmp(h, L"sim_poll_test.bmp", platform::ClipboardOffer::Frame);
    // The clock is read after the confirming capture, so that capture's cost does not eat into
    // giveUpMs. At a cost of 7, starting from 100, this is 107.
    const std::int64_t start = platform::Clock();
    while (platform::Clock() - start < giveUpMs) {
        platform::CaptureWindowToBmp(h, L"sim_poll_test.bmp", platform::ClipboardOffer::Frame);
        // The frame is read back from the clipboard, so the captures here must use
        // ClipboardOffer::Frame. Pixel (0, 0) will do because ChangingWindow fills its whole
        // surface.
        if (Desktop::Get().Clipboard()->image.Get(0, 0) == Rgb(200, 200, 200))
            return {platform::Clock(), true};
    }
    return {platform::Clock(), false};
}

TEST_F(SimDesktopTest, APollingCallerSkipsAheadToTheChangeOrToWhenItGivesUp) {
    const struct {
        std::uint32_t cost;
        // Counted from the reset and not from the start of polling, as is the expected stop time
        // below.
        std::int64_t changeAt;
        std::int64_t stops;
        bool sees;
        int captures;
    } cases[] = {
        {0, 5000, 5000, true, 4},      // captures that cost nothing see it at once
        {0, 50000, 17100, false, 4},   // ... or stop just when the caller gives up
        {7, 5000, 5007, true, 701},    // the first capture at or after the change (at 5000)
        {7, 50000, 17110, false, 2430},  // the last one before giving up (at 107 + 2428 * 7)
    };
    for (const auto& c : cases) {
        desktop.Reset(1280, 1024);
        desktop.SetCaptureCost(c.cost);
        // Poll never sleeps, so with free captures the clock would stand still and the loop would
        // not end. The warp has to move time on, here with the same 17000 that Poll gets as its
        // limit.
        desktop.SetPollingWarp(17000);
        const auto h = desktop.AddWindow(L"Game", {0, 0, 64, 48}, {0, 0}, std::make_shared<ChangingWindow>(c.changeAt));
        // A start at 100 instead of 0 shows that the limit runs from the confirmation: the free
        // case gives up at 100 + 17000 = 17100.
        platform::Sleep(100);
        const auto [stopped, saw] = Poll(h, 17000);
        EXPECT_EQ(saw, c.sees) << c.cost << " " << c.changeAt;
        EXPECT_EQ(stopped, c.stops) << c.cost << " " << c.changeAt;
        if (c.cost > 0) {
            // Skipping must leave the count as if each capture had been made. At cost 7 the change
            // at 5000 meets the capture starting at 107 + 699 * 7 = 5000, so there are 700 in the
            // loop plus the confirming one, 701. Free captures have no such fixed count, so they
            // are not checked.
            EXPECT_EQ(desktop.CaptureCount(), c.captures) << c.cost << " " << c.changeAt;
        }
    }
    std::remove("sim_poll_test.bmp");
}
