#include "app/lure_window_win.h"

#include <algorithm>
#include <cstdlib>

#include "fishing/contract.h"
#include "fishing/numbers.h"

namespace app {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr wchar_t kCheckText[] = L"Put a lure on every";
constexpr wchar_t kLabelText[] = L"minutes, with the game key";

// Design pixels for the 6 x 13 cell: one row of the sentence, then the buttons.
constexpr int kMargin = 12;
constexpr int kRowTop = 12;
constexpr int kBoxHeight = 20;
constexpr int kMinutesWidth = 30;
constexpr int kKeyWidth = 24;
constexpr int kGap = 4;
constexpr int kCheckSquare = 18;  // the box and the space before its text
constexpr int kButtonTop = 46;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kClientHeight = kButtonTop + kButtonHeight + kMargin;

constexpr int kCheckId = 100;
constexpr int kMinutesId = 101;
constexpr int kLabelId = 102;
constexpr int kKeyId = 103;

}  // namespace

std::optional<LureChoice> TakeLureChoice(const LureBoxes& boxes, const LureChoice& previous, const wchar_t** refusal) {
    *refusal = nullptr;
    LureChoice taken = previous;
    taken.on = boxes.on;
    const std::optional<std::int32_t> minutes = fishing::ParseInt32(boxes.minutes);
    if (minutes && *minutes >= fishing::kLureMinMinutes && *minutes <= fishing::kLureMaxMinutes)
        taken.minutes = *minutes;
    else if (boxes.on)
        *refusal = kBadLureMinutes;
    // The cast key would cast the line, not use the lure.
    const std::optional<std::uint16_t> key = fishing::LureKeyFromText(boxes.key);
    if (key && *key != fishing::kCastKey)
        taken.key = static_cast<wchar_t>(*key);
    else if (boxes.on && !*refusal)
        *refusal = kBadLureKey;
    if (*refusal)
        return std::nullopt;
    return taken;
}

std::int64_t LureMinuteMs() {
    constexpr std::int64_t kMinute = 60000;
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORVEL_TEST_LURE_MINUTE_MS", text, 16);
    if (length == 0 || length >= 16)
        return kMinute;
    const std::optional<std::int32_t> ms = fishing::ParseInt32(text);
    return ms && *ms >= 1000 && *ms <= kMinute ? *ms : kMinute;
}

bool IsLureWindow(HWND window) {
    wchar_t name[32] = {};
    return window && GetClassNameW(window, name, 32) > 0 && lstrcmpW(name, LureWindow::kClassName) == 0;
}

bool LureWindow::Open(HWND owner, LureChoice* choice) {
    choice_ = choice;
    owner_ = owner;
    Class windowClass;
    windowClass.name = kClassName;
    windowClass.background = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));  // shared: never freed
    Placement placement;
    placement.exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    placement.style = kStyle;
    placement.parent = owner;
    if (!Create(windowClass, kTitle, placement))
        return false;
    const auto add = [&](const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle, int id) {
        HWND control =
            CreateWindowExW(exStyle, className, caption, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
        return control;
    };
    // Created in the Tab key's order.
    check_ = add(L"BUTTON", kCheckText, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, kCheckId);
    minutes_ = add(L"EDIT", std::to_wstring(choice->minutes).c_str(), ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP,
                   WS_EX_CLIENTEDGE, kMinutesId);
    label_ = add(L"STATIC", kLabelText, SS_LEFT, 0, kLabelId);
    key_ = add(L"EDIT", std::wstring(1, choice->key).c_str(), ES_UPPERCASE | ES_AUTOHSCROLL | WS_TABSTOP,
               WS_EX_CLIENTEDGE, kKeyId);
    ok_ = add(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, IDOK);
    cancel_ = add(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, IDCANCEL);
    SendMessageW(minutes_, EM_SETLIMITTEXT, 2, 0);
    SendMessageW(key_, EM_SETLIMITTEXT, 1, 0);
    SendMessageW(check_, BM_SETCHECK, choice->on ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableBoxes();
    LayOut();

    // Over the middle of its owner, which waits for it as for a dialog.
    RECT outer{}, ownerRect{};
    GetWindowRect(Handle(), &outer);
    GetWindowRect(owner, &ownerRect);
    const int x = (ownerRect.left + ownerRect.right - (outer.right - outer.left)) / 2;
    const int y = (ownerRect.top + ownerRect.bottom - (outer.bottom - outer.top)) / 2;
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EnableWindow(owner, FALSE);
    ShowWindow(Handle(), SW_SHOWNORMAL);
    SetFocus(check_);
    return true;
}

void LureWindow::LayOut() {
    const ui::LayoutScale& s = font_.Scale();
    const HFONT font = font_.Font();
    const SIZE checkText = ui::LabelSize(font, kCheckText);
    const SIZE labelText = ui::LabelSize(font, kLabelText);
    const int boxHeight = s.Y(kBoxHeight), rowTop = s.Y(kRowTop);
    const int textTop = rowTop + (boxHeight - labelText.cy) / 2;
    int x = s.X(kMargin);
    const int checkWidth = s.X(kCheckSquare) + checkText.cx;
    SetWindowPos(check_, nullptr, x, rowTop, checkWidth, boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x += checkWidth + s.X(kGap);
    SetWindowPos(minutes_, nullptr, x, rowTop, s.X(kMinutesWidth), boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x += s.X(kMinutesWidth) + s.X(kGap);
    SetWindowPos(label_, nullptr, x, textTop, labelText.cx, labelText.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    x += labelText.cx + s.X(kGap);
    SetWindowPos(key_, nullptr, x, rowTop, s.X(kKeyWidth), boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    const int clientWidth = x + s.X(kKeyWidth) + s.X(kMargin);

    const int buttonWidth = s.X(kButtonWidth), buttonHeight = s.Y(kButtonHeight), buttonTop = s.Y(kButtonTop);
    const int cancelLeft = clientWidth - s.X(kMargin) - buttonWidth;
    SetWindowPos(cancel_, nullptr, cancelLeft, buttonTop, buttonWidth, buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ok_, nullptr, cancelLeft - s.X(6) - buttonWidth, buttonTop, buttonWidth, buttonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    const SIZE outer = ui::FrameSizeFor(clientWidth, s.Y(kClientHeight), kStyle, WS_EX_DLGMODALFRAME, font_.Dpi());
    SetWindowPos(Handle(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LureWindow::EnableBoxes() {
    const BOOL on = SendMessageW(check_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableWindow(minutes_, on);
    EnableWindow(key_, on);
}

void LureWindow::TakeAndClose() {
    const wchar_t* refusal = nullptr;
    const std::optional<LureChoice> taken =
        TakeLureChoice({SendMessageW(check_, BM_GETCHECK, 0, 0) == BST_CHECKED, ui::TextOf(minutes_), ui::TextOf(key_)},
                       *choice_, &refusal);
    if (!taken) {
        MessageBoxW(Handle(), refusal, L"", MB_OK);
        SetFocus(refusal == kBadLureMinutes ? minutes_ : key_);
        SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
        return;
    }
    *choice_ = *taken;
    Close();
}

void LureWindow::Close() {
    // The owner gets its input back before this window goes, or the system brings another
    // program's window forward in its place.
    ReleaseOwner();
    DestroyWindow(Handle());
}

void LureWindow::ReleaseOwner() {
    if (owner_ && IsWindow(owner_))
        EnableWindow(owner_, TRUE);
    owner_ = nullptr;
}

void LureWindow::OnDestroyed() {
    ReleaseOwner();
}

LRESULT LureWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    TakeAndClose();
                    return 0;
                case IDCANCEL:
                    Close();
                    return 0;
                case kCheckId:
                    if (HIWORD(wParam) == BN_CLICKED)
                        EnableBoxes();
                    return 0;
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            Close();
            return 0;
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace app
