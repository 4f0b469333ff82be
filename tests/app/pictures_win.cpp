#include "app/pictures_win.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/calibration_win.h"
#include "app/game_overlay_win.h"
#include "app/overlay_reading_win.h"
#include "app/practice_pond_win.h"
#include "app/quorvel_win.h"
#include "fishing/contract.h"
#include "pond/pond.h"
#include "support/build_paths_win.h"
#include "support/files.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "ui/layout_win.h"

namespace e2e {

using namespace test_support;

namespace {

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Asks the script to photograph `area` of the screen as NAME.png and waits until it has. `vary`
// names the parts of the area whose content changes from run to run with the timing alone (the
// log's times, the view's counts, the pond behind Quorvel's window): the check that the guide's
// pictures are current leaves them out (NAME.vary, one WxH+X+Y a line, in picture pixels).
bool Photograph(const std::wstring& folder, const std::wstring& name, RECT area, const std::vector<RECT>& vary = {}) {
    const std::wstring ready = folder + L"\\" + name + L".ready", done = folder + L"\\" + name + L".done";
    DeleteFileW(done.c_str());
    const auto geometry = [](RECT r, POINT origin) {
        return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
               std::to_string(r.left - origin.x) + "+" + std::to_string(r.top - origin.y);
    };
    std::string varying;
    for (const RECT& part : vary) {
        RECT inside{};
        if (IntersectRect(&inside, &part, &area))
            varying += geometry(inside, {area.left, area.top}) + "\n";
    }
    WriteWholeFile(folder + L"\\" + name + L".vary", varying);
    // The area is photographed once it has stopped changing for a while (its parts that vary
    // aside): a window just brought forward may still be painting its controls.
    const auto shot = [&] {
        Pixels pixels = CaptureScreen(area);
        for (const RECT& part : vary) {
            RECT inside{};
            if (!IntersectRect(&inside, &part, &area))
                continue;
            for (int y = inside.top - area.top; y < inside.bottom - area.top; ++y)
                std::fill_n(pixels.argb.begin() + static_cast<std::ptrdiff_t>(y) * pixels.width + (inside.left - area.left),
                            inside.right - inside.left, 0u);
        }
        return pixels.argb;
    };
    std::vector<std::uint32_t> last = shot();
    auto changedAt = std::chrono::steady_clock::now();
    WaitFor([&] {
        std::vector<std::uint32_t> now = shot();
        if (now != last) {
            last = std::move(now);
            changedAt = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - changedAt >= 400ms;
    }, 5s);
    WriteWholeFile(ready, geometry(area, {0, 0}));
    const bool taken = WaitFor([&] { return FileExists(done); }, 30s);
    DeleteFileW(ready.c_str());
    DeleteFileW(done.c_str());
    std::printf("pictures: %s %s\n", Narrow(name).c_str(), taken ? "taken" : "NOT taken");
    std::fflush(stdout);
    return taken;
}

// The inside of the view's panel below its first line (the step), in screen pixels: the counts
// and the rate there follow the clock. The first line ends at the first row of plain background
// after a row with text.
RECT PanelBelowFirstLine(const Pixels& shot, const RECT& panel, POINT origin) {
    const std::uint32_t back = Rgb(GetRValue(app::GameOverlay::kPanelBack), GetGValue(app::GameOverlay::kPanelBack),
                                   GetBValue(app::GameOverlay::kPanelBack));
    const auto plain = [&](int y) {
        for (int x = panel.left + 1; x < panel.right - 1; ++x) {
            if (shot.At(x, y) != back)
                return false;
        }
        return true;
    };
    int y = panel.top + 1;
    while (y < panel.bottom - 1 && plain(y))
        ++y;
    while (y < panel.bottom - 1 && !plain(y))
        ++y;
    return {origin.x + panel.left + 1, origin.y + y, origin.x + panel.right - 1, origin.y + panel.bottom - 1};
}

// True when `window` is in front and its title bar shows so. Without a window manager Wine may
// leave the frame of the window in front drawn as if it were behind: with `redraw` it is asked to
// draw it again as it stands, and the title bar is waited for.
bool DrawnInFront(HWND window, bool redraw) {
    if (GetForegroundWindow() != window)
        return false;
    if (redraw)
        SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
    const RECT at = WindowRectOf(window);
    const int x = at.left + (at.right - at.left) / 4;
    const int y = at.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    const COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
    const auto drawn = [&] { return ScreenPixel(x, y) == Rgb(GetRValue(active), GetGValue(active), GetBValue(active)); };
    return (redraw ? WaitFor(drawn, 5s) : drawn()) && GetForegroundWindow() == window;
}

// Quorvel's menu strip drawn at rest. Under Wine the pointer leaving the strip for another
// program's window (the pick window, the game) is not always told to it, and "File" may stay
// drawn as if the pointer were on it: it is told here, then drawn.
void MenuStripAtRest(const Quorvel& app) {
    if (const HWND strip = app.ByPlace(0, 0)) {
        SendMessageW(strip, WM_MOUSELEAVE, 0, 0);
        UpdateWindow(strip);
    }
}

RECT Union(RECT a, RECT b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The part of the pond that matters for the bobber: the scan area and the tooltip, with a margin.
RECT BobberArea(const Pond& pond) {
    const RECT game = WindowRectOf(pond.Window());
    const int margin = 24;
    return {game.left + fishing::kScanLeft - margin, game.top + fishing::kScanTop - margin - 40,
            game.left + pond::kTooltipRect.right + margin, game.top + pond::kTooltipRect.bottom + margin};
}

}  // namespace

int RunPictures(const std::wstring& folder) {
    const std::wstring work = folder + L"\\work";
    CreateDirectoryW(work.c_str(), nullptr);
    Quorvel app(QuorvelExe(), work);
    if (!app.Ready())
        return 1;
    PondOptions options;
    options.seed = 2024;
    options.position = {WindowRectOf(app.Window()).right + 20, 40};
    Pond pond(options, work + L"\\pond-stats.txt", work);
    if (!pond.Ready())
        return 1;
    int missing = 0;
    const auto photograph = [&](const wchar_t* name, RECT area, const std::vector<RECT>& vary = {}) {
        missing += Photograph(folder, name, area, vary) ? 0 : 1;
    };

    // Quorvel's own window as the player sees it while working in it: in front. Taken again when
    // another window (the pond, just started) came in front meanwhile.
    const auto photographInFront = [&](const wchar_t* name, const std::vector<RECT>& vary) {
        bool taken = false;
        for (int attempt = 0; attempt < 5 && !taken; ++attempt) {
            BringToFront(app.Window());
            WaitFor([&] { return GetForegroundWindow() == app.Window(); }, 5s);
            MenuStripAtRest(app);
            // Every control drawn again over the window's own background, in order: a window
            // brought forward over another may have painted its background over controls that
            // had already painted.
            RedrawWindow(app.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            taken = DrawnInFront(app.Window(), true) && Photograph(folder, name, WindowRectOf(app.Window()), vary) &&
                    DrawnInFront(app.Window(), false);
        }
        missing += taken ? 0 : 1;
    };
    // The pointer off Quorvel's window and the pond's, wherever an earlier program on this
    // display left it: on a control it would draw the control lit and open its tooltip.
    MovePointer(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    photographInFront(L"main-window", {});

    // The overlay over the pond as it opens, before anything else has run.
    const HWND overlayButton = app.ByText(L"SHOW FISHING\r\nOVERLAY");
    BringToFront(app.Window());
    app.Click(overlayButton);
    HWND frame = nullptr;
    if (WaitFor([&] { return (frame = FindWindowW(nullptr, L"Fish Scanner Window")) != nullptr; }, 10s)) {
        // Its four gold markers are painted (23 x 22 pixels each), wherever the frame now lies over
        // the game.
        if (!WaitFor([&] { return FindColour(CaptureScreen(WindowRectOf(frame)), Rgb(255, 215, 0)).size() == 4u * 23 * 22; },
                     20s))
        {
            const RECT at = WindowRectOf(frame);
            const std::optional<MessageBoxSeen> box = app.MessageBoxOpen() ? app.WaitForMessageBox(1s) : std::nullopt;
            std::printf("pictures: the overlay's markers did not show: frame %s at %ld,%ld %ldx%ld, %zu gold pixels%s%ls\n",
                        IsWindowVisible(frame) ? "visible" : "hidden", at.left, at.top, at.right - at.left,
                        at.bottom - at.top, FindColour(CaptureScreen(at), Rgb(255, 215, 0)).size(),
                        box ? ", message box: " : "", box ? box->text.c_str() : L"");
        }
        photograph(L"overlay", WindowRectOf(pond.Window()));
        app.Click(overlayButton);
        WaitFor([] { return FindWindowW(nullptr, L"Fish Scanner Window") == nullptr; }, 10s);
    } else {
        ++missing;
    }

    const Calibration calibration = CalibrateByPicking(
        app, pond,
        [&](const std::string& step) {
            std::printf("pictures:   %s\n", step.c_str());
            if (step == "pointer on the bobber: F5")
                photograph(L"frame", BobberArea(pond));
        },
        [&](HWND pickWindow) {
            WaitFor([] { return false; }, 300ms);  // the magnifier follows the pointer
            photograph(L"pick-window", WindowRectOf(pickWindow));
        });
    if (!calibration.ok) {
        std::printf("pictures: calibration failed: %s\n", calibration.failure.c_str());
        return 1;
    }

    const int caught = pond.Stat("caught");
    HoldKeyUntil(VK_F2, [&] { return app.Status() == L"Running"; });
    if (WaitFor([&] { return pond.Stat("caught") > caught; }, 240s)) {
        MenuStripAtRest(app);
        // The game is in front while the session fishes: Quorvel's frame drawn so, whatever Wine
        // last drew it as.
        if (GetForegroundWindow() != app.Window()) {
            SendMessageW(app.Window(), WM_NCACTIVATE, FALSE, 0);
            UpdateWindow(app.Window());
        }
        photograph(L"session", Union(WindowRectOf(app.Window()), WindowRectOf(pond.Window())),
                   {WindowRectOf(app.Log()), WindowRectOf(pond.Window())});
    } else {
        ++missing;
    }

    // "Overlay" checked during the session: the view over the game while the session watches, its
    // outline around the square. (Clicked without the pointer, which stays with the session.)
    const HWND overlayBox = app.ByText(L"Overlay");
    SendMessageW(overlayBox, BM_CLICK, 0, 0);
    const RECT game = WindowRectOf(pond.Window());
    // While the view says so: the panel's counts, which follow the clock.
    const auto watching = [&]() -> std::optional<RECT> {
        const Pixels shot = CaptureScreen(game);
        const auto panel = FindOverlayPanel(shot, {0, 0, shot.width, shot.height / 2});
        if (panel && FindSquareOutline(shot) &&
            ReadOverlayLine(shot, *panel, 0, {L"Watching for a bite"}, ui::ScreenDpi()))
            return PanelBelowFirstLine(shot, *panel, {game.left, game.top});
        return std::nullopt;
    };
    // Taken again when the watch ended while the picture was taken.
    bool taken = false;
    for (int attempt = 0; attempt < 5 && !taken; ++attempt) {
        std::optional<RECT> counts;
        if (!WaitFor([&] { return (counts = watching()).has_value(); }, 120s))
            break;
        taken = Photograph(folder, L"game-overlay", {game.left, game.top, game.right, game.top + 420}, {*counts}) &&
                watching();
    }
    missing += taken ? 0 : 1;
    SendMessageW(overlayBox, BM_CLICK, 0, 0);

    HoldKeyUntil(VK_F3, [&] { return app.Status() != L"Running"; });
    WaitFor([&] { return app.Status() == L"Not Running"; }, 60s);

    // The options a player sets before leaving a session alone.
    app.Click(app.ByText(L"Whisper Sound"));
    app.Click(app.ByText(L"Logout in minutes: "));
    const HWND minutes = app.ByPlace(309, 455);
    WaitFor([&] { return IsWindowEnabled(minutes) != FALSE; }, 5s);
    app.TypeInto(minutes, L"60");
    WaitFor([&] { return WindowText(minutes) == L"60"; }, 5s);
    // Tab takes the focus on, out of the box: its caret blinks, and a picture would catch it or not.
    const auto focused = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(app.Window(), nullptr), &info) ? info.hwndFocus : nullptr;
    };
    HoldKeyFor(VK_TAB, 60ms);
    WaitFor([&] { return focused() != minutes; }, 5s);
    photographInFront(L"options", {WindowRectOf(app.Log())});
    app.ChooseFileMenuItem(L"Exit");
    app.Proc().WaitForExit(10s);
    return missing == 0 ? 0 : 1;
}

}  // namespace e2e
