#include "app/calibration_win.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/frame_viewer_win.h"
#include "pond/pond.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {

using namespace test_support;

namespace {

int CountLines(const Quorvel& app, const std::wstring& line) {
    const auto lines = app.LogLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Moves the pointer over the water until the game shows the bobber's tooltip where it always shows
// it, as a user looks for the bobber. True when the pointer rests on it.
bool PointAtBobber(const Pond& pond) {
    const RECT game = WindowRectOf(pond.Window());
    const RECT tooltip = {game.left + pond::kTooltipRect.left, game.top + pond::kTooltipRect.top,
                          game.left + pond::kTooltipRect.right, game.top + pond::kTooltipRect.bottom};
    const auto tooltipShown = [&] { return !FindColour(CaptureScreen(tooltip), pond.Indicator()).empty(); };
    // Hot areas are at least 36 x 26 pixels: this grid touches every one in the landing area.
    for (int y = pond::kLandingArea.top + 10; y < pond::kLandingArea.bottom; y += 20) {
        for (int x = pond::kLandingArea.left + 15; x < pond::kLandingArea.right; x += 30) {
            MovePointer(game.left + x, game.top + y);
            if (WaitFor(tooltipShown, 80ms))
                return true;
        }
    }
    return false;
}

}  // namespace

Calibration CalibrateAsUser(Quorvel& app, Pond& pond, const std::function<void(const std::string&)>& note) {
    Calibration result;
    const RECT game = WindowRectOf(pond.Window());
    std::optional<Pixels> frame;
    std::vector<POINT> indicatorPixels;
    for (int attempt = 1; attempt <= 5 && indicatorPixels.empty(); ++attempt) {
        note("cast and look for the bobber (attempt " + std::to_string(attempt) + ")");
        BringToFront(pond.Window());
        const int landed = pond.Stat("landed");
        PressKey('1');
        if (!WaitFor([&] { return pond.Stat("landed") > landed; }, 5s)) {
            note("no bobber landed (the foreground is \"" + Narrow(WindowText(GetForegroundWindow())) + "\")");
            continue;
        }
        if (!PointAtBobber(pond)) {
            note("the pointer found no bobber on the water");
            continue;
        }

        note("pointer on the bobber: F5");
        const int shots = CountLines(app, L"Screenshot Taken!");
        if (!HoldKeyUntil(VK_F5, [&] { return CountLines(app, L"Screenshot Taken!") > shots; })) {
            result.failure = "F5 took no screenshot";
            return result;
        }
        frame = ReadClipboardBitmap();
        if (!frame) {
            result.failure = "the clipboard holds no bitmap after F5";
            return result;
        }
        result.clipboardHeldFrame = frame->width == game.right - game.left && frame->height == game.bottom - game.top;
        indicatorPixels = FindColour(*frame, pond.Indicator());
    }
    if (indicatorPixels.empty()) {
        result.failure = "no frame showed the bobber's tooltip";
        return result;
    }
    // The middle of the block of indicator colour.
    std::sort(indicatorPixels.begin(), indicatorPixels.end(),
              [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    result.position = indicatorPixels[indicatorPixels.size() / 2];

    note("frame in a viewer; ink button; point at the indicator pixel; Enter");
    FrameViewer viewer(*frame, {game.left, game.top});
    const HWND inkButton = app.ByPlace(57, 265);
    const HWND swatch = app.ByPlace(85, 265);
    const int prompts = CountLines(app, L"Press the 'Enter' Key to Select the Color");
    app.Click(inkButton);
    if (!WaitFor([&] {
            return CountLines(app, L"Press the 'Enter' Key to Select the Color") > prompts &&
                   !IsWindowEnabled(inkButton);
        })) {
        result.failure = "the ink button started no picker";
        return result;
    }
    MovePointer(game.left + result.position.x, game.top + result.position.y);
    const RECT swatchRect = WindowRectOf(swatch);
    const auto swatchShows = [&](std::uint32_t colour) {
        const Pixels shown = CaptureScreen(swatchRect);
        return shown.width > 0 && shown.At(shown.width / 2, shown.height / 2) == colour;
    };
    if (!WaitFor([&] { return swatchShows(pond.Indicator()); })) {
        result.failure = "the swatch never showed the indicator colour";
        return result;
    }
    if (!HoldKeyUntil(VK_RETURN, [&] { return IsWindowEnabled(inkButton) != FALSE; })) {
        result.failure = "Enter did not end the picker";
        return result;
    }
    result.colour = pond.Indicator();

    note("type the position " + std::to_string(result.position.x) + "," + std::to_string(result.position.y));
    const HWND xBox = app.ByPlace(71, 315);
    const HWND yBox = app.ByPlace(133, 315);
    // A slip of the finger on the way: the boxes take digits only.
    app.TypeInto(xBox, L"-x." + std::to_wstring(result.position.x));
    app.TypeInto(yBox, std::to_wstring(result.position.y) + L"y");
    if (!WaitFor([&] {
            return WindowText(xBox) == std::to_wstring(result.position.x) &&
                   WindowText(yBox) == std::to_wstring(result.position.y);
        })) {
        result.failure =
            "the position boxes show \"" + Narrow(WindowText(xBox)) + "\" and \"" + Narrow(WindowText(yBox)) + "\"";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace e2e
