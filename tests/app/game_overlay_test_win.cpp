// The game overlay over a stand-in for the game in the test's own process: it follows the game
// window, lies over it without ever taking the foreground or a click, and changes no pixel that the
// session reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "app/game_overlay_win.h"
#include "fishing/bite.h"
#include "fishing/whisper.h"
#include "platform/win32/win_handles.h"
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
// it gets, of either button.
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
        if ((message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) && self)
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
    view.clicks = 2;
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
    app::ShownPlaces places_;  // outlives the view, which writes to it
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
    // Moved over the panel's place: the panel is not shown over it (a display system may paint a
    // window over another whatever the Z order says), and nothing of the view is seen on it.
    SetWindowPos(other.Handle(), nullptr, g.left + panel.left - 20, g.top + panel.top - 20, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(view); })) << "the panel shows over the program in front";
    EXPECT_TRUE(WaitFor([&] { return !PanelIn(CaptureScreen(WindowRectOf(other.Handle()))).has_value(); }));
    ASSERT_TRUE(BringToFront(game_->Handle()));
    EXPECT_TRUE(WaitFor([&] { return Topmost(view) && IsWindowVisible(view); }));
}

// The panel keeps one width whatever it says; Stopping and the summary show as the session tells
// them, and the summary goes by itself after a few seconds.
TEST_F(GameOverlayTest, KeepsOneWidthAtEveryStepAndSumsTheSessionUpAfterItsEnd) {
    fishing::SessionView view;
    view.startedAt = platform::Clock();
    Open(view);
    const HWND panel = overlay_->Handle();
    const LONG width = WindowRectOf(panel).right - WindowRectOf(panel).left;
    Pixels before = GameShot(game_->Handle());
    const auto showAndWait = [&](const fishing::SessionView& next) {
        overlay_->Show(next);
        // The panel's pixels change with what it says.
        const bool changed = WaitFor([&] {
            const Pixels now = GameShot(game_->Handle());
            if (now.argb == before.argb || !PanelIn(now))
                return false;
            before = now;
            return true;
        });
        return changed;
    };
    using Step = fishing::SessionStep;
    int steps = 0;
    for (const Step step : {Step::Searching, Step::Watching, Step::Biting, Step::Clicked, Step::Jumping,
                            Step::WaitingForGame, Step::Casting}) {
        view.step = step;
        view.casts = view.clicks = 100 + ++steps;
        view.watchSquare.reset();
        view.stopping = step == Step::Casting;
        view.logoutAt = step == Step::Jumping ? std::optional<std::int64_t>(view.startedAt + 3600000) : std::nullopt;
        SCOPED_TRACE(steps);
        ASSERT_TRUE(showAndWait(view)) << "the panel did not change";
        const RECT r = WindowRectOf(panel);
        EXPECT_EQ(r.right - r.left, width);
    }
    // The lines are of a size to read at a glance: eleven points and more.
    win::WindowDc screen;
    win::GdiObject<HFONT> font(app::GameOverlay::CreatePanelFont(96));
    win::SelectGuard keep(screen.get(), font.get());
    EXPECT_GE(app::GameOverlay::LineHeight(screen.get()), 16);

    view.step = Step::Ended;
    view.endedAt = view.startedAt + 60000;
    view.stopping = false;
    ASSERT_TRUE(showAndWait(view)) << "no summary";
    const auto shownAt = std::chrono::steady_clock::now();
    EXPECT_EQ(WindowRectOf(panel).right - WindowRectOf(panel).left, width);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(panel); }, std::chrono::seconds(15)))
        << "the summary stays for ever";
    EXPECT_GE(std::chrono::steady_clock::now() - shownAt,
              std::chrono::milliseconds(app::GameOverlay::kSummaryShowMs - 500))
        << "the summary went before it could be read";
}

// Where frames cannot leave the view out, it says where its panel has been, in the game's window
// coordinates, before it shows there: the old place and the new one when the watch square drives
// it to another corner.
TEST_F(GameOverlayTest, TellsWhereItsPanelHasBeenForTheWatchToLeaveOut) {
    app::ShownPlaces& places = places_;
    fishing::SessionView view = Watching({400, 150, 501, 251});
    overlay_ = std::make_unique<app::GameOverlay>(game_->Handle(), StandInGame::kIndicator, view, &places);
    std::optional<RECT> first;
    ASSERT_TRUE(WaitFor([&] { return (first = PanelIn(GameShot(game_->Handle()))).has_value(); }));
    if (overlay_->ExcludedFromCapture())
        GTEST_SKIP() << "the system keeps the view out of captures";
    std::vector<platform::Rect> taken;
    places.Take(taken);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), (platform::Rect{first->left, first->top, first->right, first->bottom}));
    // The square comes onto the panel: it goes to the next corner, and both places are told.
    view.watchSquare = platform::Rect{first->left, first->top, first->left + 101, first->top + 101};
    overlay_->Show(view);
    std::optional<RECT> second;
    ASSERT_TRUE(WaitFor([&] {
        second = PanelIn(GameShot(game_->Handle()));
        return second && second->left != first->left;
    }));
    taken.clear();
    places.Take(taken);
    EXPECT_EQ(taken.back(), (platform::Rect{second->left, second->top, second->right, second->bottom}));
    taken.clear();
    places.Take(taken);
    EXPECT_EQ(taken.size(), 1u) << "only the place it has now";
}

// Where frames cannot leave the view out, a pointer laid on the panel during a watch brings the
// panel's text into the watched square before the panel has moved away. Told where the panel has
// been, the watch takes none of it for a splash: no click in 20 watches.
TEST_F(GameOverlayTest, APointerLaidOnThePanelDuringAWatchCausesNoClick) {
    // The watch's frame files go to a folder of this test's own.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"quorvel-overlay-watch-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    struct Back {
        const wchar_t* to;
        const std::wstring& folder;
        ~Back() {
            SetCurrentDirectoryW(to);
            for (const wchar_t* file : {L"gameImage.bmp", L"gameImageCropped.bmp"})
                DeleteFileW((folder + L"\\" + file).c_str());
            RemoveDirectoryW(folder.c_str());
        }
    } back{previous, folder};

    const platform::Rect plain{400, 250, 501, 351};  // where the watch begins: the game's own pixels
    fishing::SessionView view = Watching(plain);
    overlay_ = std::make_unique<app::GameOverlay>(game_->Handle(), StandInGame::kIndicator, view, &places_);
    std::optional<RECT> home;
    ASSERT_TRUE(WaitFor([&] { return (home = PanelIn(GameShot(game_->Handle()))).has_value(); }));
    if (overlay_->ExcludedFromCapture())
        GTEST_SKIP() << "the system keeps the view out of captures";
    const RECT g = WindowRectOf(game_->Handle());
    const fishing::BobberIndicator indicator{{255, 209, 0}, StandInGame::kIndicator};
    const int clicksBefore = game_->Clicks();
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        // The panel back home, the pointer on the game's own pixels.
        view.watchSquare = plain;
        overlay_->Show(view);
        ASSERT_TRUE(WaitFor([&] {
            const std::optional<RECT> now = PanelIn(GameShot(game_->Handle()));
            return now && EqualRect(&*now, &*home);
        }));
        SetCursorPos(g.left + 450, g.top + 300);
        bool laid = false;
        fishing::WatchHooks hooks;
        hooks.squareMoved = [&](const platform::Rect& square) {
            view.watchSquare = square;
            overlay_->Show(view);
        };
        hooks.ownPlaces = [&](std::vector<platform::Rect>& places) {
            places_.Take(places);
            // After the first frame the player lays the pointer on the panel's text.
            if (!laid)
                SetCursorPos(g.left + (home->left + home->right) / 2, g.top + (home->top + home->bottom) / 2);
            laid = true;
        };
        const fishing::WatchEnd end = fishing::WatchForBiteAndCatch(
            win::FromHwnd(game_->Handle()), BMP(), false,
            indicator, 1, fishing::SplashMode::Dark, fishing::SplashRule::NewPixels,
            std::numeric_limits<std::int64_t>::max(), hooks);
        EXPECT_TRUE(laid);
        EXPECT_EQ(end, fishing::WatchEnd::TimedOut) << "the panel's text was taken for a bite";
    }
    EXPECT_EQ(game_->Clicks(), clicksBefore);
}

// The outline's four bars show together wherever the square moves, and never over the game's title
// bar or frame.
TEST_F(GameOverlayTest, TheOutlineShowsAllFourBarsAtOnceInsideTheClientArea) {
    Open(Watching({400, 150, 501, 251}));
    const std::uint32_t outline = ToPixel(app::GameOverlay::kOutline);
    const std::size_t ring = 109 * 109 - 105 * 105;
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        const platform::Rect square{300 + 40 * step, 200 + 20 * step, 401 + 40 * step, 301 + 20 * step};
        overlay_->Show(Watching(square));
        // Every picture that shows one corner of the new outline shows the opposite one too (the
        // old outline may linger for a moment where the game has not painted again yet).
        int partial = 0;
        EXPECT_TRUE(WaitFor([&] {
            const Pixels shot = GameShot(game_->Handle());
            const bool topLeft = shot.At(square.left - 3, square.top - 3) == outline;
            const bool bottomRight = shot.At(square.right + 2, square.bottom + 2) == outline;
            partial += topLeft != bottomRight;
            return topLeft && bottomRight && FindColour(shot, outline).size() == ring;
        })) << "the outline is not a ring of " << ring << " pixels";
        EXPECT_EQ(partial, 0) << "pictures with part of the outline";
    }
    // A square reaching into the title bar: no outline pixel lies outside the client area.
    overlay_->Show(Watching({200, 0, 301, 101}));
    POINT origin{0, 0};
    ClientToScreen(game_->Handle(), &origin);
    const RECT g = WindowRectOf(game_->Handle());
    const int top = origin.y - g.top;
    EXPECT_TRUE(WaitFor([&] {
        const Pixels shot = GameShot(game_->Handle());
        return shot.At(200 - 3, 60) == outline;
    }));
    for (const POINT& p : FindColour(GameShot(game_->Handle()), outline))
        EXPECT_GE(p.y, top) << "an outline pixel over the title bar at " << p.x << "," << p.y;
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
        // The game as the screen shows it once its painting has arrived there (on a busy machine
        // the display system may lag behind it): its indicator pixel and its chat line show.
        const std::uint32_t whisper = Rgb(fishing::kWhisperRed, fishing::kWhisperGreen, fishing::kWhisperBlue);
        Pixels off;
        ASSERT_TRUE(WaitFor([&] {
            off = GameShot(game_->Handle());
            return off.At(StandInGame::kIndicator.x, StandInGame::kIndicator.y) == Rgb(255, 209, 0) &&
                   FindColour(off, whisper).size() == 360u * 6;
        })) << "the game never showed";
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
