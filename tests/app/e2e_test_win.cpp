// End-to-end: the real Quorvel.exe against the practice pond, driven as a user drives them.
//
// The cases of QuorvelEndToEnd run in the order written and share one Quorvel and, from the
// second refusal on, one pond: a user's afternoon, from the first look at the window to File > Exit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

#include "app/calibration_win.h"
#include "app/game_overlay_win.h"
#include "app/overlay_reading_win.h"
#include "app/practice_pond_win.h"
#include "app/quorvel_win.h"
#include "platform/win32/win_handles.h"
#include "support/build_paths_win.h"
#include "support/files.h"
#include "support/input_win.h"
#include "support/process_usage_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "ui/layout_win.h"

namespace e2e {
namespace {

using namespace test_support;

// Quorvel's working folder, where its frames and the pond's counters go: one for each run of
// this program (QUORVEL_E2E_WORK names it), so that runs side by side never share a file.
std::wstring WorkDir() {
    const wchar_t* name = _wgetenv(L"QUORVEL_E2E_WORK");
    const std::wstring dir = BinaryDir() + L"\\tests\\app\\" + (name && *name ? name : L"e2e-work");
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kGreen = Rgb(0, 128, 0);
constexpr std::uint32_t kDarkOrange = Rgb(255, 140, 0);
constexpr std::uint32_t kGold = Rgb(255, 215, 0);

const wchar_t kNotRunning[] = L"Not Running";
const wchar_t kStopping[] = L"Stopping in Progress, Waiting to Catch Last Fish!";

bool LabelShows(HWND label, std::uint32_t colour) {
    return !FindColour(CaptureScreen(WindowRectOf(label)), colour).empty();
}

std::uint32_t SysColour(int index) {
    const COLORREF c = GetSysColor(index);
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

class QuorvelEndToEnd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app = new Quorvel(QuorvelExe(), WorkDir()); }
    static void TearDownTestSuite() {
        delete pond;
        pond = nullptr;
        delete app;
        app = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(app && app->Ready()) << "Quorvel's main window never appeared"; }

    static void StartPond() {
        if (pond)
            return;
        PondOptions options;
        const RECT main = WindowRectOf(app->Window());
        options.position = {main.right + 20, 40};
        pond = new Pond(options, WorkDir() + L"\\pond-stats.txt", WorkDir());
    }

    // Closes the pond and opens another in its place with `options`, its counters in `statsName`.
    static void ReplacePond(PondOptions options, const std::wstring& statsName) {
        const RECT place = WindowRectOf(pond->Window());
        delete pond;
        pond = nullptr;
        ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 30s))
            << "the last pond's window outlives it";
        options.position = {place.left, place.top};
        pond = new Pond(options, WorkDir() + L"\\" + statsName, WorkDir());
        ASSERT_TRUE(pond->Ready()) << "the pond never opened";
    }

    // Presses Start as a user would and returns the message box it shows, closing it.
    static std::wstring RefusalOfStart() {
        app->Click(app->ByText(L"START - F2"));
        const auto box = app->WaitForMessageBox();
        if (!box)
            return L"(no message box)";
        EXPECT_EQ(box->title, L"");
        EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
        app->DismissMessageBox(*box);
        return box->text;
    }

    // The fishing cycles' "Scanning for Fish" lines in the log so far, of every session.
    // "Scanning for Fish" lines after the log's first `from` lines (the log's lines keep their
    // numbers once the control shows only its newest).
    static int ScanningLinesAfter(std::size_t from) {
        const auto lines = app->LogLines();
        return static_cast<int>(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                              lines.end(),
                                              [](const std::wstring& line) { return line.ends_with(L": Scanning for Fish"); }));
    }

    // Waits until a fishing cycle begun after the log's first `from` lines is under way: a stop
    // then has that cycle's search and watch to finish, seconds in which "Stopping ..." shows. A
    // stop in the pause after a catch, or before the first cycle, ends the session at once instead.
    static bool WaitForACycleUnderWay(std::size_t from) {
        return WaitFor([&] { return ScanningLinesAfter(from) > 0; }, 120s);
    }

    // F3 during a session, and its end, where the case does not look at the stopping state: a press
    // just as a cycle ends, in the pause after the catch the case waited for, ends the session at
    // once, and "Stopping ..." may come and go between two looks at the status. Either state after
    // "Running" shows that the press acted.
    static void StopWithF3() {
        ASSERT_EQ(app->Status(), L"Running") << "the session ended before F3\n" << app->Describe();
        ASSERT_TRUE(HoldKeyUntil(VK_F3, [] { return app->Status() != L"Running"; })) << app->Describe();
        ASSERT_TRUE(WaitFor([] { return app->Status() == kNotRunning; }, 60s)) << app->Describe();
    }

    static Quorvel* app;
    static Pond* pond;
    static Calibration calibration;
};

Quorvel* QuorvelEndToEnd::app = nullptr;
Pond* QuorvelEndToEnd::pond = nullptr;
Calibration QuorvelEndToEnd::calibration;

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

// The extent of a text in the layout font, as a label shows it on one line.
SIZE TextExtent(const std::wstring& text) {
    win::WindowDc screen;
    win::SelectGuard select(screen.get(), ui::LayoutFont());
    SIZE extent{};
    GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent;
}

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

// The share of one core that Quorvel uses while nobody touches it, from the system's per-thread
// times over ten seconds; the threads that used any of it are printed.
double IdleShareOfACore(Quorvel& quorvel) {
    WaitForInputIdle(quorvel.Proc().Handle(), 5000);
    const auto before = ThreadCpuTimes(quorvel.Proc());
    const std::uint64_t start = CpuTime(quorvel.Proc());
    const auto wallStart = std::chrono::steady_clock::now();
    WaitFor([] { return false; }, 10s);  // the measuring window itself
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = static_cast<double>(CpuTime(quorvel.Proc()) - start) / 1e7;
    std::printf("idle: %.3f s of processor time over %.1f s (%.2f%% of a core)\n", cpu, wall, 100 * cpu / wall);
    for (const auto& [thread, time] : ThreadCpuTimes(quorvel.Proc())) {
        const auto was = before.find(thread);
        const std::uint64_t used = time - (was == before.end() ? 0 : was->second);
        if (used > 0)
            std::printf("  thread %lu: %.3f s\n", static_cast<unsigned long>(thread), static_cast<double>(used) / 1e7);
    }
    EXPECT_GT(CpuTime(quorvel.Proc()), 0u) << "the process's processor time cannot be read";
    return cpu / wall;
}

// Quorvel runs beside a game: idle, it must leave the processor to it.
TEST_F(QuorvelEndToEnd, IdleMainWindowCostsUnderOnePercentOfACore) {
    EXPECT_LT(IdleShareOfACore(*app), 0.01);
}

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

// A top-level window of another program, with its own thread and message loop. Given `player`, it
// never keeps the foreground: each time it is brought forward it hands the foreground to `player`
// at once, as a player working in another program keeps taking it back.
class WindowOfItsOwn {
  public:
    explicit WindowOfItsOwn(const std::wstring& title, HWND player = nullptr) {
        HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, title, player, created] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"QuorvelTestOtherProgram";
            RegisterClassW(&windowClass);
            window_ = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      60, 60, 500, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(player));
            SetEvent(created);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        });
        WaitForSingleObject(created, INFINITE);
        CloseHandle(created);
    }
    ~WindowOfItsOwn() {
        if (IsWindow(window_))
            PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    WindowOfItsOwn(const WindowOfItsOwn&) = delete;
    WindowOfItsOwn& operator=(const WindowOfItsOwn&) = delete;
    HWND get() const { return window_; }

  private:
    static constexpr UINT kHandOverFront = WM_APP + 1;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const auto player = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && player) {
            PostMessageW(window, kHandOverFront, 0, 0);
        } else if (message == kHandOverFront) {
            SetForegroundWindow(player);
        } else if (message == WM_DESTROY) {
            PostQuitMessage(0);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::thread thread_;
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
    calibration = CalibrateAsUser(*app, *pond, [](const std::string& step) { std::printf("  %s\n", step.c_str()); });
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
        CalibrateByPicking(*app, *pond, [](const std::string& step) { std::printf("  %s\n", step.c_str()); });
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

// Text drawn in dark orange, allowing for smoothed edges of the glyphs.
bool IsDarkOrangeInk(std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r >= 200 && g >= 100 && g <= 180 && b <= 80;
}

TEST_F(QuorvelEndToEnd, StoppingShowsTheWholeStatusText) {
    ASSERT_TRUE(calibration.ok);
    const HWND stop = app->ByText(L"STOP - F3");
    const std::size_t scansFrom = app->LogLines().size();
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; })) << app->Describe();
    ASSERT_TRUE(WaitForACycleUnderWay(scansFrom)) << app->Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [&] { return app->Status() == kStopping; })) << app->Describe();
    const HWND label = app->StatusLabel();
    const std::wstring text = kStopping;
    const LONG whole = TextExtent(text).cx;
    const LONG lastWord = TextExtent(text.substr(0, text.rfind(L' ') + 1)).cx;
    const auto width = [&] { return WindowRectOf(label).right - WindowRectOf(label).left; };
    EXPECT_GE(width(), whole) << "the status label cuts its text";
    // What the user sees: the ink of the last word, "Fish!", where the text puts it.
    EXPECT_TRUE(WaitFor([&] {
        const Pixels shown = CaptureScreen(WindowRectOf(label));
        for (int y = 0; y < shown.height; ++y) {
            for (int x = lastWord; x < std::min<LONG>(whole, shown.width); ++x) {
                if (IsDarkOrangeInk(shown.At(x, y)))
                    return true;
            }
        }
        return false;
    })) << "the last word of \""
        << Narrow(text) << "\" is not on the screen";
    EXPECT_FALSE(IsWindowEnabled(stop));

    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 90s)) << app->Describe();
    EXPECT_FALSE(IsWindowEnabled(stop));
    EXPECT_LT(width(), whole) << "the label keeps the size of its longer text";
    EXPECT_GE(width(), TextExtent(kNotRunning).cx);
}

TEST_F(QuorvelEndToEnd, F2FishesUntilF3) {
    ASSERT_TRUE(calibration.ok);
    const HWND start = app->ByText(L"START - F2");
    const HWND stop = app->ByText(L"STOP - F3");
    const HWND screenShot = app->ByText(L"SCREENSHOT - F5");
    const int castsBefore = pond->Stat("casts");
    const int caughtBefore = pond->Stat("caught");
    const int lootedBefore = pond->Stat("looted");
    const std::size_t linesBefore = app->LogLines().size();
    // What the player copied before Start is still theirs after the session: its many captures
    // never touch the clipboard.
    const std::wstring copied = L"the player's own line, copied before Start";
    ASSERT_TRUE(PutClipboardText(copied));

    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app->StatusLabel(), kGreen); })) << "\"Running\" in green";
    EXPECT_FALSE(IsWindowEnabled(start));
    EXPECT_FALSE(IsWindowEnabled(screenShot));
    EXPECT_TRUE(IsWindowEnabled(stop));

    const bool fished = WaitFor(
        [&] { return pond->Stat("caught") - caughtBefore >= 3 && pond->Stat("looted") - lootedBefore >= 3; }, 300s);
    const auto stats = pond->Stats();
    std::printf("pond:");
    for (const auto& [key, value] : stats)
        std::printf(" %s=%d", key.c_str(), value);
    std::printf("\n");
    EXPECT_TRUE(fished) << "fewer than 3 fish caught and looted";

    // The stopping state is looked at below: F3 while a cycle is under way, not in the pause after
    // the last catch.
    ASSERT_TRUE(WaitForACycleUnderWay(app->LogLines().size())) << app->Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [&] { return app->Status() == kStopping; })) << app->Describe();
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app->StatusLabel(), kDarkOrange); })) << "stopping in dark orange";
    EXPECT_FALSE(IsWindowEnabled(start));
    EXPECT_FALSE(IsWindowEnabled(stop));

    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 60s));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(start) && IsWindowEnabled(screenShot); }));
    EXPECT_FALSE(IsWindowEnabled(stop));
    EXPECT_TRUE(WaitFor([&] { return LabelShows(app->StatusLabel(), kRed); }));

    // The session's lines, and one cast for each fishing cycle's scanning line: none after the stop.
    // The last line sums the session up, with the casts and clicks the pond counted.
    auto lines = app->LogLines();
    ASSERT_GE(lines.size(), linesBefore + 2);
    const std::wregex summaryLine(L"Session \\d+:\\d\\d:\\d\\d: (\\d+) casts, (\\d+) bobbers found, (\\d+) splashes "
                                  L"seen, (\\d+) clicks, \\d+ clicks an hour\\.");
    std::wsmatch summary;
    ASSERT_TRUE(std::regex_match(lines.back(), summary, summaryLine)) << Narrow(lines.back());
    const int summaryCasts = std::stoi(summary[1]), summaryClicks = std::stoi(summary[4]);
    lines.pop_back();
    const std::wregex cycleLine(L"\\d+:\\d+:\\d+: \\[USEFUL INFO\\] Current Cycle: \\d+, Cycle to Jump: \\d+");
    const std::wregex scanningLine(L"\\d+:\\d+:\\d+: Scanning for Fish");
    // A cast that caught nothing says why.
    const std::wregex failedLine(L"\\d+:\\d+:\\d+: (The sweep ended without the bobber: the bobber pixel never showed "
                                 L"the bobber colour\\.|The watch ended without a bite within the wait time\\.)");
    int scanning = 0;
    int cycles = 0;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        SCOPED_TRACE(Narrow(lines[i]));
        const bool isCycle = std::regex_match(lines[i], cycleLine);
        const bool isScanning = std::regex_match(lines[i], scanningLine);
        EXPECT_TRUE(isCycle || isScanning || std::regex_match(lines[i], failedLine));
        cycles += isCycle;
        scanning += isScanning;
    }
    EXPECT_GE(scanning, 3);
    EXPECT_GE(cycles, scanning);
    ASSERT_GE(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines[linesBefore].substr(0, 6), L"0:0:0:");
    EXPECT_NE(lines[linesBefore].find(L"Current Cycle: 1, Cycle to Jump: "), std::wstring::npos);
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") - castsBefore == scanning; }, 5s))
        << "casts " << pond->Stat("casts") - castsBefore << " for " << scanning << " fishing cycles";
    EXPECT_EQ(summaryCasts, scanning);
    const auto counted = pond->Stats();
    const int pondClicks = counted.at("caught") + counted.at("early") + counted.at("missed") - caughtBefore;
    EXPECT_GE(summaryClicks, pond->Stat("caught") - caughtBefore);
    EXPECT_LE(summaryClicks, pondClicks) << "clicks the pond never felt";
    EXPECT_EQ(ReadClipboardText(), std::optional<std::wstring>(copied)) << "the session replaced the player's clipboard";
}

// Lines of the log from line `from` on that begin with `prefix`.
int LinesStartingWith(const Quorvel& app, const std::wstring& prefix, std::size_t from = 0) {
    const auto lines = app.LogLines();
    int count = 0;
    for (std::size_t i = from; i < lines.size(); ++i)
        count += lines[i].rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// A frame file as another program holds it: open for reading only, sharing neither writing nor
// deleting; with `empty`, first cut to nothing (a sync or backup program that rewrites it).
win::KernelHandle HoldFile(const std::wstring& path, bool empty) {
    win::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | (empty ? GENERIC_WRITE : 0), FILE_SHARE_READ,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && empty)
        SetEndOfFile(file.get());
    return file;
}

// When the file was last written (0 when there is no such file).
std::uint64_t LastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The pixels of a frame file as Quorvel writes it: 54 bytes of header, 32-bit rows bottom-up.
std::optional<Pixels> ReadFrameFile(const std::wstring& path) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 54)
        return std::nullopt;
    const auto field = [&](std::size_t at) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    Pixels pixels;
    pixels.width = field(18);
    pixels.height = field(22);
    if (pixels.width <= 0 || pixels.height <= 0 ||
        bytes.size() < 54 + static_cast<std::size_t>(pixels.width) * pixels.height * 4)
        return std::nullopt;
    pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 54 +
                          static_cast<std::size_t>(pixels.height - 1 - y) * pixels.width * 4;
        for (int x = 0; x < pixels.width; ++x)
            pixels.argb[static_cast<std::size_t>(y) * pixels.width + x] = Rgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    }
    return pixels;
}

// A DWORD on the clipboard in a registered format, or nothing when the format is not there.
std::optional<DWORD> ClipboardDword(const wchar_t* formatName) {
    win::ClipboardSession clipboard;
    if (!clipboard.open())
        return std::nullopt;
    const HANDLE data = GetClipboardData(RegisterClipboardFormatW(formatName));
    if (!data || GlobalSize(data) < sizeof(DWORD))
        return std::nullopt;
    const auto* value = static_cast<const DWORD*>(GlobalLock(data));
    const DWORD result = value ? *value : 0xFFFFFFFF;
    GlobalUnlock(data);
    return result;
}

// F5 while another program holds the frame file without sharing: the log says so, not
// "Screenshot Taken!". With the file free again, the frame goes to the clipboard with the
// formats that keep it out of the clipboard history and the cloud clipboard, and pastes as the file.
TEST_F(QuorvelEndToEnd, ScreenshotReportsAHeldFrameFileAndKeepsFramesOutOfClipboardHistory) {
    ASSERT_TRUE(pond && pond->Ready());
    const std::wstring frameFile = WorkDir() + L"\\gameImage.bmp";
    const std::wstring failure = L"Screenshot Failed! Could not write gameImage.bmp: ";
    {
        const win::KernelHandle held(CreateFileW(frameFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        const std::size_t from = app->LogLines().size();
        ASSERT_TRUE(HoldKeyUntil(VK_F5, [&] { return LinesStartingWith(*app, failure, from) > 0; }))
            << app->Describe();
        EXPECT_EQ(LinesStartingWith(*app, L"Screenshot Taken!", from), 0) << "a failure reported as success";
    }

    const std::size_t from = app->LogLines().size();
    ASSERT_TRUE(HoldKeyUntil(VK_F5, [&] { return LinesStartingWith(*app, L"Screenshot Taken!", from) > 0; }));
    std::optional<Pixels> pasted;
    std::optional<Pixels> file;
    // The log line may come before the clipboard holds the frame: wait until the clipboard and the
    // file hold the same frame, with its formats.
    std::optional<DWORD> exclude, history, cloud;
    EXPECT_TRUE(WaitFor([&] {
        pasted = ReadClipboardBitmap();
        file = ReadFrameFile(frameFile);
        exclude = ClipboardDword(L"ExcludeClipboardContentFromMonitorProcessing");
        history = ClipboardDword(L"CanIncludeInClipboardHistory");
        cloud = ClipboardDword(L"CanUploadToCloudClipboard");
        return pasted && file && pasted->width == file->width && pasted->height == file->height &&
               pasted->argb == file->argb && exclude && history && cloud;
    })) << "the clipboard does not paste the frame file's pixels with the formats that keep it private";
    EXPECT_TRUE(exclude.has_value());
    EXPECT_EQ(history, std::optional<DWORD>(0));
    EXPECT_EQ(cloud, std::optional<DWORD>(0));
}

// During a session another program empties a frame file and holds it open for reading only: the
// frame file before the session starts, the masked frame once a watch has written it. No click
// comes while it is held, the log names the file once, and fishing goes on when it is let go.
TEST_F(QuorvelEndToEnd, FrameFilesHeldByAnotherProgramDuringASessionNeverClick) {
    ASSERT_TRUE(calibration.ok);
    for (const std::wstring name : {L"gameImage.bmp", L"gameImageCropped.bmp"}) {
        SCOPED_TRACE(Narrow(name));
        const std::wstring path = WorkDir() + L"\\" + name;
        const bool masked = name == L"gameImageCropped.bmp";
        const std::size_t linesBefore = app->LogLines().size();
        const auto clicks = [&] { return pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed"); };

        win::KernelHandle held;
        int clicksAtHold = clicks();
        int castsAtHold = pond->Stat("casts");
        if (!masked)
            held = HoldFile(path, true);
        const std::uint64_t before = LastWriteTime(path);
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
        if (masked) {
            // The first pass of a watch writes the masked frame anew.
            ASSERT_TRUE(WaitFor([&] { return LastWriteTime(path) != before; }, 120s))
                << app->Describe();
            // The session may be writing it again at this moment: hold it as soon as it is free.
            EXPECT_TRUE(WaitFor([&] {
                clicksAtHold = clicks();
                castsAtHold = pond->Stat("casts");
                held = HoldFile(path, true);
                return static_cast<bool>(held);
            }));
        }
        ASSERT_TRUE(held);
        // The cycle under way ends (its watch, if any, runs to its end) and the next one casts.
        const int castsWanted = castsAtHold + (masked ? 1 : 2);
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") >= castsWanted; }, 120s)) << app->Describe();
        EXPECT_EQ(clicks(), clicksAtHold) << "a click while the frame file was held";
        held = {};

        const int caught = pond->Stat("caught");
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") > caught; }, 180s)) << "no fish once the file was free";
        ASSERT_NO_FATAL_FAILURE(StopWithF3());

        const auto lines = app->LogLines();
        int named = 0;
        for (std::size_t i = linesBefore; i < lines.size(); ++i)
            named += lines[i].find(L"Could not write " + name + L": ") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(named, 1) << "the session names the file once";
    }
}

// The game minimised, then Start: the session restores it, sizes it and fishes. A game minimised
// from maximised (which the restore button brings back maximised) comes back in its normal place.
TEST_F(QuorvelEndToEnd, MinimisedGameIsRestoredAndFishes) {
    ASSERT_TRUE(calibration.ok);
    const HWND game = pond->Window();
    const RECT normal = WindowRectOf(game);
    const auto restoredInPlace = [&] {
        const RECT now = WindowRectOf(game);
        return !IsIconic(game) && !IsZoomed(game) && now.left == normal.left && now.top == normal.top &&
               now.right - now.left == 1024 && now.bottom - now.top == 768;
    };
    // Every state of the window the case sees from F2 on, with its time: a failure then tells a
    // window that never came back from one that went away again.
    std::string seen, last;
    std::chrono::steady_clock::time_point pressed;
    const auto look = [&] {
        const RECT now = WindowRectOf(game);
        const std::string state = std::to_string(now.left) + "," + std::to_string(now.top) + " " +
                                  std::to_string(now.right - now.left) + "x" + std::to_string(now.bottom - now.top) +
                                  (IsIconic(game) ? " minimised" : "") + (IsZoomed(game) ? " maximised" : "");
        if (state != last) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
            seen += "\n  at " + std::to_string(ms.count()) + " ms: " + state;
            last = state;
        }
        return restoredInPlace();
    };
    // F2 with the game minimised; true once it is back in its place and stays there while the
    // session's first cycle gets under way (its cast brings the game forward).
    const auto startAndSeeItBack = [&] {
        seen = last = "";
        pressed = std::chrono::steady_clock::now();
        const std::size_t scansFrom = app->LogLines().size();
        EXPECT_TRUE(HoldKeyUntil(VK_F2, [&] {
            look();
            return app->Status() == L"Running";
        }));
        const bool back = WaitFor(look);
        const bool underWay = WaitForACycleUnderWay(scansFrom);
        const bool stayed = look();
        EXPECT_TRUE(back && stayed) << "the game window, normal at " << normal.left << "," << normal.top
                                    << ", seen from F2 on:" << seen << "\n"
                                    << app->Describe();
        EXPECT_TRUE(underWay) << app->Describe();
        return back && stayed && underWay;
    };

    ShowWindow(game, SW_MAXIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsZoomed(game) != FALSE; }));
    ShowWindow(game, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(game) != FALSE; }));
    ASSERT_TRUE(startAndSeeItBack()) << "minimised from maximised";
    // A cycle is under way, so the stop shows until it has finished.
    app->Click(app->ByText(L"STOP - F3"));
    ASSERT_TRUE(WaitFor([&] { return app->Status() == kStopping; })) << app->Describe();
    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 60s)) << app->Describe();

    ShowWindow(game, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(game) != FALSE; }));
    const int caught = pond->Stat("caught");
    ASSERT_TRUE(startAndSeeItBack()) << "minimised from its normal place";
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") > caught; }, 180s)) << app->Describe();
    ASSERT_NO_FATAL_FAILURE(StopWithF3());
}

// The game's own light, Dark Mode checked: a sunlit cork that passes the mode's threshold while it
// rests is never taken for a splash, and the few blue-white droplets of a bite at dusk are seen.
// The calibration holds: the tooltip is the same in every scene.
TEST_F(QuorvelEndToEnd, DarkModeCatchesInSunlightAndAtDuskWithoutAnEarlyClick) {
    ASSERT_TRUE(calibration.ok);
    const HWND dark = app->ByText(L"Dark Mode");
    if (SendMessageW(dark, BM_GETCHECK, 0, 0) != BST_CHECKED)
        app->Click(dark);
    ASSERT_TRUE(WaitFor([&] { return SendMessageW(dark, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    for (const std::wstring scene : {L"sunlit", L"dusk"}) {
        SCOPED_TRACE(Narrow(scene));
        PondOptions options;
        options.scene = scene;
        options.biteMin = 9000;
        options.biteMax = 10000;
        ReplacePond(options, L"pond-stats-" + scene + L".txt");
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") >= 5 || pond->Stat("early") > 0; }, 300s))
            << app->Describe();
        ASSERT_NO_FATAL_FAILURE(StopWithF3());
        std::printf("%ls pond:", scene.c_str());
        for (const auto& [key, value] : pond->Stats())
            std::printf(" %s=%d", key.c_str(), value);
        std::printf("\n");
        EXPECT_GE(pond->Stat("caught"), 5);
        EXPECT_EQ(pond->Stat("early"), 0) << "clicked before the bite";
    }
}

// Each hotkey press acts once, when its key goes down, however long it is held, and never with Alt,
// Ctrl or a Windows key held: Alt+F4 closes the window in front and leaves Quorvel alone.
TEST_F(QuorvelEndToEnd, HotkeysActOncePerPressAndNeverWithAModifier) {
    ASSERT_TRUE(calibration.ok);
    ASSERT_TRUE(pond && pond->Ready());
    const std::size_t from = app->LogLines().size();
    const auto screenshots = [&] { return LinesStartingWith(*app, L"Screenshot Taken!", from); };
    // The game in front already: the screenshot's bringing it forward changes no focus.
    ASSERT_TRUE(BringToFront(pond->Window()));
    HoldKeyFor(VK_F5, 1500ms);
    ASSERT_TRUE(WaitFor([&] { return screenshots() > 0; })) << app->Describe();
    KeyDown(VK_CONTROL);
    HoldKeyFor(VK_F5, 60ms);
    KeyUp(VK_CONTROL);

    const std::wstring x = WindowText(app->ByPlace(71, 315)), y = WindowText(app->ByPlace(133, 315));
    {
        const WindowOfItsOwn notes(L"Notes");
        ASSERT_TRUE(BringToFront(notes.get()));
        KeyDown(VK_MENU);
        HoldKeyFor(VK_F4, 60ms);
        KeyUp(VK_MENU);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(notes.get()); })) << "Alt+F4 did not close the window in front";
    }
    // A plain press after them shows that the poller has looked past them.
    ASSERT_TRUE(BringToFront(app->Window()));
    HoldKeyFor(VK_F5, 60ms);
    ASSERT_TRUE(WaitFor([&] { return screenshots() >= 2; })) << app->Describe();
    EXPECT_EQ(screenshots(), 2) << "F5 held, Ctrl+F5 and F5 must take two screenshots";
    EXPECT_FALSE(app->Proc().WaitForExit(0ms)) << "Alt+F4 on another window restarted Quorvel";
    EXPECT_TRUE(IsWindow(app->Window()));
    EXPECT_EQ(WindowText(app->ByPlace(71, 315)), x);
    EXPECT_EQ(WindowText(app->ByPlace(133, 315)), y);
}

// File ▸ Show Whole Log… opens a window with every line of the log since Quorvel started, as many
// as the log counts (its note included, once the log is long), ending with the lines it shows.
TEST_F(QuorvelEndToEnd, ShowWholeLogOpensAWindowWithEveryLine) {
    const auto logLines = app->LogLines();
    ASSERT_FALSE(logLines.empty());
    ASSERT_TRUE(app->ChooseFileMenuItem(L"Show Whole Log\u2026"));
    HWND whole = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (whole = FindTopLevelOf(app->Proc().Id(), L"Quorvel Log")) != nullptr; }))
        << app->Describe();
    std::vector<std::wstring> lines;
    std::wstringstream text(WindowText(FindWindowExW(whole, nullptr, L"Edit", nullptr)));
    for (std::wstring line; std::getline(text, line);) {
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), logLines.size());
    const auto earlier = std::count(logLines.begin(), logLines.end(), std::wstring(Quorvel::kEarlierLogLine));
    EXPECT_TRUE(std::equal(logLines.begin() + earlier, logLines.end(), lines.begin() + earlier));
    PostMessageW(whole, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(whole); }));
}

// Every press of 60 ms acts: twenty sessions, each started by F2 and stopped by F3. The game here
// never keeps the foreground (the player works in Quorvel's window), so each session holds its
// input back and waits for the game, and F3 ends it at once.
TEST_F(QuorvelEndToEnd, TwentySessionsEachStartedByF2AndStoppedByF3) {
    ASSERT_TRUE(calibration.ok);
    delete pond;
    pond = nullptr;
    ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 30s))
        << "the pond's window outlives it";
    {
        const WindowOfItsOwn game(L"World of Warcraft", app->Window());
        for (int session = 1; session <= 20; ++session) {
            SCOPED_TRACE("session " + std::to_string(session));
            ASSERT_TRUE(BringToFront(app->Window()));
            HoldKeyFor(VK_F2, 60ms);
            ASSERT_TRUE(WaitFor([&] { return app->Status() == L"Running"; }, 10s)) << "F2 unseen: " << app->Describe();
            HoldKeyFor(VK_F3, 60ms);
            ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 30s)) << "F3 unseen: " << app->Describe();
        }
        const auto lines = app->LogLines();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::wstring& line) {
                                   return line.ends_with(L"The game window was not in front: keys and clicks were held "
                                                         L"back. Click into the game to go on.");
                               }),
                  lines.end());
    }
    ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }));
    StartPond();
    ASSERT_TRUE(pond && pond->Ready());
}

int LinesEndingWith(const std::vector<std::wstring>& lines, const std::wstring& ending) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.ends_with(ending); }));
}

// The counts of a session's summary line: casts, bobbers found, splashes seen, clicks.
std::optional<std::array<int, 4>> SummaryCounts(const std::wstring& line) {
    const std::wregex summary(
        LR"(Session \d+:\d\d:\d\d: (\d+) casts, (\d+) bobbers found, (\d+) splashes seen, (\d+) clicks, \d+ clicks an hour\.)");
    std::wsmatch m;
    if (!std::regex_match(line, m, summary))
        return std::nullopt;
    return std::array<int, 4>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

bool Checked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// "Listen for Splash" through the test bed's PulseAudio: a night pond, whose bites show no spray,
// gives five fish in five casts by ear, and the log names what it listens to; with another
// player's splashes, then music, on the same output, nothing is ever taken for a bite.
TEST_F(QuorvelEndToEnd, ListenForSplashCatchesAtNightAndTakesNothingElseForABite) {
    ASSERT_TRUE(calibration.ok);
    const HWND listen = app->ByText(L"Listen for Splash");
    app->Click(listen);
    ASSERT_TRUE(WaitFor([&] { return Checked(listen); }));
    struct Case {
        const wchar_t* noise;
        int casts;
    };
    for (const Case c : {Case{L"", 5}, Case{L"other", 3}, Case{L"music", 3}}) {
        SCOPED_TRACE(Narrow(std::wstring(L"noise ") + c.noise));
        PondOptions options;
        options.night = true;
        options.noise = c.noise;
        options.biteMin = 9000;
        options.biteMax = 10000;
        ReplacePond(options, L"pond-stats-night.txt");
        const std::size_t before = app->LogLines().size();
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") > c.casts || pond->Stat("early") > 0; }, 300s))
            << app->Describe();
        ASSERT_NO_FATAL_FAILURE(StopWithF3());
        const auto all = app->LogLines();
        const std::vector<std::wstring> lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                              all.end());
        std::printf("night pond, noise '%ls':", c.noise);
        for (const auto& [key, value] : pond->Stats())
            std::printf(" %s=%d", key.c_str(), value);
        std::printf("\n");
        EXPECT_EQ(pond->Stat("early"), 0) << app->Describe();
        EXPECT_GE(pond->Stat("caught"), c.casts) << app->Describe();
        EXPECT_EQ(LinesEndingWith(lines, L"Listening for the splash: Monitor of Speakers, everything the default "
                                         L"output plays."),
                  1)
            << app->Describe();
        EXPECT_GE(LinesEndingWith(lines, L"Clicked: the bite was heard."), c.casts) << app->Describe();
        // The session takes the sound in as it comes, the sweep included: none of it is ever dropped.
        EXPECT_EQ(LinesEndingWith(lines, L"the computer is too busy; close what you can."), 0) << app->Describe();
    }
    app->Click(listen);
    EXPECT_TRUE(WaitFor([&] { return !Checked(listen); }));
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

// "Whisper Sound" and "Logout in minutes" at one minute: a whisper forty seconds into the pond's
// life is said once in the log; after the minute Quorvel logs out of the game (the pond's chat line
// takes "/logout" and shows the login screen), types nothing after, and ends with its summary,
// whose casts and clicks are the pond's.
TEST_F(QuorvelEndToEnd, LogsOutAfterAMinuteAndSaysAWhisperOnce) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.biteMin = 9000;
    options.biteMax = 10000;
    options.whisperMs = 40000;
    ReplacePond(options, L"pond-stats-logout.txt");
    ASSERT_TRUE(pond && pond->Ready());
    const HWND whisper = app->ByText(L"Whisper Sound");
    const HWND logout = app->ByText(L"Logout in minutes: ");
    const HWND minutes = app->ByPlace(309, 455);
    app->Click(whisper);
    ASSERT_TRUE(WaitFor([&] { return Checked(whisper); }));
    app->Click(logout);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(minutes) != FALSE; }))
        << "Whisper Sound " << (Checked(whisper) ? "checked" : "unchecked") << ", Logout in minutes "
        << (Checked(logout) ? "checked" : "unchecked") << "\n"
        << app->Describe();
    app->TypeInto(minutes, L"1");
    ASSERT_TRUE(WaitFor([&] { return WindowText(minutes) == L"1"; }));
    const std::size_t before = app->LogLines().size();
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    EXPECT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 150s)) << app->Describe();
    const auto all = app->LogLines();
    const std::vector<std::wstring> lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                          all.end());
    ASSERT_GE(lines.size(), 2u) << app->Describe();
    EXPECT_EQ(LinesEndingWith(lines, L"A whisper came in."), 1) << app->Describe();
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(L"Logged out after 1 minutes.")) << app->Describe();
    const auto counts = SummaryCounts(lines.back());
    ASSERT_TRUE(counts.has_value()) << Narrow(lines.back());
    std::printf("logout pond:");
    for (const auto& [key, value] : pond->Stats())
        std::printf(" %s=%d", key.c_str(), value);
    std::printf("\n");
    EXPECT_EQ(pond->Stat("logout"), 1);
    EXPECT_EQ(pond->Stat("login_keys"), 0) << "typed into the login screen";
    EXPECT_EQ(pond->Stat("whispers"), 1);
    EXPECT_EQ((*counts)[0], pond->Stat("casts")) << Narrow(lines.back());
    EXPECT_EQ((*counts)[3], pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed")) << Narrow(lines.back());
    EXPECT_GE(pond->Stat("caught"), 1);

    app->Click(whisper);
    app->Click(logout);
    EXPECT_TRUE(WaitFor([&] { return !Checked(whisper) && !Checked(logout); }));
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

// The game disconnects before the session starts: each cast goes into the login screen's
// account-name field, no sweep finds a bobber, and after ten casts the session stops by itself.
TEST_F(QuorvelEndToEnd, ADisconnectStopsTheSessionAfterTenCasts) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.disconnectMs = 0;
    ReplacePond(options, L"pond-stats-disconnect.txt");
    ASSERT_TRUE(pond && pond->Ready());
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    EXPECT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 300s)) << app->Describe();
    const auto lines = app->LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(
        L"No bobber in 10 casts in a row: the session stopped. Is the character still at the water?"))
        << app->Describe();
    const auto counts = SummaryCounts(lines.back());
    ASSERT_TRUE(counts.has_value()) << Narrow(lines.back());
    EXPECT_EQ((*counts)[0], 10);
    EXPECT_EQ((*counts)[1], 0);
    EXPECT_EQ(pond->Stat("login_keys"), 10) << "keys after the session stopped, or casts lost";
    EXPECT_EQ(pond->Stat("casts"), 0);
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

// The game window closes during the sweep: the session ends before its next pointer move, key or
// click, and says why.
TEST_F(QuorvelEndToEnd, TheGameWindowClosingMidSweepEndsTheSession) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.landMs = 24 * 3600 * 1000;  // the bobber never lands: the sweeps go on
    options.closeMs = 20000;
    ReplacePond(options, L"pond-stats-close.txt");
    ASSERT_TRUE(pond && pond->Ready());
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 60s)) << app->Describe();
    POINT atClose{};
    GetCursorPos(&atClose);
    EXPECT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 30s)) << app->Describe();
    POINT atEnd{};
    GetCursorPos(&atEnd);
    EXPECT_EQ(atEnd.x, atClose.x) << "the pointer moved after the game was gone";
    EXPECT_EQ(atEnd.y, atClose.y) << "the pointer moved after the game was gone";
    const auto lines = app->LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].ends_with(L"The game window closed: the session stopped.")) << app->Describe();
    EXPECT_TRUE(SummaryCounts(lines.back()).has_value()) << Narrow(lines.back());
    delete pond;
    pond = nullptr;
    StartPond();
    ASSERT_TRUE(pond && pond->Ready());
}

// The steps the overlay's first line may read.
const std::vector<std::wstring> kOverlaySteps = {
    L"Casting", L"Searching for the bobber", L"Watching for a bite", L"Bite! Clicking",
    L"Clicked", L"Jumping",                  L"Waiting for the game"};

// What the overlay shows now, read off the screen over the game: its panel and first two lines.
struct OverlayReading {
    RECT panel{};  // in the game window's coordinates
    std::wstring step;
    std::wstring counts;
};

// With "Stopping" over the step once Stop was pressed (then the step reads "Stopping").
std::optional<OverlayReading> ReadOverlay(const Pixels& shot, int mostCasts, int mostFish) {
    const std::optional<RECT> panel = FindOverlayPanel(shot, {0, 0, shot.width, shot.height / 2});
    if (!panel)
        return std::nullopt;
    const bool stopping = ReadOverlayLine(shot, *panel, 0, {L"Stopping"}, ui::ScreenDpi()).has_value();
    const int first = stopping ? 1 : 0;
    const auto step = ReadOverlayLine(shot, *panel, first, kOverlaySteps, ui::ScreenDpi());
    const auto counts = ReadOverlayLine(shot, *panel, first + 1, CountLines(mostCasts, mostFish), ui::ScreenDpi());
    if (!step || !counts)
        return std::nullopt;
    return OverlayReading{*panel, stopping ? L"Stopping" : *step, *counts};
}

// "Overlay" checked: a session shows what it does over the game, read back from the screen; the
// view lets a click through to the game; the pixels the session reads (the watch square and the
// bobber colour position's pixel) are the same with the view shown and gone; unchecking it takes the
// view away at once, and checking it brings it back mid-session.
TEST_F(QuorvelEndToEnd, GameOverlayShowsTheSessionOverTheGameAndNothingOfItInWhatTheSessionReads) {
    ASSERT_TRUE(calibration.ok);
    PondOptions options;
    options.biteMin = 9000;
    options.biteMax = 10000;
    ReplacePond(options, L"pond-stats-overlay.txt");
    ASSERT_TRUE(pond && pond->Ready());
    const HWND box = app->ByText(L"Overlay");
    ASSERT_TRUE(box);
    app->Click(box);
    ASSERT_TRUE(WaitFor([&] { return Checked(box); }));
    const auto findView = [] { return FindTopLevel(L"Quorvel Overlay"); };
    EXPECT_EQ(findView(), nullptr) << "shown without a session";
    ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
    HWND view = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (view = findView()) != nullptr; })) << "no view over the game";
    const RECT game = WindowRectOf(pond->Window());
    EXPECT_TRUE(WaitFor([&] {
        const RECT v = WindowRectOf(findView());
        RECT inside{};
        return IntersectRect(&inside, &v, &game) && EqualRect(&inside, &v);
    })) << "the view is not on the game";
    EXPECT_EQ(GetWindowLongW(view, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW),
              WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW);

    // The view's step and counts as the screen shows them, while the session watches.
    std::optional<OverlayReading> reading;
    Pixels shown;
    const auto readWatching = [&] {
        shown = CaptureScreen(game);
        reading = ReadOverlay(shown, pond->Stat("casts") + 2, pond->Stat("caught") + 1);
        return reading && reading->step == L"Watching for a bite" && FindSquareOutline(shown).has_value();
    };
    ASSERT_TRUE(WaitFor(readWatching, 90s)) << (reading ? Narrow(reading->step + L" / " + reading->counts) : "no panel")
                                            << "\n" << app->Describe();
    std::printf("the overlay reads: %ls / %ls\n", reading->step.c_str(), reading->counts.c_str());
    EXPECT_EQ(reading->counts, CountLine(pond->Stat("casts"), pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed")));
    // The panel keeps to the top left, away from the tooltip's pixel.
    const POINT indicator{816, 650};
    EXPECT_FALSE(PtInRect(&reading->panel, indicator));
    const POINT onPanel{game.left + (reading->panel.left + reading->panel.right) / 2,
                        game.top + (reading->panel.top + reading->panel.bottom) / 2};
    EXPECT_EQ(GetAncestor(WindowFromPoint(onPanel), GA_ROOT), pond->Window()) << "the view takes the click";

    // Unchecked while the session watches: the view goes at once, and the square the session reads
    // and the tooltip's pixel are what they were with the view shown (the bobber rests until its
    // bite; a bite or a moved pointer in between makes the cycle's frames incomparable, and the next
    // watch is tried). The box is clicked as an accessibility tool clicks it, so that the pointer
    // stays on the bobber and the game in front.
    const auto toggle = [&] { SendMessageW(box, BM_CLICK, 0, 0); };
    bool compared = false;
    for (int attempt = 0; attempt < 4 && !compared; ++attempt) {
        if (attempt > 0) {
            toggle();
            ASSERT_TRUE(WaitFor([&] { return Checked(box) && findView() != nullptr; }));
            ASSERT_TRUE(WaitFor(readWatching, 60s)) << app->Describe();
        }
        const std::optional<RECT> outline = FindSquareOutline(shown);
        ASSERT_TRUE(outline.has_value());
        const int reach = app::GameOverlay::kOutlineGap + app::GameOverlay::kOutlineThickness;
        const RECT square{outline->left + reach, outline->top + reach, outline->right - reach, outline->bottom - reach};
        EXPECT_EQ(square.right - square.left, 101);
        EXPECT_EQ(square.bottom - square.top, 101);
        POINT pointerBefore{};
        GetCursorPos(&pointerBefore);
        const int bitesBefore = pond->Stat("bites");
        toggle();
        ASSERT_TRUE(WaitFor([&] { return findView() == nullptr; }, 2s)) << "the view stayed after unchecking";
        const Pixels gone = CaptureScreen(game);
        POINT pointerAfter{};
        GetCursorPos(&pointerAfter);
        if (pond->Stat("bites") != bitesBefore || pointerAfter.x != pointerBefore.x || pointerAfter.y != pointerBefore.y) {
            std::printf("watch %d not comparable: bites %d then %d, pointer %ld,%ld then %ld,%ld\n", attempt, bitesBefore,
                        pond->Stat("bites"), pointerBefore.x, pointerBefore.y, pointerAfter.x, pointerAfter.y);
            continue;
        }
        int differ = 0;
        for (int y = square.top; y < square.bottom; ++y) {
            for (int x = square.left; x < square.right; ++x)
                differ += shown.At(x, y) != gone.At(x, y);
        }
        EXPECT_EQ(differ, 0) << "pixels of the watch square differ with the view shown";
        EXPECT_EQ(shown.At(indicator.x, indicator.y), gone.At(indicator.x, indicator.y));
        const std::uint32_t whisper = Rgb(255, 128, 255);
        EXPECT_EQ(FindColour(shown, whisper).size(), FindColour(gone, whisper).size());
        compared = true;
    }
    EXPECT_TRUE(compared) << "every watch was cut short by its bite";

    // Checked again mid-session: the view is back. A right click at the panel's place reaches the
    // pond (which counts a click off the bobber as missed).
    toggle();
    ASSERT_TRUE(WaitFor([&] { return Checked(box) && findView() != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return ReadOverlay(CaptureScreen(game), 99, 99).has_value(); }, 10s));
    const int missedBefore = pond->Stat("missed");
    MovePointer(onPanel.x, onPanel.y);
    SendMouseButton(MOUSEEVENTF_RIGHTDOWN);
    SendMouseButton(MOUSEEVENTF_RIGHTUP);
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("missed") == missedBefore + 1; }, 5s)) << "the click never reached the pond";

    // Five fish, and the view counts the session's clicks (the one at the panel above was the
    // test's own).
    EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") >= 5; }, 300s)) << app->Describe();
    EXPECT_TRUE(WaitFor([&] {
        const int clicks = pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed") - 1;
        const auto now = ReadOverlay(CaptureScreen(game), pond->Stat("casts") + 2, clicks + 1);
        return now && now->counts == CountLine(pond->Stat("casts"), clicks);
    }, 20s)) << "the view does not show the clicks the pond counts";
    // F3 while a cycle is under way: the view says "Stopping" at once, while the session waits for
    // its last fish, and counts what the pond counts at every read.
    ASSERT_TRUE(WaitForACycleUnderWay(app->LogLines().size()));
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [&] { return app->Status() == kStopping; }));
    std::optional<OverlayReading> stopping;
    EXPECT_TRUE(WaitFor([&] {
        stopping = ReadOverlay(CaptureScreen(game), pond->Stat("casts") + 2, pond->Stat("caught") + 2);
        return (stopping && stopping->step == L"Stopping") || app->Status() == kNotRunning;
    }, 1s)) << "no \"Stopping\" on the view";
    ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 60s));
    // After the end, the session's summary as the log's last line gives it.
    const std::wstring summaryLine = app->LogLines().back();
    const auto counts = SummaryCounts(summaryLine);
    ASSERT_TRUE(counts.has_value()) << Narrow(summaryLine);
    const auto plural = [](int n, const wchar_t* one, const wchar_t* many) {
        return std::to_wstring(n) + L" " + (n == 1 ? one : many);
    };
    const std::wstring summary = plural((*counts)[2], L"splash", L"splashes") + L" seen, " +
                                 plural((*counts)[3], L"click", L"clicks");
    EXPECT_TRUE(WaitFor([&] {
        const Pixels shot = CaptureScreen(game);
        const std::optional<RECT> panel = FindOverlayPanel(shot, {0, 0, shot.width, shot.height / 2});
        return panel && ReadOverlayLine(shot, *panel, 2, {summary}, ui::ScreenDpi()).has_value();
    }, 2s)) << "the view does not sum the session up: " << Narrow(summary);
    EXPECT_EQ((*counts)[3], pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed") - 1)
        << "the session's clicks are the pond's, less the test's own";
    // (That the summary goes by itself after a few seconds, the overlay's own test shows; the box
    // unchecked below takes it away at once.)
    std::printf("overlay pond:");
    for (const auto& [key, value] : pond->Stats())
        std::printf(" %s=%d", key.c_str(), value);
    std::printf("\n");
    EXPECT_GE(pond->Stat("caught"), 5);
    EXPECT_EQ(pond->Stat("early"), 0);

    app->Click(box);
    EXPECT_TRUE(WaitFor([&] { return !Checked(box); }));
    EXPECT_TRUE(WaitFor([&] { return findView() == nullptr; }, 2s)) << "the view stayed after unchecking";
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

// After the screenshot, the colour picker, the overlay shown and closed, and sessions started and
// stopped, whatever those started has ended or waits: idle costs what it cost when fresh.
// How many times a case repeats what it checks, from the environment (a longer measurement sets
// more), `otherwise` when unset.
int RepeatsFromEnvironment(const wchar_t* name, int otherwise) {
    const wchar_t* text = _wgetenv(name);
    const int repeats = text && *text ? _wtoi(text) : otherwise;
    return repeats > 0 ? repeats : otherwise;
}

// Whether a case of this suite after the running one is still to run in this program.
bool LaterCasesRun() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestSuite* suite = unit.current_test_suite();
    bool later = false;
    for (int i = 0; suite && i < suite->total_test_count(); ++i) {
        const ::testing::TestInfo* info = suite->GetTestInfo(i);
        if (later && info->should_run())
            return true;
        later = later || info == unit.current_test_info();
    }
    return false;
}

// Sessions that end, listening and not, and File > Exit right after one, never fault. The test
// bed's prefix checks Quorvel's heap on every free, so memory that a session thread's end touches
// after it was freed faults at once; a fault ends the process, whose exit code says so, and winedbg
// prints where in the log. QUORVEL_SESSION_ENDINGS (sessions before each exit) and
// QUORVEL_EXITS_AFTER_SESSION (File > Exit, each followed by a fresh Quorvel calibrated again) make
// a longer run of it.
TEST_F(QuorvelEndToEnd, SessionEndingsAndFileExitRightAfterOneNeverFault) {
    ASSERT_TRUE(calibration.ok);
    ASSERT_TRUE(pond && pond->Ready());
    const int endings = RepeatsFromEnvironment(L"QUORVEL_SESSION_ENDINGS", 1);
    const int exits = RepeatsFromEnvironment(L"QUORVEL_EXITS_AFTER_SESSION", 1);
    const auto setListening = [](bool on) {
        const HWND listen = app->ByText(L"Listen for Splash");
        if (Checked(listen) != on)
            app->Click(listen);
        ASSERT_TRUE(WaitFor([&] { return Checked(listen) == on; }, 5s)) << app->Describe();
    };
    // A session whose first cycle is under way (its search and watch then run on the session
    // thread), stopped with F3 and waited for to its end.
    const auto sessionToItsEnd = [](bool listening) {
        const std::size_t from = app->LogLines().size();
        ASSERT_TRUE(BringToFront(app->Window()));
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [] { return app->Status() == L"Running"; })) << app->Describe();
        ASSERT_TRUE(WaitForACycleUnderWay(from)) << app->Describe();
        StopWithF3();
        ASSERT_FALSE(app->Proc().WaitForExit(0ms))
            << "Quorvel ended with a session (listening: " << listening << "), exit code "
            << app->Proc().ExitCode().value_or(0);
    };
    for (int round = 1; round <= exits; ++round) {
        SCOPED_TRACE("exit " + std::to_string(round) + " of " + std::to_string(exits));
        for (int session = 1; session <= endings; ++session) {
            SCOPED_TRACE("session " + std::to_string(session) + " of " + std::to_string(endings));
            const bool listening = session % 2 == 1;
            setListening(listening);
            sessionToItsEnd(listening);
            if (HasFatalFailure())
                return;
        }
        // The session right before the exit listens when the ones before it did not.
        const bool lastListening = endings % 2 == 0;
        setListening(lastListening);
        sessionToItsEnd(lastListening);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(app->ChooseFileMenuItem(L"Exit"));
        ASSERT_TRUE(app->Proc().WaitForExit(20s)) << "File > Exit left the process running";
        EXPECT_EQ(app->Proc().ExitCode().value_or(1), 0u) << "Quorvel did not end cleanly after File > Exit";
        // A fresh Quorvel, calibrated again (nothing is kept between runs), for the next round and
        // the cases after this one.
        delete app;
        app = new Quorvel(QuorvelExe(), WorkDir());
        ASSERT_TRUE(app->Ready()) << "Quorvel's main window never appeared";
        if (round == exits && !LaterCasesRun()) {
            calibration = Calibration{};  // the fresh one is not calibrated
            break;
        }
        calibration = CalibrateAsUser(*app, *pond, [](const std::string& step) { std::printf("  %s\n", step.c_str()); });
        ASSERT_TRUE(calibration.ok) << calibration.failure;
    }
}

TEST_F(QuorvelEndToEnd, IdleAfterEveryToolHasRunCostsUnderOnePercentOfACore) {
    ASSERT_TRUE(calibration.ok);
    EXPECT_LT(IdleShareOfACore(*app), 0.01);
}

// F4 held for two seconds restarts Quorvel once: the new instance, which finds F4 still down,
// does not take it for a press of its own.
TEST_F(QuorvelEndToEnd, RestartBringsUpAFreshInstanceAndExitEndsIt) {
    const HWND oldWindow = app->Window();
    ASSERT_TRUE(BringToFront(oldWindow));
    HoldKeyFor(VK_F4, 2s);
    EXPECT_TRUE(app->Proc().WaitForExit(20s)) << "the old instance is still running";
    if (calibration.ok && pond) {
        // The last frame the old instance captured (of the game window) outlives it on the clipboard.
        const RECT game = WindowRectOf(pond->Window());
        const auto frame = ReadClipboardBitmap();
        ASSERT_TRUE(frame.has_value()) << "the clipboard lost the last frame with the old instance";
        EXPECT_EQ(frame->width, game.right - game.left);
        EXPECT_EQ(frame->height, game.bottom - game.top);
    }
    HWND fresh = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (fresh = FindTopLevel(L"Quorvel", oldWindow)) != nullptr; }, 30s));
    delete app;
    app = new Quorvel(fresh);
    ExpectFirstDisplay(*app);
    if (pond) {
        // A press after the held F4 shows that the new instance's poller has looked past it.
        ASSERT_TRUE(BringToFront(fresh));
        HoldKeyFor(VK_F5, 60ms);
        EXPECT_TRUE(WaitFor([&] { return LinesStartingWith(*app, L"Screenshot Taken!") > 0; })) << app->Describe();
        EXPECT_FALSE(app->Proc().WaitForExit(0ms)) << "the new instance restarted again";
        EXPECT_EQ(FindTopLevel(L"Quorvel", fresh), nullptr) << "more than one new instance";
    }

    ASSERT_TRUE(app->ChooseFileMenuItem(L"Exit"));
    EXPECT_TRUE(app->Proc().WaitForExit(20s)) << "File > Exit left the process running";
}

}  // namespace
}  // namespace e2e
