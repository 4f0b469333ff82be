// The game overlay over a stand-in for the game in the test's own process: it follows the game
// window, lies over it without ever taking the foreground or a click, and changes no pixel that the
// session reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "app/game_overlay_win.h"
#include "fishing/whisper.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace {

using namespace test_support;

constexpr std::uint32_t ToPixel(COLORREF c) {
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The game: a framed window whose every pixel is painted from its window coordinates, with a line
// of whisper-coloured pixels where the game's chat is and an indicator pixel; it counts the clicks
// it gets.
class StandInGame {
  public:
    static constexpr platform::Point kIndicator{816, 650};

    explicit StandInGame(POINT at) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"Quorvel.Test.StandInGame";
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"Stand-in game", WS_OVERLAPPEDWINDOW, at.x, at.y, 1024,
                                  768, nullptr, nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
    }
    ~StandInGame() {
        if (IsWindow(window_))
            DestroyWindow(window_);
    }
    HWND Handle() const { return window_; }
    int Clicks() const { return clicks_; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<StandInGame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_LBUTTONDOWN && self)
            ++self->clicks_;
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(window, &ps);
            RECT outer{};
            GetWindowRect(window, &outer);
            POINT origin{0, 0};
            ClientToScreen(window, &origin);
            const int dx = origin.x - outer.left, dy = origin.y - outer.top;  // client to window coordinates
            RECT client{};
            GetClientRect(window, &client);
            for (int y = 0; y < client.bottom; y += 8) {
                for (int x = 0; x < client.right; x += 8) {
                    const RECT cell{x, y, x + 8, y + 8};
                    SetBkColor(dc, RGB((x + dx) / 5 % 200, (y + dy) / 4 % 200, (x + y) / 9 % 200));
                    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
                }
            }
            const RECT chat{40 - dx, 560 - dy, 400 - dx, 566 - dy};
            SetBkColor(dc, RGB(fishing::kWhisperRed, fishing::kWhisperGreen, fishing::kWhisperBlue));
            ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &chat, nullptr, 0, nullptr);
            SetPixel(dc, kIndicator.x - dx, kIndicator.y - dy, RGB(255, 209, 0));
            EndPaint(window, &ps);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    int clicks_ = 0;
};

// The screen over the game's outer rectangle, addressed in window coordinates.
Pixels GameShot(HWND game) {
    return CaptureScreen(WindowRectOf(game));
}

std::optional<RECT> PanelIn(const Pixels& shot) {
    const auto edge = FindColour(shot, ToPixel(app::GameOverlay::kPanelEdge));
    if (edge.empty())
        return std::nullopt;
    RECT box{edge[0].x, edge[0].y, edge[0].x + 1, edge[0].y + 1};
    for (const POINT& p : edge)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max<LONG>(box.right, p.x + 1),
               std::max<LONG>(box.bottom, p.y + 1)};
    return box;
}

fishing::SessionView Watching(platform::Rect square) {
    fishing::SessionView view;
    view.step = fishing::SessionStep::Watching;
    view.casts = 3;
    view.fish = 2;
    view.watchSquare = square;
    return view;
}

// Whether `window` lies above `below` and under `above` in the Z order.
bool Between(HWND window, HWND below, HWND above) {
    for (HWND w = GetWindow(below, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        if (w == window)
            return true;
        if (w == above)
            return false;
    }
    return false;
}

bool Topmost(HWND window) {
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

class GameOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game_ = std::make_unique<StandInGame>(POINT{60, 40});
        ASSERT_TRUE(BringToFront(game_->Handle()));
    }
    void TearDown() override {
        overlay_.reset();
        game_.reset();
    }
    // Opens the view and waits until its panel shows.
    void Open(const fishing::SessionView& view, platform::Point indicator = StandInGame::kIndicator) {
        overlay_ = std::make_unique<app::GameOverlay>(game_->Handle(), indicator, view);
        ASSERT_TRUE(WaitFor([&] { return overlay_->Handle() && IsWindowVisible(overlay_->Handle()); }));
        // The panel and the outline are windows of their own: both are waited for.
        ASSERT_TRUE(WaitFor([&] {
            const Pixels shot = GameShot(game_->Handle());
            return PanelIn(shot).has_value() &&
                   (!view.watchSquare || !FindColour(shot, ToPixel(app::GameOverlay::kOutline)).empty());
        })) << "no panel shows";
    }

    std::unique_ptr<StandInGame> game_;
    std::unique_ptr<app::GameOverlay> overlay_;
};

TEST_F(GameOverlayTest, LiesOverTheGameWithoutTakingTheForegroundOrAClick) {
    Open(Watching({400, 150, 501, 251}));
    const HWND view = overlay_->Handle();
    const LONG exStyle = GetWindowLongW(view, GWL_EXSTYLE);
    for (const LONG bit :
         {LONG{WS_EX_LAYERED}, LONG{WS_EX_TRANSPARENT}, LONG{WS_EX_TOOLWINDOW}, LONG{WS_EX_NOACTIVATE}})
        EXPECT_TRUE(exStyle & bit) << std::hex << bit;
    EXPECT_FALSE(GetWindowLongW(view, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(GetForegroundWindow(), game_->Handle()) << "the view took the foreground";
    EXPECT_TRUE(WaitFor([&] { return Topmost(view); })) << "topmost while the game is in front";
    const RECT g = WindowRectOf(game_->Handle()), v = WindowRectOf(view);
    RECT inside{};
    EXPECT_TRUE(IntersectRect(&inside, &g, &v) && EqualRect(&inside, &v)) << "the panel is not on the game";
    std::printf("kept out of screen captures: %s\n", overlay_->ExcludedFromCapture() ? "yes" : "no");

    // A click on the panel goes to the game.
    const RECT panel = *PanelIn(GameShot(game_->Handle()));
    const POINT onPanel{g.left + (panel.left + panel.right) / 2, g.top + (panel.top + panel.bottom) / 2};
    EXPECT_EQ(GetAncestor(WindowFromPoint(onPanel), GA_ROOT), game_->Handle());
    ClickAt(onPanel.x, onPanel.y);
    EXPECT_TRUE(WaitFor([&] { return game_->Clicks() == 1; })) << "the click did not reach the game";
    EXPECT_EQ(GetForegroundWindow(), game_->Handle());

    // Another window in front of the game: the view is no longer topmost and lies just above the
    // game, under that window.
    StandInGame other(POINT{300, 200});
    ASSERT_TRUE(BringToFront(other.Handle()));
    EXPECT_TRUE(WaitFor([&] { return !Topmost(view) && Between(view, game_->Handle(), other.Handle()); }))
        << "topmost: " << Topmost(view);
    ASSERT_TRUE(BringToFront(game_->Handle()));
    EXPECT_TRUE(WaitFor([&] { return Topmost(view); }));
}

TEST_F(GameOverlayTest, FollowsTheGameMovedMinimisedRestoredAndClosed) {
    Open(Watching({400, 150, 501, 251}));
    const HWND view = overlay_->Handle();
    // The panel keeps its place on the game.
    const auto offset = [&] {
        const RECT g = WindowRectOf(game_->Handle()), v = WindowRectOf(view);
        return POINT{v.left - g.left, v.top - g.top};
    };
    const POINT before = offset();
    const auto inPlace = [&] {
        const POINT now = offset();
        return now.x == before.x && now.y == before.y;
    };
    SetWindowPos(game_->Handle(), nullptr, 200, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(WaitFor([&] { return WindowRectOf(game_->Handle()).left == 200 && inPlace(); }))
        << "the view did not follow the game";
    ShowWindow(game_->Handle(), SW_MINIMIZE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(view); })) << "shown over a minimised game";
    ShowWindow(game_->Handle(), SW_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(view) != FALSE; })) << "not back with the game";
    EXPECT_TRUE(WaitFor(inPlace));
    DestroyWindow(game_->Handle());
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(view); })) << "left behind by a closed game";
}

// Where the system keeps the view out of captures, nothing of it is seen at all; everywhere, the
// pixels the session reads are those of the game: the watch square, the bobber colour position's
// pixel and the whisper-coloured ones.
TEST_F(GameOverlayTest, ThePixelsTheSessionReadsAreTheSameWithTheViewOnAndOff) {
    struct Case {
        const char* what;
        platform::Point indicator;
        platform::Rect square;
        bool listening;
    };
    const Case cases[] = {
        {"watching, the tooltip pixel lower right", StandInGame::kIndicator, {400, 150, 501, 251}, false},
        {"listening, a heard splash", StandInGame::kIndicator, {400, 150, 501, 251}, true},
        {"the pixel under the top-left corner", {30, 60}, {400, 150, 501, 251}, false},
        {"the square at the top-left corner", {900, 60}, {10, 32, 111, 133}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay_.reset();
        ASSERT_TRUE(BringToFront(game_->Handle()));
        RedrawWindow(game_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const Pixels off = GameShot(game_->Handle());
        fishing::SessionView view = Watching(c.square);
        view.listening = c.listening;
        view.level = 0.6;
        view.oursLevel = c.listening ? 0.75 : 0.0;  // the mark where ours lies, inside the panel too
        view.heard = c.listening;
        Open(view, c.indicator);
        const Pixels on = GameShot(game_->Handle());
        ASSERT_EQ(on.width, off.width);
        int differ = 0;
        for (int y = c.square.top; y < c.square.bottom; ++y) {
            for (int x = c.square.left; x < c.square.right; ++x)
                differ += on.At(x, y) != off.At(x, y);
        }
        EXPECT_EQ(differ, 0) << "pixels of the watch square changed";
        EXPECT_EQ(on.At(c.indicator.x, c.indicator.y), off.At(c.indicator.x, c.indicator.y));
        const std::uint32_t whisper = Rgb(fishing::kWhisperRed, fishing::kWhisperGreen, fishing::kWhisperBlue);
        EXPECT_EQ(FindColour(on, whisper).size(), FindColour(off, whisper).size());
        // The outline shows just outside the square (unless the view is out of captures).
        if (!overlay_->ExcludedFromCapture()) {
            EXPECT_EQ(on.At(c.square.left - 3, c.square.top + 10), ToPixel(app::GameOverlay::kOutline));
            EXPECT_EQ(on.At(c.square.right + 2, c.square.top + 10), ToPixel(app::GameOverlay::kOutline));
            if (c.listening) {
                EXPECT_FALSE(FindColour(on, ToPixel(app::GameOverlay::kLevelFill)).empty()) << "no level bar";
                EXPECT_FALSE(FindColour(on, ToPixel(app::GameOverlay::kHeardMark)).empty()) << "no heard mark";
            } else {
                EXPECT_TRUE(FindColour(on, ToPixel(app::GameOverlay::kLevelFill)).empty()) << "a level bar";
            }
        } else {
            EXPECT_EQ(on.argb, off.argb);
        }
    }
}

}  // namespace
