// End-to-end, the afternoon's start: Quorvel's main window as it first shows, control by control,
// and what it costs idle on a desktop nothing ran on before.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "ui/layout_win.h"

namespace e2e {

using namespace test_support;

namespace {

struct Expected {
    const wchar_t* text;
    int x, y, width, height;  // designed, at the 6 x 13 cell
    bool enabled;
    int checked;  // -1: not a check box
    bool sizedToText = false;
};

// Every control at first display, in the main window's client coordinates at the designed cell
// (controls of a group box at the box's place plus their own).
const Expected kFirstDisplay[] = {
    {L"", 0, 0, 395, 24, true, -1},  // the menu strip
    {L" Quorvel v2.0.1", 216, 11, 84, 13, true, -1, true},
    {L" (BETA) ", 297, 11, 47, 13, true, -1, true},
    {L"", 34, 35, 326, 176, true, -1},  // the log
    {L"Bobber Setup", 34, 227, 160, 168, true, -1},
    {L"Bobber Color:", 54, 249, 71, 13, true, -1, true},
    {L"", 57, 265, 27, 28, true, -1},  // the ink button
    {L"", 85, 265, 88, 28, true, -1},  // the swatch
    {L"Bobber Color Position:", 54, 299, 111, 13, true, -1, true},
    {L"X:", 54, 318, 17, 13, true, -1, true},
    {L"", 71, 315, 40, 20, true, -1},
    {L"Y:", 116, 318, 17, 13, true, -1, true},
    {L"", 133, 315, 40, 20, true, -1},
    {L"Bobber Splash Mode:", 53, 344, 109, 13, true, -1, true},
    {L"Dark Mode", 57, 360, 79, 17, true, 1},
    {L"SCREENSHOT - F5", 199, 232, 160, 33, true, -1},
    {L"Fish Scanner Area", 200, 272, 160, 123, true, -1},
    {L"SHOW FISHING\r\nOVERLAY", 218, 311, 125, 56, true, -1},
    {L"Settings", 34, 401, 326, 118, true, -1},
    {L"Autoloot", 67, 430, 65, 17, true, 1},
    {L"Whisper Sound", 67, 457, 99, 17, true, 0},
    {L"Overlay", 67, 483, 62, 17, true, 0},
    {L"Listen for Splash", 200, 483, 103, 17, true, 0},
    {L"Fishing Wait Time:", 200, 430, 113, 17, true, 0},
    {L"17", 309, 428, 34, 20, false, -1},
    {L"Logout in minutes: ", 200, 457, 115, 17, true, 0},
    {L"", 309, 455, 34, 20, false, -1},
    {L"Status:", 31, 526, 40, 13, true, -1, true},
    {L"Not Running", 68, 526, 67, 13, true, -1, true},
    {L"START - F2", 34, 542, 160, 52, true, -1},
    {L"STOP - F3", 200, 542, 160, 23, false, -1},
    {L"RESTART - F4", 200, 571, 160, 23, true, -1},
};

}  // namespace

// The window and its controls at the layout font's cell: at 96 DPI that cell is the design's 6 x 13
// whatever the user's message font, and every place and size is the table's own; at a higher DPI
// each is scaled by the cell (a pixel of rounding either way, as a group box's controls are scaled
// apart from the box). Self-sizing labels are as wide as their text at least.
void ExpectFirstDisplay(Quorvel& app) {
    const ui::LayoutScale& scale = ui::Layout();
    const SIZE cell = scale.Cell();
    const int dpi = ui::ScreenDpi();
    std::printf("desktop: %d DPI, layout cell %ld x %ld\n", dpi, cell.cx, cell.cy);
    if (dpi == USER_DEFAULT_SCREEN_DPI) {
        EXPECT_EQ(cell.cx, 6);
        EXPECT_EQ(cell.cy, 13);
    } else {
        // The font grows with the DPI, and the cell with it.
        EXPECT_GE(cell.cx * USER_DEFAULT_SCREEN_DPI, 6 * dpi * 9 / 10);
        EXPECT_GE(cell.cy * USER_DEFAULT_SCREEN_DPI, 13 * dpi * 9 / 10);
    }
    const int slack = dpi == USER_DEFAULT_SCREEN_DPI ? 0 : 1;
    RECT client{};
    GetClientRect(app.Window(), &client);
    EXPECT_EQ(client.right, scale.X(395));
    EXPECT_EQ(client.bottom, scale.Y(606));
    const LONG style = GetWindowLongW(app.Window(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border must not size";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);

    const auto controls = app.Controls();
    const auto within = [&](LONG actual, int expected) { return std::abs(actual - expected) <= slack; };
    for (const Expected& e : kFirstDisplay) {
        SCOPED_TRACE(Narrow(e.text) + " at " + std::to_string(e.x) + "," + std::to_string(e.y));
        const auto it = std::find_if(controls.begin(), controls.end(), [&](const Control& c) {
            return within(c.rect.left, scale.X(e.x)) && within(c.rect.top, scale.Y(e.y)) && c.text == e.text;
        });
        ASSERT_NE(it, controls.end()) << "no such control";
        const LONG width = it->rect.right - it->rect.left;
        const LONG height = it->rect.bottom - it->rect.top;
        if (e.sizedToText) {
            const SIZE text = TextExtent(e.text);
            EXPECT_GE(width, text.cx) << "the label cuts its text";
            EXPECT_GE(height, text.cy);
            EXPECT_TRUE(within(height, scale.Y(e.height)));
        } else {
            EXPECT_TRUE(within(width, scale.X(e.width))) << width << " wide";
            EXPECT_TRUE(within(height, scale.Y(e.height))) << height << " high";
        }
        EXPECT_EQ(it->enabled, e.enabled);
        EXPECT_TRUE(it->visible);
        if (e.checked >= 0) {
            EXPECT_EQ(SendMessageW(it->handle, BM_GETCHECK, 0, 0), e.checked);
        }
    }
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app.StatusLabel(), kRed); }, 5s)) << "\"Not Running\" in red";
    const Pixels swatch = CaptureScreen(WindowRectOf(app.ByPlace(85, 265)));
    ASSERT_GT(swatch.width, 0);
    EXPECT_EQ(swatch.At(swatch.width / 2, swatch.height / 2), SysColour(COLOR_WINDOWTEXT));
}

namespace {

TEST_F(QuorvelEndToEnd, FirstDisplayShowsTheDefaultsAndCannotBeResized) {
    EXPECT_EQ(WindowText(app->Window()), L"Quorvel");
    ExpectFirstDisplay(*app);

    const RECT before = WindowRectOf(app->Window());
    SendMessageW(app->Window(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    PumpMessages();
    EXPECT_FALSE(IsZoomed(app->Window()));
    const RECT after = WindowRectOf(app->Window());
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// Quorvel runs beside a game: idle, it must leave the processor to it.
TEST_F(QuorvelEndToEnd, IdleMainWindowCostsUnderOnePercentOfACore) {
    EXPECT_LT(IdleShareOfACore(*app), 0.01);
}

}  // namespace

}  // namespace e2e
