// The input operations against a real window of another process, as the game would receive them
// (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/platform.h"
#include "platform/rand_state.h"
#include "platform/win32/win_handles.h"
#include "support/build_paths_win.h"
#include "support/peer_window_win.h"
#include "support/process_win.h"
#include "support/wait_win.h"

namespace {

using test_support::WaitFor;

class InputPeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer.Started());
        // Under Wine a window that gains the focus also takes the X server's modifier state, which
        // would drop an injected Shift mid-click: the window is in front before any input.
        window = win::FromHwnd(peer.WaitUntilInFront());
        ASSERT_NE(window, 0u) << "the peer window never appeared in front";
    }
    platform::Point ClientOrigin() const {
        POINT p{0, 0};
        ClientToScreen(win::ToHwnd(window), &p);
        return {p.x, p.y};
    }
    // A screen position as the window's client area sees it, packed as the button messages carry it.
    std::string PackedClientPos(platform::Point screen) const {
        const platform::Point o = ClientOrigin();
        return std::to_string((static_cast<unsigned>(screen.y - o.y) << 16) | static_cast<unsigned>(screen.x - o.x));
    }
    test_support::PeerWindow peer{QUORVEL_PEER_WINDOW, "InputPeer"};
    platform::WindowHandle window = 0;
};

TEST_F(InputPeerTest, PressKeyArrivesAsPressAndReleasePairs) {
    PressKey(0x31, 1, window);
    EXPECT_EQ(GetForegroundWindow(), win::ToHwnd(window));
    const std::vector<std::string> expected = {"KEYDOWN 49 0", "KEYUP 49 0", "KEYDOWN 49 0", "KEYUP 49 0"};
    EXPECT_TRUE(WaitFor([&] { return peer.Lines().size() >= expected.size(); })) << peer.Text();
    EXPECT_EQ(peer.Lines(), expected);
}

TEST_F(InputPeerTest, RightClickWithShiftHeldArrivesWithShiftWherethePointerStands) {
    const platform::Rect r = platform::GetWindowRect(window);
    const platform::Point at{r.left + 200, r.top + 150};
    platform::SetPointerPosition(at.x, at.y);

    // The coordinates given ride along but move nothing.
    RightClickMouseAndKey(5, 7, 0, window, VK_SHIFT);

    const std::string pos = PackedClientPos(at);
    const std::vector<std::string> expected = {"KEYDOWN 16 0", "RBUTTONDOWN shift=1 pos=" + pos,
                                               "RBUTTONUP shift=1 pos=" + pos, "KEYUP 16 0"};
    EXPECT_TRUE(WaitFor([&] { return peer.Lines().size() >= expected.size(); })) << peer.Text();
    EXPECT_EQ(peer.Lines(), expected);
    EXPECT_EQ(platform::GetPointerPosition(), at);
    EXPECT_FALSE(platform::IsKeyDown(VK_SHIFT)) << "Shift must be released afterwards";
}

// Waits until the pointer has stood still for a while and returns where it stands. Under Wine the
// window's own process receives the X server's motion events for another process's pointer
// placements and feeds them back as user motion, late: after a fast glide the pointer replays
// parts of its path for a moment before it settles.
platform::Point SettledPointer() {
    platform::Point last = platform::GetPointerPosition();
    auto since = std::chrono::steady_clock::now();
    WaitFor([&] {
        const platform::Point now = platform::GetPointerPosition();
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(300);
    });
    return last;
}

// Within one step (3 or 4 pixels on each axis) of `target`: a replayed stale position can make
// the glide's final steps start from a spot the pointer had already left. On Windows the move
// ends exactly on its target; the simulated desktop tests check that.
bool NearTarget(platform::Point p, platform::Point target) {
    return std::abs(p.x - target.x) <= 4 && std::abs(p.y - target.y) <= 4;
}

TEST_F(InputPeerTest, MoveMouseGlidesToTheTargetAndClicksThere) {
    const platform::Rect r = platform::GetWindowRect(window);
    platform::SetPointerPosition(r.left + 560, r.top + 420);
    SettledPointer();
    // The same generator as the operation's: the pre-delay first, then the two offsets.
    platform::ResetRandForTesting();
    platform::Rand();
    const int a = platform::Rand() % 3, b = platform::Rand() % 3;
    platform::ResetRandForTesting();
    const platform::Point target{r.left + 300 + a, r.top + 200 + b};
    const platform::Point o = ClientOrigin();
    auto lastMove = [&] {
        platform::Point p{-1, -1};
        for (const auto& line : peer.Lines(true))
            std::sscanf(line.c_str(), "MOUSEMOVE %d %d", &p.x, &p.y);
        return platform::Point{p.x + o.x, p.y + o.y};
    };

    // The glide alone: the window sees the pointer travel and come to rest on the target.
    MoveMouse(300, 200, ClickMode::None, window);
    const platform::Point end = SettledPointer();
    EXPECT_TRUE(NearTarget(end, target)) << end.x << "," << end.y;
    // Wine does not always post a move message for the last placement of a fast glide, so the
    // window is asked only to have seen the pointer travel; where it rests is the pointer's own
    // position above, and the click below lands there.
    EXPECT_TRUE(WaitFor([&] { return lastMove() != platform::Point{-1 + o.x, -1 + o.y}; })) << peer.Text();
    EXPECT_TRUE(peer.Lines().empty()) << "a move without a click mode sends no button";

    // Again with a right click: it lands where the pointer came to rest, near the requested point.
    MoveMouse(300, 200, ClickMode::Right, window);
    const platform::Point clicked = SettledPointer();
    EXPECT_TRUE(NearTarget(clicked, {r.left + 301, r.top + 201})) << clicked.x << "," << clicked.y;
    const std::string pos = PackedClientPos(clicked);
    EXPECT_TRUE(WaitFor([&] { return peer.Lines().size() >= 2; })) << peer.Text();
    EXPECT_EQ(peer.Lines(),
              (std::vector<std::string>{"RBUTTONDOWN shift=0 pos=" + pos, "RBUTTONUP shift=0 pos=" + pos}));
}

// A program that faults with the left button down in the game (a test build of the input
// operations with Quorvel's crash action): the system ends it, and the button is up again.
TEST_F(InputPeerTest, AFaultWithTheButtonDownLetsGoOfIt) {
    const platform::Rect r = platform::GetWindowRect(window);
    platform::SetPointerPosition(r.left + 200, r.top + 150);
    test_support::ChildProcess probe(test_support::Widen(QUORVEL_CRASH_PROBE), L"\"" + peer.Title() + L"\"");
    ASSERT_TRUE(probe.WaitForExit(std::chrono::seconds(30)));
    EXPECT_EQ(probe.ExitCode(), std::optional<DWORD>(EXCEPTION_ACCESS_VIOLATION))
        << "4: the press was held back; 3: no game window";
    EXPECT_FALSE(platform::IsKeyDown(VK_LBUTTON)) << "the left button stays down after the fault";
}

}  // namespace
