// The main window in the test's own process: its controls come from the table, in tab order, and
// are placed for the layout font's cell at creation and again when the window's DPI changes; a
// long log keeps only its newest lines in the control and every line in the whole-log window.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "platform/win32/win_handles.h"
#include "ui/layout_win.h"

namespace {

// A control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The lines of a text, whatever line breaks it uses.
std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n') {
            line += text[i];
            continue;
        }
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::wstring ClipboardText() {
    win::ClipboardSession clipboard;
    HANDLE data = clipboard.open() ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    std::wstring copy = text ? text : L"";
    if (text)
        GlobalUnlock(data);
    return copy;
}

SIZE ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return {r.right, r.bottom};
}

class MainWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        LoadLibraryW(L"Msftedit.dll");
    }

    // Every control but the self-sizing labels sits at its design rectangle scaled by `cell`.
    void ExpectLaidOutFor(SIZE cell) {
        const auto x = [&](int design) { return MulDiv(design, cell.cx, 6); };
        const auto y = [&](int design) { return MulDiv(design, cell.cy, 13); };
        EXPECT_EQ(ClientSize(window_.Handle()).cx, x(395));
        EXPECT_EQ(ClientSize(window_.Handle()).cy, y(606));
        for (const app::ControlEntry& entry : app::ControlTable()) {
            const HWND control = window_.ControlWindow(entry.control);
            ASSERT_TRUE(control) << static_cast<int>(entry.control);
            const RECT r = PlaceOf(control);
            const auto& d = entry.design;
            EXPECT_EQ(r.left, x(d.x)) << static_cast<int>(entry.control);
            EXPECT_EQ(r.top, y(d.y)) << static_cast<int>(entry.control);
            if (entry.kind == app::ControlKind::Label) {
                EXPECT_GE(r.bottom - r.top, cell.cy) << "a label is at least one line high";
                continue;
            }
            EXPECT_EQ(r.right, x(d.x + d.width)) << static_cast<int>(entry.control);
            EXPECT_EQ(r.bottom, y(d.y + d.height)) << static_cast<int>(entry.control);
        }
    }

    app::MainWindow window_;
};

TEST_F(MainWindowTest, ControlsFollowTheTableInTabOrder) {
    ASSERT_TRUE(window_.Open());
    ExpectLaidOutFor(ui::Layout().Cell());
    wchar_t title[64] = {};
    GetWindowTextW(window_.ControlWindow(app::Control::TitleLabel), title, 64);
    EXPECT_STREQ(title, L" Quorvel v2.0.1");
    EXPECT_FALSE(IsWindowEnabled(window_.ControlWindow(app::Control::StopButton)));
    EXPECT_FALSE(IsWindowEnabled(window_.ControlWindow(app::Control::LogoutMinutesBox)));
    EXPECT_EQ(SendMessageW(window_.ControlWindow(app::Control::AutolootBox), BM_GETCHECK, 0, 0), BST_CHECKED);

    // Creation order is the Tab key's order: among the window's own children the table's order holds.
    HWND previous = nullptr;
    for (const app::ControlEntry& entry : app::ControlTable()) {
        if (entry.parent != app::Control::Count)
            continue;
        const HWND control = window_.ControlWindow(entry.control);
        if (previous) {
            EXPECT_EQ(GetWindow(previous, GW_HWNDNEXT), control) << static_cast<int>(entry.control);
        }
        previous = control;
    }
}

TEST_F(MainWindowTest, ADpiChangeLaysTheWindowOutAgainForTheNewFont) {
    ASSERT_TRUE(window_.Open());
    const int dpi = ui::ScreenDpi() * 3 / 2;
    win::GdiObject<HFONT> font(ui::CreateLayoutFont(dpi));
    const SIZE cell = ui::LayoutScale::ForFont(font.get()).Cell();
    ASSERT_GT(cell.cy, ui::Layout().Cell().cy) << "the font grows with the DPI";

    RECT suggested{40, 30, 40 + 900, 30 + 1400};
    SendMessageW(window_.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    ExpectLaidOutFor(cell);
    RECT outer{};
    GetWindowRect(window_.Handle(), &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    const auto shown = reinterpret_cast<HFONT>(SendMessageW(window_.ControlWindow(app::Control::StartButton),
                                                            WM_GETFONT, 0, 0));
    LOGFONTW shownFont{};
    GetObjectW(shown, sizeof shownFont, &shownFont);
    EXPECT_EQ(shownFont.lfHeight, -MulDiv(825, dpi, 7200)) << "8.25 pt at the new DPI";

    // And back to the screen's DPI: the designed sizes again.
    SendMessageW(window_.Handle(), WM_DPICHANGED, MAKEWPARAM(ui::ScreenDpi(), ui::ScreenDpi()),
                 reinterpret_cast<LPARAM>(&suggested));
    ExpectLaidOutFor(ui::Layout().Cell());
}

TEST_F(MainWindowTest, ALongLogKeepsItsNewestLinesInTheControlAndEveryLineInTheWholeLogWindow) {
    ASSERT_TRUE(window_.Open());
    const HWND log = window_.ControlWindow(app::Control::Log);
    constexpr std::size_t kShown = app::SessionLog::kShownLines;
    std::vector<std::wstring> lines;  // every line appended, in order
    // Lines as the session writes them, with what the control must not be misled by: a line that
    // wraps (several rows in the control), two lines in one append and a line in two appends.
    const auto append = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string n = std::to_string(lines.size());
            std::string text = "0:0:" + n + ": [USEFUL INFO] Current Cycle: " + n + ", Cycle to Jump: 33";
            if (lines.size() % 97 == 5)
                text += ", and on: " + std::string(300, 'x');
            lines.push_back(std::wstring(text.begin(), text.end()));
            if (lines.size() % 89 == 7) {
                window_.AppendLog(text.substr(0, 10));
                window_.AppendLog(text.substr(10) + "\n");
            } else if (lines.size() % 83 == 3 && i + 1 < count) {
                const std::string next = "0:0:" + std::to_string(lines.size()) + ": Scanning for Fish";
                lines.push_back(std::wstring(next.begin(), next.end()));
                window_.AppendLog(text + "\n" + next + "\n");
                ++i;
            } else {
                window_.AppendLog(text + "\n");
            }
        }
    };
    const auto expectControlShowsNewest = [&] {
        const std::vector<std::wstring> shown = LinesOf(ui::TextOf(log));
        const std::size_t earlier = lines.size() > kShown ? lines.size() - kShown : 0;
        ASSERT_EQ(shown.size(), lines.size() - earlier + (earlier > 0 ? 1 : 0)) << lines.size() << " lines";
        if (earlier > 0) {
            std::wstring note = app::SessionLog::EarlierLinesNote(earlier);
            note.pop_back();  // its line break
            EXPECT_EQ(shown.front(), note);
        }
        EXPECT_TRUE(std::equal(shown.end() - static_cast<std::ptrdiff_t>(lines.size() - earlier), shown.end(),
                               lines.begin() + static_cast<std::ptrdiff_t>(earlier)))
            << "the newest lines, in order, after " << lines.size();
    };

    append(kShown);
    expectControlShowsNewest();  // all of them, with no note yet
    append(1);
    expectControlShowsNewest();  // the note counts the one line it took out
    append(3 * kShown + 17);
    expectControlShowsNewest();

    EXPECT_FALSE(window_.WholeLog());
    SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(app::MainWindow::kWholeLogCommand, 0), 0);
    const HWND whole = window_.WholeLog();
    ASSERT_TRUE(whole);
    const HWND wholeText = FindWindowExW(whole, nullptr, L"Edit", nullptr);
    EXPECT_EQ(LinesOf(ui::TextOf(wholeText)), lines);
    // While it is open it follows the log.
    append(5);
    EXPECT_EQ(LinesOf(ui::TextOf(wholeText)), lines);
    expectControlShowsNewest();

    SendMessageW(FindWindowExW(whole, nullptr, L"Button", L"Copy All"), BM_CLICK, 0, 0);
    EXPECT_EQ(LinesOf(ClipboardText()), lines);
}

}  // namespace
