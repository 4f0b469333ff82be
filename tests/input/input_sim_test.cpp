// The input operations on the simulated desktop: exact events, pauses and random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/platform.h"
#include "platform/rand_state.h"
#include "platform/sim/sim.h"

namespace {

using platform::Point;
using sim::Desktop;
using sim::InjectedEvent;
using Kind = InjectedEvent::Kind;

// The window is 1024 by 768. Move coordinates count from its outer left top corner, not from the
// client area: x 300, y 200 aims at 400, 250 on the screen before the random offset of 0 to 2.
constexpr platform::Rect kGameRect{100, 50, 1124, 818};

// The desktop is one shared object whose state outlives a test, so each test starts from SetUp.
// Tests that loop over cases call SetUp again inside the loop, to get an empty event list, a clock
// at 0 and a new `game` handle.
class InputTest : public ::testing::Test {
  protected:
    // Looping tests also depend on the reset to drop the hooks and clip rectangle that an earlier
    // case installed.
    void SetUp() override {
        desktop.Reset(1920, 1080);
        game = desktop.AddWindow(L"World of Warcraft", kGameRect, {8, 31}, nullptr);
        // Lies clear of the game's rectangle, so an event sent to the wrong window shows up in its
        // target.
        desktop.AddWindow(L"Other", {0, 0, 50, 50}, {8, 31}, nullptr);
    }
    // The events other than pointer placements.
    std::vector<InjectedEvent> Actions() const {
        std::vector<InjectedEvent> out;
        for (const auto& e : desktop.Events())
            if (e.kind != Kind::PointerSet)
                out.push_back(e);
        return out;
    }
    // Only placements made through the platform count. Motion from UserMovePointer is not recorded
    // as an event, so a test can set the start position without disturbing these lists.
    std::vector<Point> Placements() const {
        std::vector<Point> out;
        for (const auto& e : desktop.Events())
            if (e.kind == Kind::PointerSet)
                out.push_back(e.pointer);
        return out;
    }
    // The first `n` draws of a freshly started generator, which is then restarted for the operation.
    static std::vector<int> Draws(int n) {
        // The generator must be at its start when this is called, because the draws are taken
        // first and the restart comes after. For a pointer move, r[0] sets the pre-delay, r[1] the
        // x offset and r[2] the y offset.
        std::vector<int> r;
        for (int i = 0; i < n; ++i)
            r.push_back(platform::Rand());
        platform::ResetRandForTesting();
        return r;
    }
    Desktop& desktop = Desktop::Get();
    platform::WindowHandle game = 0;
};

// --- One table for the fixed-shape operations --------------------------------------------------

// One step of an expected script: an event, a fixed pause, or a pre-delay that takes one draw.
struct Step {
    enum Type { Front, ShortDelay, LongDelay, Pause, KeyDown, KeyUp, Button } type;
    // Milliseconds for Pause, a virtual key code for KeyDown and KeyUp, the number of a
    // MouseButtonAction for Button. The other types leave it at 0.
    int value = 0;
};
Step Front() {
    return {Step::Front};
}
Step Short() {
    return {Step::ShortDelay};
}
Step Long() {
    return {Step::LongDelay};
}
Step Pause(int ms) {
    return {Step::Pause, ms};
}
Step Down(int key) {
    return {Step::KeyDown, key};
}
Step Up(int key) {
    return {Step::KeyUp, key};
}
Step Btn(platform::MouseButtonAction action) {
    return {Step::Button, static_cast<int>(action)};
}

// Each copy brings its own Front and pre-delay, so a repeated operation must front the window and
// take a new draw every round. Zero times gives an empty script.
std::vector<Step> Repeat(int times, const std::vector<Step>& once) {
    std::vector<Step> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), once.begin(), once.end());
    return out;
}

const char* ButtonName(platform::MouseButtonAction action) {
    switch (action) {
        case platform::MouseButtonAction::LeftDown:
            return "left down";
        case platform::MouseButtonAction::LeftUp:
            return "left up";
        case platform::MouseButtonAction::RightDown:
            return "right down";
        case platform::MouseButtonAction::RightUp:
            return "right up";
    }
    // Reached only by a value outside the four enumerators, which a cast from int can produce.
    return "?";
}

// Events are compared as text so that a mismatch prints readably. Pressing 0x31 at time 91 gives
// "@91 key 49 down". The time is part of the text, but the window and pointer of a key or button
// are not, so the script test checks those separately.
std::string Describe(const InjectedEvent& e) {
    std::ostringstream s;
    s << "@" << e.time << " ";
    switch (e.kind) {
        case Kind::Foreground:
            s << "front " << e.target;
            break;
        case Kind::Key:
            s << "key " << e.virtualKey << (e.release ? " up" : " down");
            break;
        case Kind::MouseButton:
            s << "button " << ButtonName(e.button);
            break;
        case Kind::PointerSet:
            s << "pointer " << e.pointer.x << "," << e.pointer.y;
            break;
        case Kind::Character:
            s << "character " << static_cast<int>(e.character) << (e.release ? " up" : " down");
            break;
    }
    return s.str();
}

struct ScriptCase {
    const char* name;
    // Takes the window as an argument because the table is built before any test runs, while the
    // handle exists only after SetUp.
    std::function<void(platform::WindowHandle)> run;
    std::vector<Step> script;
};

constexpr auto kLD = platform::MouseButtonAction::LeftDown, kLU = platform::MouseButtonAction::LeftUp;
constexpr auto kRD = platform::MouseButtonAction::RightDown, kRU = platform::MouseButtonAction::RightUp;

// The count argument is the number of repeats after the first round: 0 runs once, 1 twice, 2 three
// times. The scripts therefore use Repeat with the count plus one.
const std::vector<ScriptCase> kScripts = {
    {"PressKey once", [](auto w) { PressKey(0x31, 0, w); }, {Front(), Short(), Down(0x31), Pause(50), Up(0x31)}},
    {"PressKey twice", [](auto w) { PressKey(0x20, 1, w); },
     Repeat(2, {Front(), Short(), Down(0x20), Pause(50), Up(0x20)})},
    {"PressTwoKeys releases in pressing order",
     [](auto w) { PressTwoKeys(0x11, 0x41, 0, w); },
     {Front(), Short(), Down(0x11), Down(0x41), Pause(50), Up(0x11), Up(0x41)}},
    {"PressTwoKeys three times", [](auto w) { PressTwoKeys(0x10, 0x42, 2, w); },
     Repeat(3, {Front(), Short(), Down(0x10), Down(0x42), Pause(50), Up(0x10), Up(0x42)})},
    {"ClickMouse", [](auto w) { ClickMouse(5, 6, w); }, {Front(), Long(), Btn(kLD), Pause(100), Btn(kLU)}},
    {"DoubleClickMouse",
     [](auto w) { DoubleClickMouse(5, 6, w); },
     {Front(), Long(), Btn(kLD), Btn(kLU), Pause(200), Btn(kLD), Btn(kLU)}},
    {"RightClickMouse", [](auto w) { RightClickMouse(5, 6, w); }, {Front(), Long(), Btn(kRD), Pause(100), Btn(kRU)}},
    {"RightClickMouseAndKey once",
     [](auto w) { RightClickMouseAndKey(5, 6, 0, w, 16); },
     {Front(), Short(), Down(16), Btn(kRD), Pause(100), Btn(kRU), Pause(200), Up(16)}},
    {"RightClickMouseAndKey twice", [](auto w) { RightClickMouseAndKey(5, 6, 1, w, 16); },
     Repeat(2, {Front(), Short(), Down(16), Btn(kRD), Pause(100), Btn(kRU), Pause(200), Up(16)})},
    {"ClickDown", [](auto w) { ClickDown(5, 6, w); }, {Front(), Long(), Btn(kLD), Pause(100)}},
    {"ClickUp", [](auto w) { ClickUp(5, 6, w); }, {Front(), Long(), Btn(kLU), Pause(100)}},
    {"SendText 1", [](auto w) { SendText("1", w); }, {Front(), Short(), Down(0x31), Pause(50), Up(0x31)}},
    {"SendText lower case", [](auto w) { SendText("q", w); }, {Front(), Short(), Down(0x51), Pause(50), Up(0x51)}},
    {"SendText upper case", [](auto w) { SendText("Q", w); }, {Front(), Short(), Down(0x51), Pause(50), Up(0x51)}},
    {"SendText mixed, space, full stop as Delete", [](auto w) { SendText("aZ 9.", w); },
     [] {
         // Five steps for each of the five characters, 25 in all. Letters of either case go out
         // under the code of the capital, without Shift, and each character fronts the window and
         // draws its own delay.
         std::vector<Step> s;
         for (int k : {0x41, 0x5A, 0x20, 0x39, 0x2E})
             for (Step step : {Front(), Short(), Down(k), Pause(50), Up(k)})
                 s.push_back(step);
         return s;
     }()},
    {"SendText skips codes from 128 up",
     [](auto w) { SendText("\xE9x\x80", w); },
     {Front(), Short(), Down(0x58), Pause(50), Up(0x58)}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class ScriptTest : public InputTest, public ::testing::WithParamInterface<ScriptCase> {};

// The script is played first on a clock of its own, then the real operation runs from the same
// generator start. The two agree only if order, pauses and number of draws all match.
TEST_P(ScriptTest, SendsExactlyTheScriptedEventsAtTheScriptedTimes) {
    const ScriptCase& c = GetParam();
    // A spot inside the game window, different from the 5, 6 passed to the click operations, so a
    // click that moved the pointer to its arguments would be noticed.
    desktop.UserMovePointer({640, 480});

    // Play the script against a fresh generator to get the expected events and times.
    std::vector<std::string> expected;
    std::int64_t now = 0;
    for (const Step& s : c.script) {
        InjectedEvent e;
        e.time = now;
        switch (s.type) {
            case Step::Front:
                e.kind = Kind::Foreground;
                e.target = game;
                expected.push_back(Describe(e));
                break;
            case Step::ShortDelay:
                // 50 to 149 ms. A draw of 41 gives 91 ms, and the next event carries that later
                // time.
                now += 50 + platform::Rand() % 100;
                break;
            case Step::LongDelay:
                // 200 to 449 ms. A draw of 467 leaves 217 after the modulo and gives 417 ms.
                now += 200 + platform::Rand() % 250;
                break;
            case Step::Pause:
                now += s.value;
                break;
            case Step::KeyDown:
            case Step::KeyUp:
                e.kind = Kind::Key;
                e.virtualKey = static_cast<std::uint16_t>(s.value);
                e.release = s.type == Step::KeyUp;
                expected.push_back(Describe(e));
                break;
            case Step::Button:
                e.kind = Kind::MouseButton;
                e.button = static_cast<platform::MouseButtonAction>(s.value);
                expected.push_back(Describe(e));
                break;
        }
    }
    // The draw that follows those used by the script. With three rounds of PressTwoKeys it is the
    // fourth; if the operation takes one draw more or less, the comparison after the run fails.
    const int nextDraw = platform::Rand();
    // Must come before the run, or the operation would continue the sequence where the script left
    // it and get other delays.
    platform::ResetRandForTesting();

    c.run(game);

    std::vector<std::string> actual;
    for (const auto& e : desktop.Events())
        actual.push_back(Describe(e));
    EXPECT_EQ(actual, expected);
    // ClickDown and ClickUp end in a pause with no event after it, so only the clock can show that
    // the pause took place.
    EXPECT_EQ(desktop.Now(), now) << "the last pause must pass before the operation returns";
    EXPECT_EQ(platform::Rand(), nextDraw) << "the operation drew a different number of random values";
    // Keys and buttons act where the pointer stands, on the window that was brought to the front.
    for (const auto& e : desktop.Events()) {
        if (e.kind == Kind::Key || e.kind == Kind::MouseButton) {
            EXPECT_EQ(e.target, game);
            EXPECT_EQ(e.pointer, (Point{640, 480}));
        }
        // dx and dy hold the coordinates handed to the operation, which are separate from where
        // the pointer stands. Each button row in kScripts passes 5 and 6; a row with other values
        // would fail here.
        if (e.kind == Kind::MouseButton) {
            EXPECT_EQ(e.dx, 5);
            EXPECT_EQ(e.dy, 6);
        }
    }
    EXPECT_EQ(desktop.Pointer(), (Point{640, 480}));
    // 16 is Shift, which some of the scripts hold down during a click or another key.
    EXPECT_FALSE(desktop.IsKeyDown(16));
}

// GoogleTest builds the test's name from this, so spaces and punctuation are dropped: "PressKey
// once" becomes "PressKeyonce". Names in the table must still differ after that.
std::string ScriptName(const ::testing::TestParamInfo<ScriptCase>& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, ScriptTest, ::testing::ValuesIn(kScripts), ScriptName);

TEST_F(InputTest, NegativeCountsAndEmptyTextDoNothing) {
    // Raising the game does not make it the foreground window, so the check for 0 below still
    // detects an operation that brings it to the front.
    desktop.RaiseWindow(game);
    // A count of 0 means one round, which makes -1 the first value that must do nothing.
    const std::vector<std::function<void()>> calls = {
        [&] { PressKey(0x31, -1, game); },
        [&] { PressKey(0x31, INT32_MIN, game); },
        [&] { PressTwoKeys(0x10, 0x31, -1, game); },
        [&] { RightClickMouseAndKey(1, 2, -1, game, 16); },
        [&] { RightClickMouseAndKey(1, 2, -7, game, 16); },
        [&] { SendText("", game); },
    };
    // Draws restarts the generator, so the next draw after all the calls equals this one only if
    // none of them took a random value.
    const int firstDraw = Draws(1)[0];
    for (const auto& call : calls)
        call();
    EXPECT_TRUE(desktop.Events().empty());
    EXPECT_EQ(desktop.Now(), 0);
    EXPECT_EQ(desktop.Foreground(), 0u);
    EXPECT_EQ(platform::Rand(), firstDraw);
}

// --- Pointer moves -----------------------------------------------------------------------------

// Checks the glide: each placement moves each axis by 0, 3 or 4 pixels, and an axis stands still
// only while it is on its target. `from` is where the pointer stood before the first step.
void ExpectGlide(Point from, const std::vector<Point>& placements, Point target) {
    // Steps of 3 or 4 can pass the target and come back. From 398 to 400 a valid path is 401, 397,
    // 400. Distances are absolute, so the direction is not checked here, and neither is arrival:
    // callers compare the final position. An empty list passes too.
    Point p = from;
    for (const Point& q : placements) {
        const int dx = std::abs(q.x - p.x), dy = std::abs(q.y - p.y);
        EXPECT_TRUE(dx == 3 || dx == 4 || (dx == 0 && p.x == target.x)) << p.x << " -> " << q.x;
        EXPECT_TRUE(dy == 3 || dy == 4 || (dy == 0 && p.y == target.y)) << p.y << " -> " << q.y;
        // `p` is still the position before this step, so the target may appear only as the last
        // placement.
        EXPECT_FALSE(p == target) << "a step was placed after the target was reached";
        p = q;
    }
}

TEST_F(InputTest, MoveMouseEndsExactlyOnTheJitteredTarget) {
    // From both sides of the target, so both step directions and overshoots are used.
    for (Point start : {Point{0, 0}, Point{1900, 1000}, Point{402, 253}}) {
        SetUp();
        desktop.UserMovePointer(start);
        const auto r = Draws(3);
        // With r[1] = 467 the remainder is 2 and the target's x is 100 + 300 + 2 = 402. The y
        // range is 250 to 252, so the start at 402, 253 is close by but never on the target.
        const Point target{kGameRect.left + 300 + r[1] % 3, kGameRect.top + 200 + r[2] % 3};

        MoveMouse(300, 200, ClickMode::None, game);

        EXPECT_EQ(desktop.Pointer(), target);
        EXPECT_EQ(desktop.Now(), 200 + r[0] % 250) << "no pause lies between the steps";
        const auto placements = Placements();
        ExpectGlide(start, placements, target);
        // ExpectGlide accepts an empty list, so this makes sure that there was a glide to check.
        EXPECT_FALSE(placements.empty());
        ASSERT_EQ(Actions().size(), 1u);
        EXPECT_EQ(Actions()[0].kind, Kind::Foreground);
        // The window is fronted before the pre-delay, not after it.
        EXPECT_EQ(Actions()[0].time, 0);
    }
}

TEST_F(InputTest, MoveMouseOntoThePointersOwnSpotPlacesNothing) {
    const auto r = Draws(3);
    // The offsets have to be known first, since the pointer must stand on the target after the
    // jitter, not on the plain 10, 20.
    desktop.UserMovePointer({kGameRect.left + 10 + r[1] % 3, kGameRect.top + 20 + r[2] % 3});
    MoveMouse(10, 20, ClickMode::None, game);
    EXPECT_TRUE(Placements().empty());
}

struct ModeCase {
    // An int rather than a ClickMode, so that the table can hold numbers such as 6 and -1, which
    // must glide but send no button.
    int click;  // a ClickMode, or a number outside it
    std::vector<platform::MouseButtonAction> buttons;
    bool leftHeldAfter;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "click mode " << c.click;
}

class MoveMouseModeTest : public InputTest, public ::testing::WithParamInterface<ModeCase> {};

// The offsets come from the first three draws, so the target is known in advance. Each button
// event must then have both its pointer and its coordinates on that target.
TEST_P(MoveMouseModeTest, PerformsTheClickModeOnTheTarget) {
    const ModeCase& c = GetParam();
    desktop.UserMovePointer({1500, 900});
    const auto r = Draws(3);
    const Point target{kGameRect.left + 40 + r[1] % 3, kGameRect.top + 70 + r[2] % 3};

    MoveMouse(40, 70, static_cast<ClickMode>(c.click), game);

    EXPECT_EQ(desktop.Pointer(), target);
    std::vector<platform::MouseButtonAction> buttons;
    int fronts = 0;
    for (const auto& e : Actions()) {
        if (e.kind == Kind::Foreground)
            ++fronts;
        if (e.kind != Kind::MouseButton)
            continue;
        buttons.push_back(e.button);
        EXPECT_EQ(e.pointer, target);
        EXPECT_EQ(e.dx, target.x) << "the click is given the target as its coordinates";
        EXPECT_EQ(e.dy, target.y);
    }
    EXPECT_EQ(buttons, c.buttons);
    // A click operation fronts the window again and waits its own pre-delay after the glide.
    EXPECT_EQ(fronts, c.buttons.empty() ? 1 : 2);
    if (!c.buttons.empty()) {
        // Kept in a local so that both iterators of the search belong to the same container.
        const auto events = desktop.Events();
        const auto firstButton =
            std::find_if(events.begin(), events.end(), [](const auto& e) { return e.kind == Kind::MouseButton; });
        // Subtracting the glide's own pre-delay leaves the click's, which is at least 200 ms. If
        // r[0] % 250 is 41, the glide ends at 241 and the button may come at 441 at the earliest.
        // The upper part depends on a later draw and is left open.
        EXPECT_GE(firstButton->time - (200 + r[0] % 250), 200);
    }
    // 0x01 is the virtual key code of the left button. Only the mode that presses without
    // releasing leaves it down.
    EXPECT_EQ(desktop.IsKeyDown(0x01), c.leftHeldAfter);
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         MoveMouseModeTest,
                         // 0 to 5 are the ClickMode values in order; 6 and -1 lie outside it.
                         ::testing::Values(ModeCase{0, {}, false},
                                           ModeCase{6, {}, false},
                                           ModeCase{-1, {}, false},
                                           ModeCase{1, {kLD, kLU}, false},
                                           ModeCase{2, {kRD, kRU}, false},
                                           ModeCase{3, {kLD, kLU, kLD, kLU}, false},
                                           ModeCase{4, {kLD}, true},
                                           ModeCase{5, {kLU}, false}),
                         [](const ::testing::TestParamInfo<ModeCase>& param) {
                             // A minus sign is not allowed in a test name, so -1 becomes
                             // "ModeMinus1". Without the word it would collide with mode 1.
                             return "Mode" + std::string(param.param.click < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(param.param.click));
                         });

TEST_F(InputTest, ButtonHeldByMoveMouseIsReleasedLater) {
    // The button state belongs to the desktop, not to the call, so it lasts through the second
    // glide until the LeftUp mode ends it.
    MoveMouse(10, 10, ClickMode::LeftDown, game);
    EXPECT_TRUE(desktop.IsKeyDown(0x01));
    MoveMouse(500, 400, ClickMode::LeftUp, game);
    EXPECT_FALSE(desktop.IsKeyDown(0x01));
}

TEST_F(InputTest, MoveMouseFollowsTheUsersOwnMotion) {
    desktop.UserMovePointer({0, 0});
    const auto r = Draws(3);
    const Point target{kGameRect.left + 800 + r[1] % 3, kGameRect.top + 600 + r[2] % 3};
    const Point grabbed{1700, 100};
    int reads = 0;
    // The move reads the pointer once before each step, so the 20th read comes after 19
    // placements. At up to 4 pixels a step the pointer is then still far from the target.
    desktop.SetPointerReadHook([&] {
        if (++reads == 20)
            desktop.UserMovePointer(grabbed);
    });

    MoveMouse(800, 600, ClickMode::None, game);

    EXPECT_EQ(desktop.Pointer(), target);
    const auto placements = Placements();
    // More than 20 placements are needed, since the next check starts at index 19 and would
    // otherwise run past the end of the list.
    ASSERT_GT(placements.size(), 20u);
    // The 20th read saw the user's hand; the next step starts from there.
    ExpectGlide(grabbed, {placements.begin() + 19, placements.end()}, target);
}

TEST_F(InputTest, MoveMouseOutlastsAPointerThatLagsBehind) {
    // Some placements are lost (the pointer reads back where it stood), several in a row at
    // times, as a busy system can do: that alone must not end the move.
    desktop.UserMovePointer({1500, 900});
    const auto r = Draws(3);
    const Point target{kGameRect.left + 100 + r[1] % 3, kGameRect.top + 100 + r[2] % 3};
    int placements = 0;
    // What the hook returns is where the pointer lands. Returning the present position makes the
    // placement a lost one.
    desktop.SetPointerHook([&](Point requested) {
        ++placements;
        // Placements 1 and 2 are lost and 3 to 6 arrive; then 7, 8 and 9 are lost and 10 to 13
        // arrive. Three lost in a row must not look like an unreachable target.
        return placements % 7 < 3 ? desktop.Pointer() : requested;
    });

    MoveMouse(100, 100, ClickMode::None, game);

    EXPECT_EQ(desktop.Pointer(), target);
}

// Wine under load: the game's process feeds our own placements back late, so a read shows where
// the move placed the pointer 20 steps before, and a few steps later the target, placed once
// already, while the pointer really stands where it was placed last. A placement onto the spot the
// system already reports moves nothing (Wine then warps no X pointer), as in the model below.
TEST_F(InputTest, MoveMouseIsNotMisledByLateEchoesOfItsOwnPlacements) {
    desktop.UserMovePointer({1500, 900});
    const auto r = Draws(3);
    const Point target{kGameRect.left + 100 + r[1] % 3, kGameRect.top + 100 + r[2] % 3};
    std::vector<Point> placed;
    Point reported{1500, 900};  // what the system reports (the simulated pointer)
    Point real = reported;      // where the pointer stands on the screen
    desktop.SetPointerHook([&](Point requested) {
        // A request for the spot already reported is swallowed, so `real` can stay off the target
        // while every report says otherwise.
        if (requested != reported)
            real = requested;
        placed.push_back(requested);
        reported = requested;
        return requested;
    });
    // Also serves as the flag for the first echo: 0 means not yet, and it cannot be 0 afterwards
    // because something has been placed by then.
    std::size_t echoedAt = 0;
    bool targetEchoed = false;
    desktop.SetPointerReadHook([&] {
        const auto echo = [&](Point p) {
            // Changes the report only; `real` keeps the last position that was truly reached.
            reported = p;
            desktop.UserMovePointer(p);
        };
        if (echoedAt == 0 && !placed.empty() && placed.back() == target) {
            echoedAt = placed.size();
            // The last placement has index size - 1, so size - 21 is 20 steps earlier: with 330
            // placements, index 309. The x distance of about 1300 pixels takes more than 300 steps
            // of at most 4, so the index is valid.
            echo(placed[placed.size() - 21]);
        } else if (echoedAt != 0 && !targetEchoed && placed.size() == echoedAt + 5) {
            // Five placements after the first echo the target is reported although the pointer is
            // elsewhere. A move that trusted this one report would stop short, and `real` would
            // not equal the target.
            targetEchoed = true;
            echo(target);
        }
    });

    MoveMouse(100, 100, ClickMode::None, game);

    ASSERT_NE(echoedAt, 0u) << "the echo never came";
    EXPECT_EQ(real, target);
    EXPECT_EQ(placed.back(), target);
}

TEST_F(InputTest, MoveMouseGivesUpOnAnUnreachableTarget) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int x, y;
        bool overTheGame;  // where the pointer ends
    };
    // Where the pointer ends decides the click. Off the right edge it stops at x 1919, inside the
    // game's 1100 to 2124. Off the bottom it stops at y 1079, below the game's 818. The clip
    // rectangle lies wholly left of the game, and the dragging user keeps y at 5, above its top of
    // 50.
    const std::vector<Case> cases = {
        {"off the right edge", [] {}, 1000, 100, true},  // 1100 + 1000 > 1919; the game reaches past it
        {"off the bottom edge", [] {}, 300, 1200, false},
        {"outside a clip rectangle",
         [&] {
             desktop.SetPointerClip(platform::Rect{0, 0, 400, 400});
         },
         500, 100, false},
        {"held away by the user",
         [&] {
             // Somebody keeps dragging the pointer around, never onto the target.
             int n = 0;
             // The counter is captured by value because the hook runs after `arrange` has
             // returned, when a reference to `n` would dangle. x cycles through 10 to 509.
             desktop.SetPointerHook([n](Point) mutable { return Point{10 + (n++ % 500), 5}; });
         },
         500, 500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Moved so that the right part of the game hangs off the 1920 pixel wide screen, which
        // puts a point inside the window out of reach.
        desktop.MoveWindow(game, {1100, 50, 2124, 818});
        desktop.UserMovePointer({700, 300});
        // After SetUp, since the reset would remove the hook or clip again.
        c.arrange();

        MoveMouse(c.x, c.y, ClickMode::Right, game);

        // It gives up and clicks where the pointer ended, if that is over the game: elsewhere the
        // click would land in whatever lies under it, so none goes out.
        std::vector<platform::MouseButtonAction> buttons;
        for (const auto& e : Actions())
            if (e.kind == Kind::MouseButton)
                buttons.push_back(e.button);
        using Buttons = std::vector<platform::MouseButtonAction>;
        const Buttons expected = c.overTheGame ? Buttons{kRD, kRU} : Buttons{};
        EXPECT_EQ(buttons, expected);
    }
    // The edge and clip cases stop at the boundary on the blocked axis, on target on the free one.
    SetUp();
    desktop.MoveWindow(game, {1100, 50, 2124, 818});
    const auto r = Draws(3);
    MoveMouse(1000, 100, ClickMode::None, game);
    // 1919 is the last column of the screen. The free axis still reaches 50 + 100 plus its offset,
    // so a blocked axis does not stop the other.
    EXPECT_EQ(desktop.Pointer(), (Point{1919, 150 + r[2] % 3}));
}

// --- Character selection and login -------------------------------------------------------------

// The foreground calls, keys and buttons as short words, with the pointer at each button.
std::vector<std::string> Words(const std::vector<InjectedEvent>& events) {
    // A button becomes just its name, and placements are skipped, so the length of the result
    // equals that of Actions(). Tests look at the events themselves for times and positions.
    std::vector<std::string> out;
    for (const auto& e : events) {
        switch (e.kind) {
            case Kind::Foreground:
                out.push_back("front");
                break;
            case Kind::Key:
                out.push_back((e.release ? "up " : "down ") + std::to_string(e.virtualKey));
                break;
            case Kind::MouseButton:
                out.push_back(ButtonName(e.button));
                break;
            case Kind::Character:
                out.push_back((e.release ? "char up " : "char down ") + std::to_string(static_cast<int>(e.character)));
                break;
            case Kind::PointerSet:
                break;
        }
    }
    return out;
}

// Text typed as the player's layout types it: "/" is its own key on a US keyboard and Shift+7 on
// a German one; "@" takes AltGr (Ctrl+Alt) there; a character no key makes goes as a character.
TEST_F(InputTest, TypeTextUsesTheKeysOfThePlayersLayout) {
    struct Case {
        Desktop::Layout layout;
        std::wstring text;
        std::vector<std::string> events;  // "+K" down, "-K" up, "cX" a character (hex codes)
    };
    const Case cases[] = {
        {Desktop::Layout::Us, L"/lo", {"+bf", "-bf", "+4c", "-4c", "+4f", "-4f"}},
        {Desktop::Layout::German, L"/lo", {"+10", "+37", "-37", "-10", "+4c", "-4c", "+4f", "-4f"}},
        {Desktop::Layout::German, L"@A", {"+11", "+12", "+51", "-51", "-12", "-11", "+10", "+41", "-41", "-10"}},
        {Desktop::Layout::Us, L"\u00e9", {"ce9", "ce9"}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Each case sets its layout after SetUp and before typing, because the keys are chosen
        // from the layout in force. On the German one "@" presses Ctrl, Alt and Q and releases
        // them in reverse order.
        desktop.SetKeyboardLayout(c.layout);
        TypeText(c.text, game);
        std::vector<std::string> events;
        for (const auto& e : Actions()) {
            // Character events print the same for press and release, which is why the expected
            // list for one such character holds "ce9" twice.
            char text[16];
            if (e.kind == Kind::Key)
                std::snprintf(text, sizeof text, "%c%x", e.release ? '-' : '+', e.virtualKey);
            else if (e.kind == Kind::Character)
                std::snprintf(text, sizeof text, "c%x", static_cast<unsigned>(e.character));
            else
                continue;
            events.push_back(text);
        }
        EXPECT_EQ(events, c.events);
        // 0x10 is Shift: a modifier pressed for one character must not stay down for what follows.
        EXPECT_FALSE(desktop.IsKeyDown(0x10));
    }
}

// The list runs from 1 to 10, so 0 and 11 are the nearest numbers outside it.
TEST_F(InputTest, CharacterSelectOutsideTheListOnlyParksThePointer) {
    for (int number : {0, 11, -3}) {
        SetUp();
        desktop.UserMovePointer({900, 700});
        const auto r = Draws(3);
        CharacterSelect(number, game);
        EXPECT_EQ(Words(desktop.Events()), std::vector<std::string>{"front"}) << number;
        // Parking aims at 0, 0 of the window plus the usual offsets. The first three draws predict
        // it exactly only because no other operation has drawn before it.
        EXPECT_EQ(desktop.Pointer(), (Point{kGameRect.left + r[1] % 3, kGameRect.top + r[2] % 3})) << number;
    }
}

TEST_F(InputTest, CharacterSelectClicksTheRowPressesEnterAndParks) {
    // From row 1 to 5 is 225 pixels and from 5 to 10 is 275, so no single spacing fits all three
    // and each row has its own expected position.
    const struct {
        int number;
        int rowY;
    } rows[] = {{1, 110}, {5, 335}, {10, 610}};
    for (const auto& row : rows) {
        SetUp();
        CharacterSelect(row.number, game);
        // The four fronts come from the glide to the row, its click, the Enter key and the parking
        // glide, each of which fronts the window for itself.
        EXPECT_EQ(Words(desktop.Events()), (std::vector<std::string>{"front", "front", "left down", "left up", "front",
                                                                     "down 13", "up 13", "front"}))
            << row.number;
        for (const auto& e : Actions()) {
            if (e.kind != Kind::MouseButton)
                continue;
            // The offset adds 0 to 2 on each axis, so x lies from 901 to 903 and y for row 1 from
            // 110 to 112.
            EXPECT_GE(e.pointer.x - kGameRect.left, 901);
            EXPECT_LE(e.pointer.x - kGameRect.left, 903);
            EXPECT_GE(e.pointer.y - kGameRect.top, row.rowY) << row.number;
            EXPECT_LE(e.pointer.y - kGameRect.top, row.rowY + 2) << row.number;
        }
        const Point parked = desktop.Pointer();
        EXPECT_LE(parked.x - kGameRect.left, 2);
        EXPECT_LE(parked.y - kGameRect.top, 2);
        EXPECT_GE(parked.x, kGameRect.left);
        EXPECT_GE(parked.y, kGameRect.top);
    }
}

TEST_F(InputTest, LoginWithAnEmptyAccountNameStillTypesThePasswordAndSelects) {
    std::ostringstream captured;
    // std::cout writes into `captured` during the login. The old buffer must be put back before
    // `captured` is destroyed, or later output would go to a dead buffer.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    Login("", "Pw", 2, game);
    std::cout.rdbuf(old);

    EXPECT_EQ(captured.str(), "Logging in...\nSelecting Character Number (2)...\n");
    EXPECT_EQ(desktop.Commands(), std::vector<std::string>{"CLS"});
    const auto words = Words(desktop.Events());
    // The empty account name adds no events, so Tab comes first. Each typed key has its own front,
    // and the capital P is sent without Shift.
    const std::vector<std::string> expected = {
        "front", "down 9",  "up 9",                                                 // Tab
        "front", "down 80", "up 80",     "front",   "down 87", "up 87",             // "Pw"
        "front", "down 13", "up 13",                                                // Enter
        "front", "front",   "left down", "left up", "front",   "down 13", "up 13",  // row 2, click, Enter
        "front",                                                                    // park
    };
    EXPECT_EQ(words, expected);
    // Five seconds pass between the submitting Enter and the character selection.
    const auto actions = Actions();
    // Stops the test before the fixed indexes below could reach past the end.
    ASSERT_EQ(actions.size(), expected.size());
    // Index 11 is the release of Enter, after three events each for Tab, P, W and Enter; index 12
    // is the first front of the selection. The gap is exactly 5000 because the selection fronts
    // the window before its random pre-delay.
    EXPECT_EQ(actions[12].time - actions[11].time, 5000);
}

}  // namespace
