// What the game overlay shows of a session, and where its panel may lie.
#include <gtest/gtest.h>

#include <set>

#include "fishing/session_view.h"

namespace {

using fishing::SessionView;
using platform::Point;
using platform::Rect;

// Clicks are what the session knows it did: the panel never calls them fish.
TEST(SessionViewTest, LinesGiveTheStepCountsRateAndTimeLeft) {
    SessionView view;
    view.step = fishing::SessionStep::Watching;
    view.casts = 12;
    view.clicks = 9;
    view.startedAt = 1000;
    EXPECT_EQ(fishing::SessionViewLines(view, 1000 + 15 * 60000),
              (std::vector<std::wstring>{L"Watching for a bite", L"12 casts, 9 clicks", L"36 clicks an hour"}));
    view.casts = view.clicks = 1;
    view.step = fishing::SessionStep::Clicked;
    view.stopping = true;
    EXPECT_EQ(fishing::SessionViewLines(view, 1000 + 3600000),
              (std::vector<std::wstring>{L"Stopping", L"Clicked", L"1 cast, 1 click", L"1 clicks an hour"}));
    view.stopping = false;
    struct Case {
        std::int64_t left;
        const wchar_t* shown;
    };
    // A second that has begun counts whole, so the line reads 0:00 only when the session ends.
    for (const Case& c : {Case{45 * 60000, L"Logout in 45:00"}, Case{3600000 + 1500, L"Logout in 1:00:02"},
                          Case{1, L"Logout in 0:01"}, Case{0, L"Logout in 0:00"}, Case{-5000, L"Logout in 0:00"}}) {
        view.logoutAt = 5000 + c.left;
        EXPECT_EQ(fishing::SessionViewLines(view, 5000).back(), c.shown);
    }
    view.startedAt = 5000;
    EXPECT_EQ(fishing::ClicksAnHour(view, 5000), 0) << "no time has passed";
}

// After the end the panel sums the session up as the log's last line does, and its rate stays
// that of the session, however long the summary shows.
TEST(SessionViewTest, TheEndedViewGivesTheSummary) {
    SessionView view;
    view.step = fishing::SessionStep::Ended;
    view.startedAt = 1000;
    view.endedAt = 1000 + 30 * 60000 + 5500;
    view.casts = 40;
    view.bobbers = 38;
    view.splashes = 31;
    view.clicks = 30;
    view.logoutAt = 99;
    const std::vector<std::wstring> expected{L"Session ended after 0:30:05", L"40 casts, 38 bobbers found",
                                             L"31 splashes seen, 30 clicks", L"60 clicks an hour"};
    EXPECT_EQ(fishing::SessionViewLines(view, view.endedAt), expected);
    EXPECT_EQ(fishing::SessionViewLines(view, view.endedAt + 5000), expected);
}

// The widest views hold every step and the longest lines a session shows.
TEST(SessionViewTest, TheWidestViewsOutreachEveryOrdinaryOne) {
    const fishing::WidestViews widest = fishing::WidestSessionViews();
    std::size_t longest = 0;
    std::set<std::wstring> firstLines;
    for (const SessionView& view : widest.views) {
        for (const std::wstring& line : fishing::SessionViewLines(view, widest.now)) {
            longest = std::max(longest, line.size());
            firstLines.insert(line);
        }
    }
    for (const wchar_t* step : {L"Casting", L"Searching for the bobber", L"Watching for a bite", L"Bite! Clicking",
                                L"Clicked", L"Jumping", L"Waiting for the game", L"Stopping"})
        EXPECT_TRUE(firstLines.contains(step)) << step;
    SessionView ordinary;
    ordinary.casts = 812;
    ordinary.clicks = 790;
    ordinary.logoutAt = 9 * 3600000;
    for (const std::wstring& line : fishing::SessionViewLines(ordinary, 3600000))
        EXPECT_LE(line.size(), longest) << std::string(line.begin(), line.end());
}

TEST(SessionViewTest, ThePanelTakesTheFirstCornerThatCoversNothingTheSessionReads) {
    const Rect client{8, 31, 1016, 760};
    const Point panel{200, 90};
    const Rect topLeft{16, 39, 216, 129}, topRight{808, 39, 1008, 129};
    const Rect bottomRight{808, 662, 1008, 752}, bottomLeft{16, 662, 216, 752};
    struct Case {
        const char* what;
        Point indicator;
        std::optional<Rect> avoid;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"the practice pond's tooltip pixel", {816, 650}, std::nullopt, topLeft},
        {"the pixel under the top-left corner", {100, 100}, std::nullopt, topRight},
        {"the pixel on the panel's first column", {16, 39}, std::nullopt, topRight},
        {"the pixel just right of it", {216, 60}, std::nullopt, topLeft},
        {"the square reaching the top-left corner, the pixel top right",
         {900, 100},
         Rect{150, 100, 251, 201},
         bottomRight},
        {"only the chat's corner left", {900, 700}, Rect{0, 0, 1024, 200}, bottomLeft},
        {"no corner free", {900, 700}, Rect{0, 0, 1024, 700}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fishing::PlacePanel(panel, client, c.indicator, c.avoid, 8), c.expected);
    }
    EXPECT_EQ(fishing::PlacePanel({2000, 90}, client, {816, 650}, std::nullopt, 8), std::nullopt) << "too wide";
}

TEST(SessionViewTest, TheOutlineLiesWhollyOutsideTheSquare) {
    const Rect square{300, 100, 401, 201};
    const std::vector<Rect> bars = fishing::SquareOutline(square, 2, 2, {0, 0, 1024, 768});
    ASSERT_EQ(bars.size(), 4u);
    int covered = 0;
    for (int x = 290; x < 411; ++x) {
        for (int y = 90; y < 211; ++y) {
            int hits = 0;
            for (const Rect& bar : bars)
                hits += x >= bar.left && x < bar.right && y >= bar.top && y < bar.bottom;
            ASSERT_LE(hits, 1) << "bars overlap at " << x << "," << y;
            const bool ring = x >= 296 && x < 405 && y >= 96 && y < 205 && !(x >= 298 && x < 403 && y >= 98 && y < 203);
            EXPECT_EQ(hits == 1, ring) << x << "," << y;
            covered += hits;
        }
    }
    EXPECT_EQ(covered, 109 * 109 - 105 * 105);
}

// A square that reaches into the game's title bar or past its frame: the outline keeps to the
// client area, and a bar with nothing of it inside is empty.
TEST(SessionViewTest, TheOutlineKeepsToTheClientArea) {
    const Rect client{8, 31, 1016, 760};
    const std::vector<Rect> bars = fishing::SquareOutline({0, 10, 101, 111}, 2, 2, client);
    EXPECT_EQ(bars[0], Rect{}) << "the top bar lies in the title bar";
    EXPECT_EQ(bars[1], (Rect{8, 113, 105, 115}));
    EXPECT_EQ(bars[2], Rect{}) << "the left bar lies in the frame";
    EXPECT_EQ(bars[3], (Rect{103, 31, 105, 113}));
}

}  // namespace
