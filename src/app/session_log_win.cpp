#include "app/session_log_win.h"

#include <richedit.h>

#include <cstring>

#include "platform/win32/win_handles.h"

namespace app {
namespace {

constexpr wchar_t kWholeLogClass[] = L"Quorvel.WholeLog";
constexpr DWORD kWholeLogStyle = WS_OVERLAPPEDWINDOW;
constexpr int kWholeLogWidth = 420;  // design pixels of the client area
constexpr int kWholeLogHeight = 360;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kTextId = 100;
constexpr int kCopyId = 101;

// A plain text box breaks lines with "\r\n".
std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

}  // namespace

// --- The whole-log window -----------------------------------------------------------------------

bool WholeLogWindow::Open(HWND owner, const std::wstring& text) {
    Class windowClass;
    windowClass.name = kWholeLogClass;
    windowClass.background = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));  // shared: never freed
    Placement placement;
    placement.style = kWholeLogStyle;
    placement.size = ui::FrameSizeFor(font_.Scale().X(kWholeLogWidth), font_.Scale().Y(kWholeLogHeight), kWholeLogStyle,
                                      0, font_.Dpi());
    placement.parent = owner;
    if (!Create(windowClass, kTitle, placement))
        return false;
    const auto add = [&](const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle, int id) {
        HWND control = CreateWindowExW(exStyle, className, caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0,
                                       0, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
        return control;
    };
    text_ = add(L"EDIT", L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, kTextId);
    copyButton_ = add(L"BUTTON", L"Copy All", BS_PUSHBUTTON, 0, kCopyId);
    SendMessageW(text_, EM_SETLIMITTEXT, 0, 0);  // no limit: an eight-hour session is some 300,000 characters
    SetWindowTextW(text_, WithCrLf(text).c_str());
    const int end = GetWindowTextLengthW(text_);
    SendMessageW(text_, EM_SETSEL, end, end);  // the newest line in view, and followed
    SendMessageW(text_, EM_SCROLLCARET, 0, 0);
    LayOut();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    return true;
}

void WholeLogWindow::Append(const std::wstring& text) {
    if (!Handle())
        return;
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(text_, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    const int firstVisible = static_cast<int>(SendMessageW(text_, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int end = GetWindowTextLengthW(text_);
    const bool following = selStart == static_cast<DWORD>(end) && selEnd == static_cast<DWORD>(end);
    SendMessageW(text_, EM_SETSEL, end, end);
    SendMessageW(text_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WithCrLf(text).c_str()));
    if (following) {
        SendMessageW(text_, EM_SCROLLCARET, 0, 0);
        return;
    }
    SendMessageW(text_, EM_SETSEL, selStart, selEnd);
    const int nowVisible = static_cast<int>(SendMessageW(text_, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageW(text_, EM_LINESCROLL, 0, firstVisible - nowVisible);
}

void WholeLogWindow::LayOut() {
    const ui::LayoutScale& scale = font_.Scale();
    RECT client{};
    GetClientRect(Handle(), &client);
    const int margin = scale.X(kMargin), gap = scale.Y(kMargin);
    const int buttonWidth = scale.X(kButtonWidth), buttonHeight = scale.Y(kButtonHeight);
    const int buttonTop = client.bottom - gap - buttonHeight;
    SetWindowPos(text_, nullptr, margin, gap, client.right - 2 * margin, buttonTop - 2 * gap,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(copyButton_, nullptr, client.right - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void WholeLogWindow::CopyAll() {
    // Only on the player's request: the clipboard is theirs.
    const std::wstring text = ui::TextOf(text_);
    win::ClipboardSession clipboard(Handle());
    if (!clipboard.open() || !EmptyClipboard())
        return;
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return;
    if (void* data = GlobalLock(memory)) {
        std::memcpy(data, text.c_str(), bytes);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory))
            return;  // the clipboard owns it now
    }
    GlobalFree(memory);
}

LRESULT WholeLogWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            LayOut();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kCopyId && HIWORD(wParam) == BN_CLICKED)
                CopyAll();
            return 0;
        case WM_CTLCOLORSTATIC:  // the read-only text box: the colours of a text, not of a dialog
            if (reinterpret_cast<HWND>(lParam) == text_) {
                SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_DPICHANGED: {
            font_.ChangeDpi(HIWORD(wParam));
            for (HWND control : {text_, copyButton_})
                SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), TRUE);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            LayOut();
            return 0;
        }
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

// --- The log ------------------------------------------------------------------------------------

std::wstring SessionLog::EarlierLinesNote(std::size_t earlier) {
    return L"[" + std::to_wstring(earlier) + (earlier == 1 ? L" earlier line" : L" earlier lines") +
           L": File > Show Whole Log\u2026 shows every line]\n";
}

long SessionLog::EndOfControl() const {
    CHARRANGE end{-1, -1};
    SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    SendMessageW(control_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&end));
    return end.cpMin;
}

void SessionLog::AddToControl(const std::wstring& piece) {
    const long at = EndOfControl();  // also puts the selection there
    if (!lineOpen_)
        shownStarts_.push_back(at);
    SendMessageW(control_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
    lineOpen_ = piece.back() != L'\n';
}

void SessionLog::Append(const std::wstring& text) {
    if (text.empty())
        return;
    text_ += text;
    if (control_) {
        // Line by line, so that the control's own positions say where each line begins (the
        // control keeps a line break as one character, and long lines wrap).
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t lineEnd = text.find(L'\n', from);
            const std::size_t to = lineEnd == std::wstring::npos ? text.size() : lineEnd + 1;
            AddToControl(text.substr(from, to - from));
            from = to;
        }
        TrimControl();
    }
    whole_.Append(text);
}

void SessionLog::TrimControl() {
    if (shownStarts_.size() <= kShownLines)
        return;
    const std::size_t drop = shownStarts_.size() - kShownLines;
    const long firstKept = shownStarts_[drop];
    earlier_ += drop;
    // The note and the lines it now counts go in one replacement, from the top to the first line
    // kept; every line kept then moves by what the control lost. (The control's change handler
    // keeps the newest line in view, as after any append.)
    const long endBefore = EndOfControl();
    CHARRANGE top{0, firstKept};
    SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&top));
    SendMessageW(control_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(EarlierLinesNote(earlier_).c_str()));
    const long shift = endBefore - EndOfControl();
    shownStarts_.erase(shownStarts_.begin(), shownStarts_.begin() + static_cast<std::ptrdiff_t>(drop));
    for (long& start : shownStarts_)
        start -= shift;
}

void SessionLog::ShowWhole(HWND owner) {
    if (const HWND open = whole_.Handle()) {
        if (IsIconic(open))
            ShowWindow(open, SW_RESTORE);
        SetForegroundWindow(open);
        return;
    }
    whole_.Open(owner, text_);
}

}  // namespace app
