// Reading Quorvel's main window: its controls, the texts they show, its message boxes, and a
// description of it all for a report.
#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <regex>
#include <sstream>

#include "app/quorvel_win.h"
#include "support/build_paths_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "ui/layout_win.h"

namespace e2e {

using namespace test_support;

namespace {

std::wstring NormaliseLineBreaks(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The visible message box (a dialog of class #32770) that `owner` owns.
std::optional<MessageBoxSeen> FindMessageBox(HWND owner) {
    for (HWND window : VisibleTopLevelWindows()) {
        if (ClassName(window) != L"#32770" || GetWindow(window, GW_OWNER) != owner)
            continue;
        MessageBoxSeen box;
        box.handle = window;
        box.title = WindowText(window);
        box.text = WindowText(GetDlgItem(window, 0xFFFF));
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (ClassName(child) == L"Button" && IsWindowVisible(child))
                box.buttons.push_back(WindowText(child));
        }
        return box;
    }
    return std::nullopt;
}

}  // namespace

std::vector<Control> Quorvel::Controls() const {
    std::vector<Control> controls;
    struct Context {
        HWND main;
        std::vector<Control>* out;
    } context{window_, &controls};
    EnumChildWindows(
        window_,
        [](HWND child, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Context*>(data);
            c->out->push_back({child, ClassName(child), WindowText(child), RectIn(child, c->main),
                               IsWindowEnabled(child) != FALSE, IsWindowVisible(child) != FALSE});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&context));
    return controls;
}

HWND Quorvel::ByText(const std::wstring& text) const {
    for (const Control& c : Controls()) {
        if (c.text == text)
            return c.handle;
    }
    return nullptr;
}

HWND Quorvel::ByPlace(int x, int y) const {
    // A control inside a group box is placed at the box's scaled place plus its own, which may round
    // a pixel away from the scaled sum.
    const ui::LayoutScale& scale = ui::Layout();
    const POINT at = {scale.X(x), scale.Y(y)};
    for (const Control& c : Controls()) {
        if (std::abs(c.rect.left - at.x) <= 1 && std::abs(c.rect.top - at.y) <= 1)
            return c.handle;
    }
    return nullptr;
}

HWND Quorvel::Log() const {
    for (const Control& c : Controls()) {
        std::wstring name = c.className;
        std::transform(name.begin(), name.end(), name.begin(), ::towlower);
        if (name.find(L"richedit") != std::wstring::npos)
            return c.handle;
    }
    return nullptr;
}

std::wstring Quorvel::LogText() const {
    return NormaliseLineBreaks(WindowText(Log()));
}

std::vector<std::wstring> Quorvel::LogLines() const {
    std::vector<std::wstring> lines;
    std::wstringstream stream(LogText());
    std::wstring line;
    while (std::getline(stream, line)) {
        if (!line.empty())
            lines.push_back(line);
    }
    // A long log keeps its newest lines below a note that counts the earlier ones: they stand here
    // as placeholders, so that a line keeps its number however long the log grows.
    static const std::wregex note(LR"(\[(\d+) earlier lines?: .*\])");
    std::wsmatch earlier;
    if (!lines.empty() && std::regex_match(lines.front(), earlier, note)) {
        const std::size_t count = std::stoul(earlier[1]);
        lines.erase(lines.begin());
        lines.insert(lines.begin(), count, kEarlierLogLine);
    }
    return lines;
}

HWND Quorvel::StatusLabel() const {
    return ByPlace(68, 526);
}

std::wstring Quorvel::Status() const {
    return WindowText(StatusLabel());
}

std::optional<MessageBoxSeen> Quorvel::WaitForMessageBox(std::chrono::milliseconds deadline) const {
    std::optional<MessageBoxSeen> box;
    WaitFor([&] { return (box = FindMessageBox(window_)).has_value() && !box->text.empty(); }, deadline);
    return box;
}

bool Quorvel::MessageBoxOpen() const {
    return FindMessageBox(window_).has_value();
}

std::string Quorvel::Describe() const {
    std::string out = "  status: \"" + Narrow(Status()) + "\"\n";
    if (const auto box = FindMessageBox(window_))
        out += "  message box: \"" + Narrow(box->text) + "\"\n";
    out += "  X box: \"" + Narrow(WindowText(ByPlace(71, 315))) + "\", Y box: \"" +
           Narrow(WindowText(ByPlace(133, 315))) + "\"\n";
    const HWND start = ByText(L"START - F2");
    out += std::string("  Start ") + (IsWindowEnabled(start) ? "enabled" : "disabled") + "\n";
    const HWND foreground = GetForegroundWindow();
    const DWORD owner = OwnerProcess(foreground);
    out += "  foreground: \"" + Narrow(WindowText(foreground)) + "\" (class " + Narrow(ClassName(foreground)) + ", " +
           (owner == process_.Id() ? "Quorvel" : "process " + std::to_string(owner)) + ")\n";
    const auto lines = LogLines();
    out += "  last log lines:\n";
    for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
        out += "    " + Narrow(lines[i]) + "\n";
    return out;
}

}  // namespace e2e
