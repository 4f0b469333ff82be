// End-to-end: Start refused until there is a game, a bobber colour and a position it can use; the
// calibration as a player makes it (the ink and Enter, then the pick from the frame); and the
// fishing overlay, which shows where the sweep looks and keeps Start refused while it is open.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;

constexpr std::uint32_t kGold = Rgb(255, 215, 0);

// A window of File Explorer's folder class, titled as Explorer titles a folder named after the game.
class FolderWindow {
  public:
    FolderWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"CabinetWClass";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, L"CabinetWClass", L"World of Warcraft", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                  600, 400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~FolderWindow() {
        if (window_)
            DestroyWindow(window_);
    }
    FolderWindow(const FolderWindow&) = delete;
    FolderWindow& operator=(const FolderWindow&) = delete;
    HWND get() const { return window_; }

  private:
    HWND window_ = nullptr;
};

TEST_F(QuorvelEndToEnd, StartIsRefusedWithoutTheGameWindow) {
    ASSERT_EQ(FindTopLevel(L"World of Warcraft"), nullptr) << "a game window is already open";
    {
        // A folder window that bears the game's title is not the game.
        const FolderWindow folder;
        ASSERT_TRUE(folder.get());
        EXPECT_EQ(RefusalOfStart(), L"Error! Please open 'World of Warcraft'.");
    }
    // The position is blank too: the first failing check wins.
    EXPECT_EQ(RefusalOfStart(), L"Error! Please open 'World of Warcraft'.");
    // F2 presses Start just as well.
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->MessageBoxOpen(); })) << app->Describe();
    const auto box = app->WaitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, L"Error! Please open 'World of Warcraft'.");
    app->DismissMessageBox(*box);
    EXPECT_EQ(app->Status(), kNotRunning);
}

TEST_F(QuorvelEndToEnd, StartIsRefusedWithoutABobberColour) {
    StartPond();
    ASSERT_TRUE(pond && pond->Ready()) << "the pond never opened";
    EXPECT_EQ(RefusalOfStart(), L"Error! You must set a 'Bobber Color'.");
}

// Before any screenshot there is no frame: the pick says how to make one instead of opening.
TEST_F(QuorvelEndToEnd, PickWithoutAFrameSaysHowToMakeOne) {
    const std::wstring frame = WorkDir() + L"\\gameImage.bmp";
    DeleteFileW(frame.c_str());  // one an earlier run left
    ASSERT_EQ(GetFileAttributesW(frame.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(app->ChooseFileMenuItem(L"Pick Bobber Pixel\u2026"));
    const auto box = app->WaitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text,
              L"Error! There is no frame to pick from yet.\nCast, put the pointer on the bobber and press F5, then pick "
              L"the pixel.");
    app->DismissMessageBox(*box);
    EXPECT_FALSE(PickPixelWindow(*app));
}

TEST_F(QuorvelEndToEnd, CalibrationAsAUserDoesIt) {
    ASSERT_TRUE(pond && pond->Ready());
    calibration = CalibrateAsUser(*app, *pond, PrintStep);
    ASSERT_TRUE(calibration.ok) << calibration.failure;
    EXPECT_TRUE(calibration.clipboardHeldFrame) << "the clipboard's bitmap is not the game window's frame";
    const auto lines = app->LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"Screenshot Taken!"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"Press the 'Enter' Key to Select the Color"), lines.end());
    // The frame file is in Quorvel's working directory.
    EXPECT_NE(GetFileAttributesW((WorkDir() + L"\\gameImage.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The calibration a player makes now: F5 with the pointer on the bobber, the indicator pixel
// clicked in the pick window (the frame at one screen pixel per frame pixel at any DPI), Start.
TEST_F(QuorvelEndToEnd, CalibrationByPickingFromTheFrameFishes) {
    ASSERT_TRUE(pond && pond->Ready());
    const Calibration picked =
        CalibrateByPicking(*app, *pond, PrintStep);
    ASSERT_TRUE(picked.ok) << picked.failure << "\n" << app->Describe();
    // The swatch repaints when Quorvel's window gets to it, which on a busy machine can be after
    // the pick window has gone.
    Pixels swatch;
    EXPECT_TRUE(WaitFor([&] {
        swatch = CaptureScreen(WindowRectOf(app->ByPlace(85, 265)));
        return swatch.width > 0 && swatch.At(swatch.width / 2, swatch.height / 2) == pond->Indicator();
    }, 10s)) << "the swatch shows " << (swatch.width > 0 ? swatch.At(swatch.width / 2, swatch.height / 2) : 0u)
             << ", not the colour " << pond->Indicator();
    const std::uint32_t c = pond->Indicator();
    const std::wstring line = L"Bobber pixel set from the frame: X " + std::to_wstring(picked.position.x) + L", Y " +
                              std::to_wstring(picked.position.y) + L", colour " + std::to_wstring(c >> 16 & 0xFF) +
                              L", " + std::to_wstring(c >> 8 & 0xFF) + L", " + std::to_wstring(c & 0xFF);
    const auto lines = app->LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << Narrow(line);

    const int caught = pond->Stat("caught");
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; })) << app->Describe();
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") > caught; }, 180s)) << app->Describe();
    ASSERT_NO_FATAL_FAILURE(StopWithF3());
}

// "Logout in minutes": its box is enabled only while it is checked, and a checked box whose
// minutes are not 1 to 1440 refuses the start, saying what to type.
TEST_F(QuorvelEndToEnd, StartIsRefusedForLogoutMinutesOutOfRange) {
    ASSERT_TRUE(calibration.ok);
    const HWND logout = app->ByText(L"Logout in minutes: ");
    const HWND minutes = app->ByPlace(309, 455);
    EXPECT_FALSE(IsWindowEnabled(minutes));
    app->Click(logout);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(minutes) != FALSE; })) << "checking it enables the minutes";
    for (const wchar_t* typed : {L"", L"0", L"1441"}) {
        SCOPED_TRACE(Narrow(typed));
        app->TypeInto(minutes, typed);
        ASSERT_TRUE(WaitFor([&] { return WindowText(minutes) == typed; }));
        EXPECT_EQ(RefusalOfStart(), L"Error! 'Logout in minutes' Must Be a Number\nFrom 1 to 1440.");
    }
    app->Click(logout);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowEnabled(minutes); }));
    EXPECT_EQ(SendMessageW(logout, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(QuorvelEndToEnd, StartIsRefusedForABlankOrTooLargePosition) {
    ASSERT_TRUE(calibration.ok);
    const HWND xBox = app->ByPlace(71, 315);
    const HWND yBox = app->ByPlace(133, 315);
    const wchar_t* blank = L"Error! 'Bobber Color Position' Cannot be Blank.";
    const wchar_t* tooLarge = L"Error! 'Bobber Color Position' Cannot be\nGreater than 'X: 1024' or 'Y: 768'.";
    struct Case {
        const wchar_t* x;
        const wchar_t* y;
        bool pasted;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"", L"", false, blank},
        {L"0", L"400", false, blank},
        {L"1025", L"400", false, tooLarge},
        {L"500", L"769", false, tooLarge},
        {L"12ab", L"400", true, blank},        // pasted text that is no number counts as 0
        {L"4294967396", L"400", true, blank},  // beyond 32 bits: no number either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.x) + "," + Narrow(c.y));
        if (c.pasted) {
            app->Paste(xBox, c.x);
            app->Paste(yBox, c.y);
        } else {
            app->TypeInto(xBox, c.x);
            app->TypeInto(yBox, c.y);
        }
        ASSERT_TRUE(WaitFor([&] { return WindowText(xBox) == c.x && WindowText(yBox) == c.y; }));
        EXPECT_EQ(RefusalOfStart(), c.message);
    }
    app->TypeInto(xBox, std::to_wstring(calibration.position.x));
    app->TypeInto(yBox, std::to_wstring(calibration.position.y));
    ASSERT_TRUE(WaitFor([&] { return WindowText(yBox) == std::to_wstring(calibration.position.y); }));
}

TEST_F(QuorvelEndToEnd, OverlayLiesOverTheGameAndBlocksStart) {
    ASSERT_TRUE(calibration.ok);
    const HWND button = app->ByText(L"SHOW FISHING\r\nOVERLAY");
    ASSERT_TRUE(button);
    app->Click(button);
    HWND frame = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTopLevel(L"Fish Scanner Window")) != nullptr; }));
    EXPECT_EQ(WindowText(button), L"CLOSE FISHING\n OVERLAY");
    // Over the game's outer rectangle, whose corner the bobber search counts its columns and rows
    // from: the markers stand where the sweep looks, whatever the title bar and frame.
    const RECT game = WindowRectOf(pond->Window());
    ASSERT_TRUE(WaitFor([&] {
        const RECT r = WindowRectOf(frame);
        return r.left == game.left && r.top == game.top;
    })) << "the frame is at "
        << WindowRectOf(frame).left << "," << WindowRectOf(frame).top << ", the game's outer corner at " << game.left
        << "," << game.top
        << (app->MessageBoxOpen() ? "; a message box is open: " + Narrow(app->WaitForMessageBox()->text) : "");
    const RECT r = WindowRectOf(frame);
    EXPECT_EQ(r.right - r.left, 1024);
    EXPECT_EQ(r.bottom - r.top, 768);
    EXPECT_TRUE(GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Four gold markers, 23 x 22 each; between them the game shows through.
    Pixels shot;
    WaitFor([&] {
        shot = CaptureScreen(r);
        return FindColour(shot, kGold).size() == 4u * 23 * 22;
    });
    for (const POINT m : {POINT{335, 84}, POINT{662, 84}, POINT{335, 242}, POINT{662, 242}}) {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
        EXPECT_EQ(shot.At(m.x, m.y), kGold);
        EXPECT_EQ(shot.At(m.x + 22, m.y + 21), kGold);
        EXPECT_NE(shot.At(m.x - 1, m.y), kGold);
        EXPECT_NE(shot.At(m.x + 23, m.y + 21), kGold);
    }
    EXPECT_EQ(FindColour(shot, kGold).size(), 4u * 23 * 22);
    // The frame's background is its transparency key: none of it is seen over the game.
    EXPECT_LT(FindColour(shot, SysColour(COLOR_BTNFACE)).size(), shot.argb.size() / 100)
        << "the frame's background is not see-through";

    EXPECT_EQ(RefusalOfStart(),
              L"Error! Fishing Overlay Must Be Closed, Please Select\n'Close Fishing Overlay' to close the Overlay.");

    app->Click(button);
    EXPECT_TRUE(WaitFor([&] { return FindTopLevel(L"Fish Scanner Window") == nullptr; }));
    EXPECT_EQ(WindowText(button), L"SHOW FISHING\n OVERLAY");
}

}  // namespace

}  // namespace e2e
