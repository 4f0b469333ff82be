// File > Lure… in the test's own process: the window and its controls, the boxes enabled by the
// check box, OK taking what they show and Cancel leaving the choice as it was, and the choices
// OK refuses.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "app/lure_window_win.h"
#include "app/main_window_win.h"
#include "ui/window_win.h"

namespace {

void Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}

TEST(LureWindowTest, OpensFromTheFileMenuAndOkTakesWhatTheBoxesShow) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    LoadLibraryW(L"Msftedit.dll");
    app::MainWindow window;
    ASSERT_TRUE(window.Open());
    const auto open = [&] {
        SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(app::MainWindow::kLureCommand, 0), 0);
        return window.LureWindowHandle();
    };
    HWND lure = open();
    ASSERT_TRUE(lure);
    EXPECT_EQ(ui::TextOf(lure), L"Lure");
    EXPECT_EQ(GetWindow(lure, GW_OWNER), window.Handle());
    EXPECT_FALSE(IsWindowEnabled(window.Handle())) << "the main window waits for it";
    EXPECT_EQ(open(), lure) << "a second choice brings the same window forward";

    // The controls in order, with their texts and first values.
    const auto* w = app::LureWindow::FromHandle(lure);
    const auto* lureWindow = dynamic_cast<const app::LureWindow*>(w);
    ASSERT_TRUE(lureWindow);
    const HWND check = lureWindow->CheckBox(), minutes = lureWindow->MinutesBox(), key = lureWindow->KeyBox();
    EXPECT_EQ(ui::TextOf(check), L"Put a lure on every");
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(ui::TextOf(minutes), L"10");
    EXPECT_EQ(ui::TextOf(key), L"2");
    EXPECT_EQ(ui::TextOf(GetWindow(minutes, GW_HWNDNEXT)), L"minutes, with the game key");
    EXPECT_EQ(GetWindow(GetWindow(minutes, GW_HWNDNEXT), GW_HWNDNEXT), key);
    const HWND ok = GetDlgItem(lure, IDOK), cancel = GetDlgItem(lure, IDCANCEL);
    EXPECT_EQ(ui::TextOf(ok), L"OK");
    EXPECT_EQ(ui::TextOf(cancel), L"Cancel");
    EXPECT_FALSE(IsWindowEnabled(minutes));
    EXPECT_FALSE(IsWindowEnabled(key));
    // One row, left to right, and the buttons below it inside the window.
    RECT rc{}, rm{}, rk{}, ro{}, client{};
    GetWindowRect(check, &rc);
    GetWindowRect(minutes, &rm);
    GetWindowRect(key, &rk);
    GetWindowRect(ok, &ro);
    EXPECT_LE(rc.right, rm.left);
    EXPECT_LT(rm.right, rk.left);
    EXPECT_GT(ro.top, rk.bottom);
    GetClientRect(lure, &client);
    MapWindowPoints(lure, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_LE(rk.right, client.right);
    EXPECT_LE(ro.bottom, client.bottom);

    Click(check);
    EXPECT_TRUE(IsWindowEnabled(minutes));
    EXPECT_TRUE(IsWindowEnabled(key));
    SetWindowTextW(minutes, L"15");
    SetWindowTextW(key, L"q");
    Click(cancel);
    EXPECT_FALSE(IsWindow(lure));
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    EXPECT_FALSE(window.CurrentLureChoice().on) << "Cancel keeps the choice";

    lure = open();
    ASSERT_TRUE(lure);
    lureWindow = dynamic_cast<const app::LureWindow*>(app::LureWindow::FromHandle(lure));
    ASSERT_TRUE(lureWindow);
    EXPECT_EQ(ui::TextOf(lureWindow->MinutesBox()), L"10") << "a cancelled window's boxes are not kept";
    Click(lureWindow->CheckBox());
    SetWindowTextW(lureWindow->MinutesBox(), L"30");
    SetWindowTextW(lureWindow->KeyBox(), L"q");
    EXPECT_EQ(ui::TextOf(lureWindow->KeyBox()), L"Q") << "a key is shown as the game names it";
    Click(GetDlgItem(lure, IDOK));
    EXPECT_FALSE(IsWindow(lure));
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
    const app::LureChoice chosen = window.CurrentLureChoice();
    EXPECT_TRUE(chosen.on);
    EXPECT_EQ(chosen.minutes, 30);
    EXPECT_EQ(chosen.key, L'Q');

    // Opened again, it shows the choice.
    lure = open();
    lureWindow = dynamic_cast<const app::LureWindow*>(app::LureWindow::FromHandle(lure));
    ASSERT_TRUE(lureWindow);
    EXPECT_EQ(SendMessageW(lureWindow->CheckBox(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(ui::TextOf(lureWindow->MinutesBox()), L"30");
    EXPECT_EQ(ui::TextOf(lureWindow->KeyBox()), L"Q");
    SendMessageW(lure, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(lure));
    EXPECT_TRUE(IsWindowEnabled(window.Handle()));
}

TEST(LureWindowTest, OkRefusesMinutesAndKeysTheGameCannotTake) {
    const struct {
        bool on;
        const wchar_t* minutes;
        const wchar_t* key;
        const wchar_t* refusal;
    } cases[] = {
        {true, L"1", L"0", nullptr},
        {false, L"60", L"Z", nullptr},
        {true, L"0", L"2", app::kBadLureMinutes},
        {true, L"61", L"2", app::kBadLureMinutes},
        {true, L"", L"2", app::kBadLureMinutes},
        {true, L"10", L"", app::kBadLureKey},
        {true, L"10", L"1", app::kBadLureKey},
        {true, L"10", L"-", app::kBadLureKey},
        {true, L"x", L"1", app::kBadLureMinutes},
    };
    for (const auto& c : cases) {
        const wchar_t* refusal = nullptr;
        const auto taken = app::TakeLureChoice({c.on, c.minutes, c.key}, app::LureChoice{}, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.minutes << " " << c.key;
        EXPECT_EQ(taken.has_value(), c.refusal == nullptr);
    }
    // Off, the boxes need not hold a value: those that do not keep the last choice's.
    const wchar_t* refusal = nullptr;
    const auto off = app::TakeLureChoice({false, L"x", L"1"}, app::LureChoice{true, 25, L'K'}, &refusal);
    ASSERT_TRUE(off.has_value());
    EXPECT_FALSE(off->on);
    EXPECT_EQ(off->minutes, 25);
    EXPECT_EQ(off->key, L'K');
}

}  // namespace
