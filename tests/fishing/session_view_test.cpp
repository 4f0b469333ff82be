// What the game overlay shows of a session, and where its panel may lie.
#include <gtest/gtest.h>

#include "fishing/session_view.h"

namespace {

using fishing::SessionView;
using platform::Point;
using platform::Rect;

TEST(SessionViewTest, LinesGiveTheStepCountsRateAndTimeLeft) {
    SessionView view;
    view.step = fishing::SessionStep::Watching;
    view.casts = 12;
    view.fish = 9;
    view.startedAt = 1000;
    EXPECT_EQ(fishing::SessionViewLines(view, 1000 + 15 * 60000),
              (std::vector<std::wstring>{L"Watching for a bite", L"Cast 12, fish 9", L"36 fish an hour"}));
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
    EXPECT_EQ(fishing::FishAnHour(view, 5000), 0) << "no time has passed";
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
    const std::vector<Rect> bars = fishing::SquareOutline(square, 2, 2);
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

}  // namespace
