// End-to-end: the hotkeys as a player presses them: once per press, never with a modifier, and every
// short press seen over twenty sessions with a game that never keeps the foreground. (The whole log's
// window stands between them, where the afternoon opens it.)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/e2e_fixture_win.h"
#include "support/input_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;

// A top-level window of another program, with its own thread and message loop. Given `player`, it
// never keeps the foreground: each time it is brought forward it hands the foreground to `player`
// at once, as a player working in another program keeps taking it back.
class WindowOfItsOwn {
  public:
    explicit WindowOfItsOwn(const std::wstring& title, HWND player = nullptr) {
        HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, title, player, created] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"QuorvelTestOtherProgram";
            RegisterClassW(&windowClass);
            window_ = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      60, 60, 500, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(player));
            SetEvent(created);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        });
        WaitForSingleObject(created, INFINITE);
        CloseHandle(created);
    }
    ~WindowOfItsOwn() {
        if (IsWindow(window_))
            PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    WindowOfItsOwn(const WindowOfItsOwn&) = delete;
    WindowOfItsOwn& operator=(const WindowOfItsOwn&) = delete;
    HWND get() const { return window_; }

  private:
    static constexpr UINT kHandOverFront = WM_APP + 1;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const auto player = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && player) {
            PostMessageW(window, kHandOverFront, 0, 0);
        } else if (message == kHandOverFront) {
            SetForegroundWindow(player);
        } else if (message == WM_DESTROY) {
            PostQuitMessage(0);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::thread thread_;
};

// Each hotkey press acts once, when its key goes down, however long it is held, and never with Alt,
// Ctrl or a Windows key held: Alt+F4 closes the window in front and leaves Quorvel alone.
TEST_F(QuorvelEndToEnd, HotkeysActOncePerPressAndNeverWithAModifier) {
    ASSERT_TRUE(calibration.ok);
    ASSERT_TRUE(pond && pond->Ready());
    const std::size_t from = app->LogLines().size();
    const auto screenshots = [&] { return LinesStartingWith(*app, L"Screenshot Taken!", from); };
    // The game in front already: the screenshot's bringing it forward changes no focus.
    ASSERT_TRUE(BringToFront(pond->Window()));
    HoldKeyFor(VK_F5, 1500ms);
    ASSERT_TRUE(WaitFor([&] { return screenshots() > 0; })) << app->Describe();
    KeyDown(VK_CONTROL);
    HoldKeyFor(VK_F5, 60ms);
    KeyUp(VK_CONTROL);

    const std::wstring x = WindowText(app->ByPlace(71, 315)), y = WindowText(app->ByPlace(133, 315));
    {
        const WindowOfItsOwn notes(L"Notes");
        ASSERT_TRUE(BringToFront(notes.get()));
        KeyDown(VK_MENU);
        HoldKeyFor(VK_F4, 60ms);
        KeyUp(VK_MENU);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(notes.get()); })) << "Alt+F4 did not close the window in front";
    }
    // A plain press after them shows that the poller has looked past them.
    ASSERT_TRUE(BringToFront(app->Window()));
    HoldKeyFor(VK_F5, 60ms);
    ASSERT_TRUE(WaitFor([&] { return screenshots() >= 2; })) << app->Describe();
    EXPECT_EQ(screenshots(), 2) << "F5 held, Ctrl+F5 and F5 must take two screenshots";
    EXPECT_FALSE(app->Proc().WaitForExit(0ms)) << "Alt+F4 on another window restarted Quorvel";
    EXPECT_TRUE(IsWindow(app->Window()));
    EXPECT_EQ(WindowText(app->ByPlace(71, 315)), x);
    EXPECT_EQ(WindowText(app->ByPlace(133, 315)), y);
}

// File ▸ Show Whole Log… opens a window with every line of the log since Quorvel started, as many
// as the log counts (its note included, once the log is long), ending with the lines it shows.
TEST_F(QuorvelEndToEnd, ShowWholeLogOpensAWindowWithEveryLine) {
    const auto logLines = app->LogLines();
    ASSERT_FALSE(logLines.empty());
    ASSERT_TRUE(app->ChooseFileMenuItem(L"Show Whole Log\u2026"));
    HWND whole = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (whole = FindTopLevelOf(app->Proc().Id(), L"Quorvel Log")) != nullptr; }))
        << app->Describe();
    std::vector<std::wstring> lines;
    std::wstringstream text(WindowText(FindWindowExW(whole, nullptr, L"Edit", nullptr)));
    for (std::wstring line; std::getline(text, line);) {
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), logLines.size());
    const auto earlier = std::count(logLines.begin(), logLines.end(), std::wstring(Quorvel::kEarlierLogLine));
    EXPECT_TRUE(std::equal(logLines.begin() + earlier, logLines.end(), lines.begin() + earlier));
    PostMessageW(whole, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(whole); }));
}

// Every press of 60 ms acts: twenty sessions, each started by F2 and stopped by F3. The game here
// never keeps the foreground (the player works in Quorvel's window), so each session holds its
// input back and waits for the game, and F3 ends it at once.
TEST_F(QuorvelEndToEnd, TwentySessionsEachStartedByF2AndStoppedByF3) {
    ASSERT_TRUE(calibration.ok);
    delete pond;
    pond = nullptr;
    ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 30s))
        << "the pond's window outlives it";
    {
        const WindowOfItsOwn game(L"World of Warcraft", app->Window());
        for (int session = 1; session <= 20; ++session) {
            SCOPED_TRACE("session " + std::to_string(session));
            ASSERT_TRUE(BringToFront(app->Window()));
            HoldKeyFor(VK_F2, 60ms);
            ASSERT_TRUE(WaitFor([&] { return app->Status() == L"Running"; }, 10s)) << "F2 unseen: " << app->Describe();
            HoldKeyFor(VK_F3, 60ms);
            ASSERT_TRUE(WaitFor([&] { return app->Status() == kNotRunning; }, 30s)) << "F3 unseen: " << app->Describe();
        }
        const auto lines = app->LogLines();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [](const std::wstring& line) {
                                   return line.ends_with(L"The game window was not in front: keys and clicks were held "
                                                         L"back. Click into the game to go on.");
                               }),
                  lines.end());
    }
    ASSERT_TRUE(WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }));
    StartPond();
    ASSERT_TRUE(pond && pond->Ready());
}

}  // namespace

}  // namespace e2e
