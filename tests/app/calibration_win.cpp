#include "app/calibration_win.h"

#include <algorithm>
#include <cstdio>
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

// Lines of the log from line `from` on that are `line`.
int CountLines(const Quorvel& app, const std::wstring& line, std::size_t from) {
    const auto lines = app.LogLines();
    return from < lines.size() ? static_cast<int>(std::count(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                                              lines.end(), line))
                               : 0;
}

// Where the bobber landed, as a user spots it: the middle of what changed on the water since
// `before` (the middle by count, so that a glint here and there does not move it); waits for the
// game to show it.
std::optional<POINT> SpotBobber(const RECT& water, const Pixels& before) {
    constexpr std::size_t kBobberPixels = 50;  // far fewer than a bobber shows, far more than glints
    std::optional<POINT> spot;
    WaitFor(
        [&] {
            const Pixels now = CaptureScreen(water);
            if (now.width != before.width || now.height != before.height)
                return false;
            std::vector<int> xs, ys;
            for (int y = 0; y < now.height; ++y) {
                for (int x = 0; x < now.width; ++x) {
                    if (now.At(x, y) != before.At(x, y)) {
                        xs.push_back(x);
                        ys.push_back(y);
                    }
                }
            }
            if (xs.size() < kBobberPixels)
                return false;
            std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
            std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
            spot = POINT{water.left + xs[xs.size() / 2], water.top + ys[ys.size() / 2]};
            return true;
        },
        5s);
    return spot;
}

// Puts the pointer on the bobber until the game shows the bobber's tooltip where it always shows
// it, as a user does: first where the bobber was seen to land, then over the whole water. True
// when the pointer rests on it.
bool PointAtBobber(const Pond& pond, const RECT& water, const Pixels& waterBeforeTheCast) {
    const RECT game = WindowRectOf(pond.Window());
    const RECT tooltip = {game.left + pond::kTooltipRect.left, game.top + pond::kTooltipRect.top,
                          game.left + pond::kTooltipRect.right, game.top + pond::kTooltipRect.bottom};
    const auto tooltipShown = [&] { return !FindColour(CaptureScreen(tooltip), pond.Indicator()).empty(); };
    if (const auto spot = SpotBobber(water, waterBeforeTheCast)) {
        MovePointer(spot->x, spot->y);
        if (WaitFor(tooltipShown, 5s))
            return true;
    }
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

// Casts until a screenshot taken with F5 while the pointer rests on the bobber shows the bobber's
// tooltip; the frame comes from the clipboard. Returns the failure, or "" with `frame` and the
// indicator pixels found in it.
std::string TakeFrameOfBobber(Quorvel& app, Pond& pond, const Note& note, Calibration& result,
                              std::optional<Pixels>& frame, std::vector<POINT>& indicatorPixels) {
    const RECT game = WindowRectOf(pond.Window());
    for (int attempt = 1; attempt <= 5 && indicatorPixels.empty(); ++attempt) {
        note("cast and look for the bobber (attempt " + std::to_string(attempt) + ")");
        BringToFront(pond.Window());
        const RECT water = {game.left + pond::kLandingArea.left, game.top + pond::kLandingArea.top,
                            game.left + pond::kLandingArea.right, game.top + pond::kLandingArea.bottom};
        const Pixels waterBefore = CaptureScreen(water);
        const int landed = pond.Stat("landed");
        PressKey('1');
        if (!WaitFor([&] { return pond.Stat("landed") > landed; }, 5s)) {
            note("no bobber landed (the foreground is \"" + Narrow(WindowText(GetForegroundWindow())) + "\")");
            continue;
        }
        if (!PointAtBobber(pond, water, waterBefore)) {
            note("the pointer found no bobber on the water");
            continue;
        }

        note("pointer on the bobber: F5");
        const std::size_t from = app.LogLines().size();
        if (!HoldKeyUntil(VK_F5, [&] { return CountLines(app, L"Screenshot Taken!", from) > 0; }))
            return "F5 took no screenshot";
        // The log line may come before the clipboard can be read: the screenshot empties it and
        // then offers the new frame.
        if (!WaitFor([&] { return (frame = ReadClipboardBitmap()).has_value(); }))
            return "the clipboard holds no bitmap after F5";
        result.clipboardHeldFrame = frame->width == game.right - game.left && frame->height == game.bottom - game.top;
        indicatorPixels = FindColour(*frame, pond.Indicator());
    }
    if (indicatorPixels.empty())
        return "no frame showed the bobber's tooltip";
    // The middle of the block of indicator colour.
    std::sort(indicatorPixels.begin(), indicatorPixels.end(),
              [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    result.position = indicatorPixels[indicatorPixels.size() / 2];
    return "";
}

// With the frame shown in a viewer over the game: the ink button, the pointer on the indicator
// pixel, Enter. Returns the failure, or "".
std::string PickIndicatorColour(Quorvel& app, Pond& pond, const Pixels& frame, POINT position) {
    const RECT game = WindowRectOf(pond.Window());
    FrameViewer viewer(frame, {game.left, game.top});
    const HWND inkButton = app.ByPlace(57, 265);
    const HWND swatch = app.ByPlace(85, 265);
    const std::size_t from = app.LogLines().size();
    const auto pickerStarted = [&] {
        return CountLines(app, L"Press the 'Enter' Key to Select the Color", from) > 0 && !IsWindowEnabled(inkButton);
    };
    // A player whose click did not start the picker clicks again; so does this, up to three times
    // (a click has been lost once on a busy machine), and says what was in front and under the
    // button when none started it.
    bool started = false;
    std::string seen;
    for (int attempt = 1; attempt <= 3 && !started; ++attempt) {
        app.Click(inkButton);
        started = WaitFor(pickerStarted, attempt < 3 ? 5s : 15s);
        if (!started) {
            const RECT r = WindowRectOf(inkButton);
            const HWND under = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            POINT pointer{};
            GetCursorPos(&pointer);
            seen += " [click " + std::to_string(attempt) + ": in front \"" +
                    Narrow(WindowText(GetForegroundWindow())) + "\", under the button " +
                    (under == inkButton ? std::string("the button") : "\"" + Narrow(WindowText(under)) + "\"") +
                    ", pointer at " + std::to_string(pointer.x) + "," + std::to_string(pointer.y) + ", button " +
                    (IsWindowEnabled(inkButton) ? "enabled" : "disabled") + "]";
        }
    }
    if (!started)
        return "the ink button started no picker" + seen;
    if (!seen.empty())
        std::printf("calibration: the ink button's click was given again:%s\n", seen.c_str());
    MovePointer(game.left + position.x, game.top + position.y);
    const RECT swatchRect = WindowRectOf(swatch);
    const auto swatchShows = [&](std::uint32_t colour) {
        const Pixels shown = CaptureScreen(swatchRect);
        return shown.width > 0 && shown.At(shown.width / 2, shown.height / 2) == colour;
    };
    if (!WaitFor([&] { return swatchShows(pond.Indicator()); }))
        return "the swatch never showed the indicator colour";
    if (!HoldKeyUntil(VK_RETURN, [&] { return IsWindowEnabled(inkButton) != FALSE; }))
        return "Enter did not end the picker";
    return "";
}

// Waits until the position boxes show `position`. Returns the failure, or "".
std::string WaitForPositionShown(const Quorvel& app, POINT position) {
    const HWND xBox = app.ByPlace(71, 315);
    const HWND yBox = app.ByPlace(133, 315);
    if (!WaitFor([&] {
            return WindowText(xBox) == std::to_wstring(position.x) && WindowText(yBox) == std::to_wstring(position.y);
        })) {
        return "the position boxes show \"" + Narrow(WindowText(xBox)) + "\" and \"" + Narrow(WindowText(yBox)) + "\"";
    }
    return "";
}

// Types the position into the boxes, with a slip of the finger on the way (the boxes take digits
// only). Returns the failure, or "".
std::string TypePosition(Quorvel& app, POINT position) {
    const HWND xBox = app.ByPlace(71, 315);
    const HWND yBox = app.ByPlace(133, 315);
    app.TypeInto(xBox, L"-x." + std::to_wstring(position.x));
    app.TypeInto(yBox, std::to_wstring(position.y) + L"y");
    return WaitForPositionShown(app, position);
}

}  // namespace

HWND PickPixelWindow(const Quorvel& app) {
    for (HWND window : TopLevelWindowsOfClass(L"Quorvel.PickPixelWindow")) {
        if (OwnerProcess(window) == OwnerProcess(app.Window()) && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

Calibration CalibrateByPicking(Quorvel& app, Pond& pond, const Note& note,
                               const std::function<void(HWND pickWindow)>& beforeClick) {
    Calibration result;
    std::optional<Pixels> frame;
    std::vector<POINT> indicatorPixels;
    result.failure = TakeFrameOfBobber(app, pond, note, result, frame, indicatorPixels);
    if (!result.failure.empty())
        return result;

    note("File > Pick Bobber Pixel...");
    HWND window = nullptr;
    if (!app.ChooseFileMenuItem(L"Pick Bobber Pixel\u2026") ||
        !WaitFor([&] { return (window = PickPixelWindow(app)) != nullptr; })) {
        result.failure = "the pick window did not open";
        return result;
    }
    const HWND view = FindWindowExW(window, nullptr, L"Quorvel.FrameView", nullptr);
    if (!view) {
        result.failure = "the pick window shows no frame";
        return result;
    }
    POINT at = result.position;  // the frame's pixel (0, 0) is the view's top-left corner
    ClientToScreen(view, &at);
    // The click lands in whatever lies under the pointer. Under Wine a busy game's process can
    // take the front back late (it hears of the keyboard it had before the pick window opened),
    // so the pick window is brought forward until it is in front over the pixel; and as a player
    // whose click went to the game would, the click is given again while the pick window stays open.
    bool closed = false;
    for (int attempt = 1; attempt <= 3 && !closed; ++attempt) {
        if (!WaitFor([&] {
                BringToFront(window, std::chrono::milliseconds(200));
                return GetForegroundWindow() == window && WindowFromPoint(at) == view;
            })) {
            result.failure = "the pick window never came in front over the pixel";
            return result;
        }
        note("click the indicator pixel " + std::to_string(result.position.x) + "," +
             std::to_string(result.position.y) + (attempt > 1 ? " (again: the click went elsewhere)" : ""));
        MovePointer(at.x, at.y);
        if (beforeClick && attempt == 1)
            beforeClick(window);
        ClickAt(at.x, at.y);
        closed = WaitFor([&] { return !IsWindow(window); }, attempt < 3 ? 5s : 15s);
    }
    result.failure = WaitForPositionShown(app, result.position);
    if (!result.failure.empty())
        return result;
    if (!closed) {
        result.failure = "the pick window stayed open";
        return result;
    }
    result.colour = pond.Indicator();
    result.ok = true;
    return result;
}

Calibration CalibrateAsUser(Quorvel& app, Pond& pond, const Note& note) {
    Calibration result;
    std::optional<Pixels> frame;
    std::vector<POINT> indicatorPixels;
    result.failure = TakeFrameOfBobber(app, pond, note, result, frame, indicatorPixels);
    if (!result.failure.empty())
        return result;

    note("frame in a viewer; ink button; point at the indicator pixel; Enter");
    result.failure = PickIndicatorColour(app, pond, *frame, result.position);
    if (!result.failure.empty())
        return result;
    result.colour = pond.Indicator();

    note("type the position " + std::to_string(result.position.x) + "," + std::to_string(result.position.y));
    result.failure = TypePosition(app, result.position);
    result.ok = result.failure.empty();
    return result;
}

}  // namespace e2e
