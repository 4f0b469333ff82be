// End-to-end: the game overlay ("Overlay" checked) over a session, read back from the screen, and
// nothing of it in the pixels the session reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "app/game_overlay_win.h"
#include "app/overlay_reading_win.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "ui/layout_win.h"

namespace e2e {
namespace {

using namespace test_support;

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
    PrintStats("overlay pond", *pond);
    EXPECT_GE(pond->Stat("caught"), 5);
    EXPECT_EQ(pond->Stat("early"), 0);

    app->Click(box);
    EXPECT_TRUE(WaitFor([&] { return !Checked(box); }));
    EXPECT_TRUE(WaitFor([&] { return findView() == nullptr; }, 2s)) << "the view stayed after unchecking";
    ReplacePond(PondOptions{}, L"pond-stats.txt");
}

}  // namespace

}  // namespace e2e
