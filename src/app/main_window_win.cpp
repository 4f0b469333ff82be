#include "app/main_window_win.h"

#include <commctrl.h>
#include <richedit.h>

#include <cctype>
#include <cstdint>

#include "platform/win32/text_win.h"
#include "ui/invoke_win.h"
#include "updater/update_window_win.h"

namespace app {
namespace {

constexpr wchar_t kWindowClass[] = L"Quorvel.MainWindow";
constexpr wchar_t kTitle[] = L"Quorvel";
constexpr int kClientWidth = 395;
constexpr int kClientHeight = 606;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kToolTipMaxWidth = 600;  // design pixels; lets the tips' own line breaks take effect

// The File menu's commands (the update window's tests choose Update by its number), and the
// controls' identifiers, their table indices counted from kFirstControlId; all above IDOK and
// IDCANCEL, which the dialog keys send.
constexpr WORD kUpdateCommand = 1010;
constexpr WORD kExitCommand = 1011;
constexpr WORD kPickPixelCommand = 1012;
constexpr WORD kFirstControlId = 1100;

struct ToolTipEntry {
    Control control;
    const wchar_t* title;
    const wchar_t* text;
};

constexpr ToolTipEntry kToolTips[] = {
    {Control::AutolootBox, L"Autoloot",
     L"Enabling this function will Autoloot items within \r\nWorld of Warcraft. Do not Enable if autoloot is \r\n"
     L"turned on ingame!"},
    {Control::GameOverlayBox, L"Overlay",
     L"Enabling allows you to see custom ingame\r\nOverlay. Do not Enable if you are not logged in!\r\n"},
    {Control::ListenBox, L"Listen for Splash",
     L"Listens for the splash's sound as well as looking for its spray,\r\nso that a bite is caught at night and where "
     L"the spray cannot be seen.\r\nThe game's sound must be on (any volume)."},
    {Control::LogoutBox, L"Logout", L"Enabling this will force bot to stop and logout."},
    {Control::WaitTimeCheck, L"Fishing Wait Time", L"Time in seconds waiting to catch fish"},
    {Control::DarkModeBox, L"Dark Mode",
     L"Enable this setting when your fishing in a dark area\r\nDisable this setting when your fishing in a bright "
     L"area"},
};

// Group boxes hold controls of their own; what those controls tell their parent goes on to the
// main window, which handles every control's events.
LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
            return SendMessageW(GetAncestor(box, GA_ROOT), message, wParam, lParam);
        case WM_ERASEBKGND: {
            // A group box draws only its frame and caption; its inside is the window's background.
            RECT inside{};
            GetClientRect(box, &inside);
            FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_3DHILIGHT));
            return 1;
        }
        default:
            return DefSubclassProc(box, message, wParam, lParam);
    }
}

// Number boxes take no letters and no punctuation (of the typed character's low byte).
bool IsRejectedInNumberBox(WPARAM character) {
    const int low = static_cast<int>(character & 0xFF);
    return std::isalpha(low) || std::ispunct(low);
}

LRESULT CALLBACK NumberBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_CHAR && IsRejectedInNumberBox(wParam))
        return 0;
    return DefSubclassProc(box, message, wParam, lParam);
}

// The pick-colour button's 18 x 18 eyedropper: a slanted glass tube with a dark bulb at its upper end.
HICON CreateEyedropperIcon() {
    constexpr int kSize = 18;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = kSize;
    header.bV5Height = -kSize;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    win::WindowDc screen;
    win::GdiObject<HBITMAP> colour(
        CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    win::GdiObject<HBITMAP> mask(CreateBitmap(kSize, kSize, 1, 1, nullptr));
    if (!colour || !mask || !bits)
        return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance from the tube's axis, which runs from the tip (2, 15) to the bulb (13, 4).
            const double along = ((x - 2) + (15 - y)) / 2.0;  // 0 at the tip, about 11 at the bulb
            const double across = ((x - 2) - (15 - y)) / 1.41421356;
            std::uint32_t argb = 0;
            const double bulbDx = x - 13.5, bulbDy = y - 3.5;
            if (bulbDx * bulbDx + bulbDy * bulbDy <= 9.0) {
                argb = 0xFF202020;  // the rubber bulb
            } else if (along >= 0 && along <= 9.5 && across >= -1.6 && across <= 1.6) {
                const bool edge = across <= -0.9 || across >= 0.9;
                argb = edge ? 0xFF303030 : (along < 3.5 ? 0xFF2060C0 : 0xFFE0E8F0);  // ink near the tip
            }
            pixels[y * kSize + x] = argb;
        }
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return CreateIconIndirect(&info);
}

HICON LoadProgramIcon(int systemWidth, int systemHeight) {
    // A shared resource icon: the system frees it with the module.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetrics(systemWidth), GetSystemMetrics(systemHeight), LR_SHARED));
}

}  // namespace

MainWindow::~MainWindow() {
    // Every worker is asked first, then waited for, while the whole window is still there.
    for (ui::BackgroundWorker* worker : {&sessionWorker_, &hotkeyPoller_, &colourPicker_, &frameTracker_})
        worker->CancelAsync();
    for (ui::BackgroundWorker* worker : {&sessionWorker_, &hotkeyPoller_, &colourPicker_, &frameTracker_})
        worker->Join();
}

bool MainWindow::Open() {
    swatchColour_ = GetSysColor(COLOR_WINDOWTEXT);
    swatchBrush_.reset(CreateSolidBrush(swatchColour_));

    Class windowClass;
    windowClass.name = kWindowClass;
    windowClass.background = GetSysColorBrush(COLOR_3DHILIGHT);  // ControlLightLight
    windowClass.icon = LoadProgramIcon(SM_CXICON, SM_CYICON);
    windowClass.smallIcon = LoadProgramIcon(SM_CXSMICON, SM_CYSMICON);
    Placement placement;
    placement.style = kWindowStyle;
    frameSize_ = FrameSize();
    placement.size = frameSize_;
    if (!Create(windowClass, kTitle, placement))
        return false;
    CreateControls();
    AddToolTips();
    LayOut();
    // Opened on a monitor of another scale than the main one: laid out for that monitor at once.
    if (const int dpi = ui::DpiOf(Handle()); dpi != font_.Dpi()) {
        RECT outer{};
        GetWindowRect(Handle(), &outer);
        ChangeDpi(dpi, outer);
    }
    updater::RemoveUpdateLeftovers();
    hotkeyPoller_.RunWorkerAsync([this] { PollHotkeys(); });
    return true;
}

void MainWindow::Show(int showCommand) {
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
}

// --- Controls and layout ------------------------------------------------------------------------

void MainWindow::CreateControls() {
    for (const ControlEntry& entry : ControlTable())
        controls_[static_cast<std::size_t>(entry.control)] = CreateControl(entry);

    // The control holds only the newest lines (SessionLog), but one line may be long: no limit.
    SendMessageW(At(Control::Log), EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(At(Control::Log), EM_SETEVENTMASK, 0, ENM_CHANGE);
    log_.Attach(At(Control::Log));

    win::Menu fileMenu(CreatePopupMenu());
    AppendMenuW(fileMenu.get(), MF_STRING, kPickPixelCommand, L"Pick Bobber Pixel\u2026");
    AppendMenuW(fileMenu.get(), MF_STRING, kWholeLogCommand, L"Show Whole Log\u2026");
    AppendMenuW(fileMenu.get(), MF_STRING, kLureCommand, L"Lure\u2026");
    AppendMenuW(fileMenu.get(), MF_STRING, kUpdateCommand, L"Update");
    AppendMenuW(fileMenu.get(), MF_STRING, kExitCommand, L"Exit");
    fileMenu_ = fileMenu.get();  // the strip owns it from here
    menuStrip_.AddItem(L"File", std::move(fileMenu));

    eyedropper_.reset(CreateEyedropperIcon());
    SendMessageW(At(Control::PickColourButton), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(eyedropper_.get()));
}

HWND MainWindow::CreateControl(const ControlEntry& entry) {
    const HWND parent = entry.parent == Control::Count ? Handle() : At(entry.parent);
    const auto id = static_cast<WORD>(kFirstControlId + static_cast<int>(entry.control));
    DWORD style = WS_CHILD | WS_VISIBLE | entry.extraStyle;
    DWORD exStyle = 0;
    const wchar_t* className = L"BUTTON";
    switch (entry.kind) {
        case ControlKind::Label:
            className = L"STATIC";
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        case ControlKind::Swatch:
            className = L"STATIC";
            style |= SS_LEFT;
            break;
        case ControlKind::Button:
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case ControlKind::CheckBox:
            style |= WS_TABSTOP | ((entry.extraStyle & BS_TYPEMASK) ? 0 : BS_AUTOCHECKBOX);
            break;
        case ControlKind::NumberBox:
            className = L"EDIT";
            style |= ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX | WS_CLIPCHILDREN;
            exStyle = WS_EX_CONTROLPARENT;
            break;
        case ControlKind::RichText:
            className = MSFTEDIT_CLASS;
            style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::MenuBar:
            menuStrip_.Create(parent, {0, 0, 0, 0}, id);
            SendMessageW(menuStrip_.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
            return menuStrip_.Handle();
    }
    HWND control = CreateWindowExW(exStyle, className, entry.text, style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
    if (entry.kind == ControlKind::NumberBox)
        SetWindowSubclass(control, &NumberBoxProc, 1, 0);
    if (entry.kind == ControlKind::GroupBox)
        SetWindowSubclass(control, &GroupBoxProc, 1, 0);
    if (entry.checked)
        SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    if (!entry.enabled)
        EnableWindow(control, FALSE);
    return control;
}

void MainWindow::AddToolTips() {
    toolTips_.clear();
    for (const ToolTipEntry& entry : kToolTips) {
        const HWND control = At(entry.control);
        HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = GetParent(control);
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<wchar_t*>(entry.text);
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(tip, TTM_SETTITLEW, TTI_NONE, reinterpret_cast<LPARAM>(entry.title));
        toolTips_.push_back(tip);
    }
}

void MainWindow::LayOut() {
    const ui::LayoutScale& scale = font_.Scale();
    for (const ControlEntry& entry : ControlTable()) {
        const HWND control = At(entry.control);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
        if (entry.kind == ControlKind::Label) {
            // Labels take the size of their text (the designed sizes are what the design font gives).
            SetWindowPos(control, nullptr, scale.X(entry.design.x), scale.Y(entry.design.y), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ui::SetLabelText(control, ReadText(entry.control));
            continue;
        }
        const DesignRect& d = entry.design;
        const RECT r = scale.Rect(d.x, d.y, d.width, d.height);
        SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (HWND tip : toolTips_)
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, scale.X(kToolTipMaxWidth));
    InvalidateRect(Handle(), nullptr, TRUE);
}

SIZE MainWindow::FrameSize() const {
    return ui::FrameSizeFor(font_.Scale().X(kClientWidth), font_.Scale().Y(kClientHeight), kWindowStyle, 0,
                            font_.Dpi());
}

void MainWindow::ChangeDpi(int dpi, const RECT& suggested) {
    // The layout font is made again for the new DPI, and every control placed for its cell.
    font_.ChangeDpi(dpi);
    frameSize_ = {};  // no size limits while the window takes its new size
    frameSize_ = ui::PlaceWithClientSize(Handle(), {suggested.left, suggested.top}, font_.Scale().X(kClientWidth),
                                         font_.Scale().Y(kClientHeight), font_.Dpi());
    LayOut();
}

// --- Messages -----------------------------------------------------------------------------------

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return ControlColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message, wParam,
                                  lParam);
        case WM_SYSCOMMAND:
            // A fixed border and no maximize button: the window keeps its size whatever asks.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE)
                return 0;
            break;
        case WM_GETMINMAXINFO:
            if (frameSize_.cx > 0) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                limits->ptMaxSize = limits->ptMinTrackSize = limits->ptMaxTrackSize = {frameSize_.cx, frameSize_.cy};
            }
            return 0;
        case WM_DPICHANGED:
            ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_CLOSE:
            DestroyWindow(Handle());
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

void MainWindow::OnCommand(WORD id, WORD notification) {
    if (id == kPickPixelCommand || id == kWholeLogCommand || id == kLureCommand || id == kUpdateCommand ||
        id == kExitCommand) {
        if (notification != 0)  // the File menu's commands come with none
            return;
        if (id == kLureCommand)
            OpenLureWindow();
        else if (id == kPickPixelCommand)
            OpenPickPixelWindow();
        else if (id == kWholeLogCommand)
            log_.ShowWhole(Handle());
        else
            id == kUpdateCommand ? OpenUpdateWindow() : ExitProgram();
        return;
    }
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(Control::Count))
        return;
    const auto control = static_cast<Control>(index);
    if (control == Control::Log) {
        if (notification == EN_CHANGE)
            ScrollLogToEnd();
        return;
    }
    if (notification != BN_CLICKED)
        return;
    switch (control) {
        case Control::StartButton:
            StartSession();
            break;
        case Control::StopButton:
            StopSession();
            break;
        case Control::RestartButton:
            RestartProgram();
            break;
        case Control::ScreenshotButton:
            TakeScreenshot();
            break;
        case Control::OverlayButton:
            ToggleOverlay();
            break;
        case Control::PickColourButton:
            StartColourPicker();
            break;
        case Control::DarkModeBox:
            DarkModeChanged();
            break;
        case Control::WaitTimeCheck:
            WaitTimeCheckChanged();
            break;
        case Control::GameOverlayBox:
            GameOverlayChanged();
            break;
        case Control::LogoutBox:
            EnableWindow(At(Control::LogoutMinutesBox), IsChecked(Control::LogoutBox) ? TRUE : FALSE);
            break;
        default:
            break;
    }
}

LRESULT MainWindow::ControlColours(HDC dc, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (control == At(Control::ColourSwatch)) {
        SetBkColor(dc, swatchColour_);
        return reinterpret_cast<LRESULT>(swatchBrush_.get());
    }
    // Disabled text boxes keep the system's look.
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    if (lstrcmpiW(className, L"Edit") == 0)
        return DefaultHandling(message, wParam, lParam);
    COLORREF text = GetSysColor(COLOR_BTNTEXT);  // ControlText
    if (control == At(Control::ResultLabel))
        text = resultColour_;
    if (control == At(Control::BetaLabel))
        text = GetSysColor(COLOR_HOTLIGHT);  // HotTrack
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));  // ControlLightLight
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DHILIGHT));
}

// --- Window-thread helpers ----------------------------------------------------------------------

void MainWindow::Invoke(const std::function<void()>& action) {
    ui::InvokeOn(Handle(), action);
}

std::wstring MainWindow::ReadText(Control control) const {
    return ui::TextOf(At(control));
}

bool MainWindow::IsChecked(Control box) const {
    return SendMessageW(At(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::AppendLogText(const std::wstring& text) {
    log_.Append(text);
}

void MainWindow::SetResult(const wchar_t* text, COLORREF colour) {
    resultColour_ = colour;
    ui::SetLabelText(At(Control::ResultLabel), text);
}

void MainWindow::SetSwatchColour(COLORREF colour) {
    if (colour == swatchColour_)
        return;
    win::GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    if (!brush)
        return;
    swatchBrush_ = std::move(brush);
    swatchColour_ = colour;
    InvalidateRect(At(Control::ColourSwatch), nullptr, TRUE);
}

void MainWindow::ShowMessage(const wchar_t* text) {
    MessageBoxW(Handle(), text, L"", MB_OK);
}

void MainWindow::EnablePickPixel(bool enabled) {
    EnableMenuItem(fileMenu_, kPickPixelCommand, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void MainWindow::PressButton(Control button) {
    const HWND window = At(button);
    if (!IsWindowEnabled(window) || !IsWindowVisible(window))
        return;
    OnCommand(static_cast<WORD>(GetDlgCtrlID(window)), BN_CLICKED);
}

}  // namespace app
