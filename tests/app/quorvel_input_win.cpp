// Input to Quorvel's main window as a user gives it: clicks, typing, pasting, closing a message
// box, choosing from the File menu.
#include <algorithm>

#include "app/quorvel_win.h"
#include "support/input_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {

using namespace test_support;

void Quorvel::Click(HWND control) {
    BringToFront(window_);
    ClickWindow(control);
}

void Quorvel::TypeInto(HWND box, const std::wstring& text) {
    Click(box);
    WaitFor([&] { return GetForegroundWindow() == window_; }, 2s);
    PressKey(VK_END);
    for (std::size_t i = WindowText(box).size(); i > 0; --i)
        PressKey(VK_BACK);
    TypeKeys(text);
}

void Quorvel::Paste(HWND box, const std::wstring& text) {
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Quorvel::DismissMessageBox(const MessageBoxSeen& box) {
    PostMessageW(box.handle, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(box.handle); }, 5s);
}

bool Quorvel::ChooseFileMenuItem(const std::wstring& item) {
    static const std::vector<std::wstring> items = {L"Pick Bobber Pixel\u2026", L"Show Whole Log\u2026", L"Lure\u2026",
                                                    L"Update", L"Exit"};
    const auto at = std::find(items.begin(), items.end(), item);
    if (at == items.end())
        return false;
    HWND strip = ByPlace(0, 0);
    if (!strip)
        return false;
    BringToFront(window_);
    const RECT r = WindowRectOf(strip);
    ClickAt(r.left + 16, (r.top + r.bottom) / 2);  // "File"
    if (!WaitFor([] { return FindWindowW(L"#32768", nullptr) && IsWindowVisible(FindWindowW(L"#32768", nullptr)); },
                 5s)) {
        return false;
    }
    for (auto i = items.begin(); i <= at; ++i)
        PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    return true;
}

}  // namespace e2e
