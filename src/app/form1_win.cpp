/*
 * Builds the main window from plain Win32 controls, runs its message handling and acts as the host
 * a fishing session talks to. Messages enter at WindowProc, pass through HandleMessage and reach
 * the click handlers by way of OnCommand; the hotkey loop on backgroundWorker2 ends up there too,
 * through PressButton. Start_Click checks the settings and launches the session on
 * backgroundWorker1, while Stop_Click merely raises a flag for it to poll. Session calls arrive on
 * the worker's thread, so they go through Invoke before touching a control. The controls must
 * exist before Form1_Load starts the hotkey loop.
 */
#include "app/form1_win.h"

#include <commctrl.h>
#include <richedit.h>

#include <cctype>
#include <cstdint>
#include <functional>

#include "app/menu_strip_win.h"
#include "capture/scan_area_win.h"
#include "fishing/contract.h"
#include "fishing/numbers.h"
#include "platform/win32/process_win.h"
#include "platform/win32/win_handles.h"
#include "ui/invoke_win.h"
#include "ui/layout_win.h"
#include "updater/update_form.h"

namespace Forms {
namespace {

constexpr wchar_t kWindowClass[] = L"Quorvel.Form1";
constexpr wchar_t kTitle[] = L"Quorvel";
constexpr int kClientWidth = 395;
constexpr int kClientHeight = 606;
// There is no WS_THICKFRAME or WS_MAXIMIZEBOX, so the border cannot be dragged. WS_CLIPCHILDREN
// keeps the window's background from being painted over the controls.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Status colours of the `Result` label.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kDarkOrange = RGB(255, 140, 0);

constexpr wchar_t kNotRunning[] = L"Not Running";
constexpr wchar_t kRunning[] = L"Running";
constexpr wchar_t kStopping[] = L"Stopping in Progress, Waiting to Catch Last Fish!";

constexpr wchar_t kNoGameWindow[] = L"Error! Please open 'World of Warcraft'.";
constexpr wchar_t kNoColour[] = L"Error! You must set a 'Bobber Color'.";
constexpr wchar_t kBlankPosition[] = L"Error! 'Bobber Color Position' Cannot be Blank.";
// The limits are written out here, while Start_Click tests fishing::kGameWidth and kGameHeight: a
// change to those constants needs this text changed with them.
constexpr wchar_t kPositionTooLarge[] =
    L"Error! 'Bobber Color Position' Cannot be\nGreater than 'X: 1024' or 'Y: 768'.";
constexpr wchar_t kOverlayOpen[] =
    L"Error! Fishing Overlay Must Be Closed, Please Select\n'Close Fishing Overlay' to close the Overlay.";

// Seconds, as text: the box starts with it and goes back to it when 'Fishing Wait Time' is
// unticked.
constexpr wchar_t kDefaultWaitTime[] = L"17";

// Control identifiers: above IDOK and IDCANCEL, which the dialog keys send.
enum ControlId : WORD {
    kIdStart = 1001,
    kIdStop,
    kIdRestart,
    kIdScreenShot,
    kIdCalibrate,
    kIdInkButton,
    kIdDark,
    kIdFishingWaitCheck,
    kIdLog,
    kIdUpdateItem,
    kIdExitItem,
    // Shared by the controls whose notifications OnCommand has no case for. They cannot be told
    // apart by identifier, so code that needs one uses its window handle.
    kIdOther,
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
            // Sent rather than posted, because the WM_CTLCOLOR messages need the brush that comes
            // back as the result. The colour swatch sits in a group box, so without this step
            // OnControlColor would not be asked about it.
            return SendMessageW(GetAncestor(box, GA_ROOT), message, wParam, lParam);
        case WM_ERASEBKGND: {
            // A group box draws only its frame and caption; its inside is the window's background.
            RECT inside{};
            GetClientRect(box, &inside);
            FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_3DHILIGHT));
            // A nonzero result tells Windows that the background is already erased.
            return 1;
        }
        default:
            return DefSubclassProc(box, message, wParam, lParam);
    }
}

// Tells text boxes from labels by class name. OnControlColor needs this because a disabled or
// read-only edit control sends WM_CTLCOLORSTATIC, the same message a label sends.
bool IsEditControl(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, L"Edit") == 0;
}

// The ink button's 18 x 18 eyedropper: a slanted glass tube with a dark bulb at its upper end.
HICON CreateEyedropperIcon() {
    constexpr int kSize = 18;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = kSize;
    // A negative height makes the bitmap top-down: row 0 is the top one, which is what the index y
    // * kSize + x below assumes.
    header.bV5Height = -kSize;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    // Set by CreateDIBSection to the bitmap's own memory. It belongs to `colour`, so it must not
    // be freed separately or used after that bitmap is gone.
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
            // Signed distance to either side of the axis. Pixel (8, 9) gives along 6 and across 0,
            // so it is pale glass; (10, 9) gives along 7 and across 1.41, which is past 0.9 and
            // becomes the dark edge; (11, 9) gives across 2.12, outside the tube, and stays
            // transparent. Pixel (4, 13) has along 2, below 3.5, and is ink.
            const double across = ((x - 2) - (15 - y)) / 1.41421356;
            std::uint32_t argb = 0;
            const double bulbDx = x - 13.5, bulbDy = y - 3.5;
            // A disc of radius 3, tested before the tube so that the bulb wins where they meet.
            // Pixel (12, 5) is 1.5 away in both directions, 4.5 squared, and so belongs to the
            // bulb; (11, 6) gives 12.5 and falls through to the tube test, where along is 9.
            if (bulbDx * bulbDx + bulbDy * bulbDy <= 9.0) {
                argb = 0xFF202020;  // the rubber bulb
            } else if (along >= 0 && along <= 9.5 && across >= -1.6 && across <= 1.6) {
                const bool edge = across <= -0.9 || across >= 0.9;
                argb = edge ? 0xFF303030 : (along < 3.5 ? 0xFF2060C0 : 0xFFE0E8F0);  // ink near the tip
            }
            pixels[y * kSize + x] = argb;
        }
    }
    // CreateIconIndirect copies both bitmaps, so the icon does not depend on the local ones after
    // the return. The caller owns the icon and has to destroy it; Form1 does so in its destructor.
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return CreateIconIndirect(&info);
}

}  // namespace

Form1::Form1() {
    InitializeComponent();
}

// The window goes first, since its controls still use the icon and the swatch brush. fileMenu_ was
// not set as the window's own menu, so DestroyWindow does not destroy it. backgroundBrush_ is left
// alone: it comes from GetSysColorBrush, and the system owns those brushes.
Form1::~Form1() {
    if (handle_)
        DestroyWindow(handle_);
    if (eyedropper_)
        DestroyIcon(eyedropper_);
    if (swatchBrush_)
        DeleteObject(swatchBrush_);
    if (fileMenu_)
        DestroyMenu(fileMenu_);
}

// Registers the window classes, measures and creates the main window, then its controls, and last
// the tooltips. Positions and sizes are given in design units and go through `scale`. If the main
// window cannot be created, the method returns early with no controls and without starting the
// hotkey loop.
void Form1::InitializeComponent() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Form1::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(
        instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_3DHILIGHT);  // ControlLightLight
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    // Has to come before `make` is called with kMenuStripClass, as a control cannot be created
    // from an unregistered class.
    app::RegisterMenuStripClass();

    const HFONT font = ui::LayoutFont();
    const ui::LayoutScale& scale = ui::Layout();
    backgroundBrush_ = GetSysColorBrush(COLOR_3DHILIGHT);
    swatchColour_ = GetSysColor(COLOR_WINDOWTEXT);
    swatchBrush_ = CreateSolidBrush(swatchColour_);

    // Starts from the wanted client area and grows it by caption and borders. The left and top
    // edges may turn negative, so the outer size is right minus left and bottom minus top. The
    // menu argument is FALSE because the menu strip is a child control inside the client area.
    RECT frame = {0, 0, scale.X(kClientWidth), scale.Y(kClientHeight)};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    frameSize_ = {frame.right - frame.left, frame.bottom - frame.top};
    // `this` travels as the creation parameter; WindowProc picks it up in WM_NCCREATE, before this
    // call returns.
    handle_ = CreateWindowExW(0, kWindowClass, kTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
    if (!handle_)
        return;

    // Children are created in their tab order: the window manager's order is the Tab key's order.
    const auto make = [&](HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, int x,
                          int y, int width, int height, WORD id) {
        const RECT r = scale.Rect(x, y, width, height);
        HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, parent,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
        // A new control uses the system font until it is given another, so each one needs this
        // message.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    // Labels size themselves to their text (the designed sizes are what the design font gives).
    const auto label = [&](HWND parent, const wchar_t* text, int x, int y) {
        HWND control = make(parent, L"STATIC", text, SS_LEFT | SS_NOPREFIX, 0, x, y, 0, 0, kIdOther);
        ui::SetLabelText(control, text);
        return control;
    };
    const auto button = [&](HWND parent, const wchar_t* text, int x, int y, int width, int height, WORD id,
                            DWORD extra = 0) {
        return make(parent, L"BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP | extra, 0, x, y, width, height, id);
    };
    const auto checkBox = [&](HWND parent, const wchar_t* text, int x, int y, int width, int height, WORD id,
                              DWORD kind = BS_AUTOCHECKBOX) {
        return make(parent, L"BUTTON", text, kind | WS_TABSTOP, 0, x, y, width, height, id);
    };
    const auto numberBox = [&](HWND parent, const wchar_t* text, int x, int y, int width, int height) {
        HWND box = make(parent, L"EDIT", text, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, x, y, width,
                        height, kIdOther);
        // Routes the box's messages through NumberBoxProc, which drops typed letters and
        // punctuation.
        SetWindowSubclass(box, &Form1::NumberBoxProc, 1, 0);
        return box;
    };
    const auto groupBox = [&](const wchar_t* text, int x, int y, int width, int height) {
        // WS_EX_CONTROLPARENT lets the Tab key go into the box; without it dialog navigation would
        // pass over the controls inside.
        HWND box = make(handle_, L"BUTTON", text, BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, x, y, width,
                        height, kIdOther);
        SetWindowSubclass(box, &GroupBoxProc, 1, 0);
        return box;
    };

    Stop = button(handle_, L"STOP - F3", 200, 542, 160, 23, kIdStop);
    // MSFTEDIT_CLASS exists only once Msftedit.dll is loaded, so that has to happen before a Form1
    // is constructed.
    richTextBox1 =
        make(handle_, MSFTEDIT_CLASS, L"", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
             WS_EX_CLIENTEDGE, 34, 35, 326, 176, kIdLog);
    // The log is never trimmed: days of cycles must still append.
    SendMessageW(richTextBox1, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    // A rich edit control sends EN_CHANGE only if its event mask asks for it. Without this line
    // richTextBox1_TextChanged would not run and the log would not follow its newest line.
    SendMessageW(richTextBox1, EM_SETEVENTMASK, 0, ENM_CHANGE);
    Status = label(handle_, L"Status:", 31, 526);
    Result = label(handle_, kNotRunning, 68, 526);

    Settings = groupBox(L"Settings", 34, 401, 326, 118);
    Autoloot = checkBox(Settings, L"Autoloot", 33, 29, 65, 17, kIdOther);
    Whisper = checkBox(Settings, L"Whisper Sound", 33, 56, 99, 17, kIdOther, BS_CHECKBOX);
    Overlay = checkBox(Settings, L"Overlay", 33, 82, 62, 17, kIdOther);
    Logout = checkBox(Settings, L"Logout in minutes: ", 166, 56, 115, 17, kIdOther);
    textBox1 = numberBox(Settings, L"", 275, 54, 34, 20);
    fishingWaitCheck = checkBox(Settings, L"Fishing Wait Time:", 166, 29, 113, 17, kIdFishingWaitCheck);
    waitTimeTextBox = numberBox(Settings, kDefaultWaitTime, 275, 27, 34, 20);
    SendMessageW(Autoloot, BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(Whisper, FALSE);
    EnableWindow(Overlay, FALSE);
    EnableWindow(Logout, FALSE);
    // Matches fishingWaitCheck, which starts unticked; fishingWaitCheck_CheckedChanged keeps the
    // two in step from then on.
    EnableWindow(waitTimeTextBox, FALSE);

    Start = button(handle_, L"START - F2", 34, 542, 160, 52, kIdStart);
    Restart = button(handle_, L"RESTART - F4", 200, 571, 160, 23, kIdRestart);

    fileMenu_ = CreatePopupMenu();
    AppendMenuW(fileMenu_, MF_STRING, kIdUpdateItem, L"Update");
    AppendMenuW(fileMenu_, MF_STRING, kIdExitItem, L"Exit");
    menuStrip1 = make(handle_, app::kMenuStripClass, L"", 0, 0, 0, 0, kClientWidth, 24, kIdOther);
    app::AddMenuStripItem(menuStrip1, L"File", fileMenu_);

    label1 = label(handle_, L" Quorvel v2.0.1", 216, 11);
    Beta = label(handle_, L" (BETA) ", 297, 11);

    bobberSetup = groupBox(L"Bobber Setup", 34, 227, 160, 168);
    pictureBox1 = make(bobberSetup, L"STATIC", L"", SS_LEFT, 0, 51, 38, 88, 28, kIdOther);
    eyedropper_ = CreateEyedropperIcon();
    InkButton = button(bobberSetup, L"", 23, 38, 27, 28, kIdInkButton, BS_ICON);
    // The button shows the icon but does not take ownership, so eyedropper_ must stay alive as
    // long as the button does.
    SendMessageW(InkButton, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(eyedropper_));
    label2 = label(bobberSetup, L"Bobber Color:", 20, 22);
    xBobberText = numberBox(bobberSetup, L"", 37, 88, 40, 20);
    yBobberText = numberBox(bobberSetup, L"", 99, 88, 40, 20);
    xValueText = label(bobberSetup, L"X:", 20, 91);
    yValueText = label(bobberSetup, L"Y:", 82, 91);
    bobPositionText = label(bobberSetup, L"Bobber Color Position:", 20, 72);
    label3 = label(bobberSetup, L"Bobber Splash Mode:", 19, 117);
    dark = checkBox(bobberSetup, L"Dark Mode", 23, 133, 79, 17, kIdDark);
    // BM_SETCHECK sends no BN_CLICKED, so this tick does not run dark_CheckedChanged and leaves
    // `mode` as it was. The tick and the initial value of `mode` have to agree.
    SendMessageW(dark, BM_SETCHECK, BST_CHECKED, 0);

    screenShot = button(handle_, L"SCREENSHOT - F5", 199, 232, 160, 33, kIdScreenShot);
    fishScannerSetupBox = groupBox(L"Fish Scanner Area", 200, 272, 160, 123);
    calibrate = button(fishScannerSetupBox, L"SHOW FISHING\r\nOVERLAY", 18, 39, 125, 56, kIdCalibrate, BS_MULTILINE);

    // One tooltip component for each explained control, each with its own title.
    const auto toolTip = [&](HWND control, const wchar_t* title, const wchar_t* text) {
        // Owned by the main window, so the tooltip is destroyed along with it.
        HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   instance, nullptr);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND says that uId holds a window handle rather than a number. TTF_SUBCLASS
        // makes the tooltip watch the control's mouse messages itself, so the message loop need
        // not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = GetParent(control);
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<wchar_t*>(text);
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // A maximum width lets the text's own line breaks take effect.
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, scale.X(600));
        SendMessageW(tip, TTM_SETTITLEW, TTI_NONE, reinterpret_cast<LPARAM>(title));
        return tip;
    };
    toolTip1 = toolTip(Autoloot, L"Autoloot",
                       L"Enabling this function will Autoloot items within \r\nWorld of Warcraft. Do not Enable if "
                       L"autoloot is \r\nturned on ingame!");
    toolTip2 =
        toolTip(Overlay, L"Overlay",
                L"Enabling allows you to see custom ingame\r\nOverlay. Do not Enable if you are not logged in!\r\n");
    toolTip3 = toolTip(Logout, L"Logout", L"Enabling this will force bot to stop and logout.");
    toolTip4 = toolTip(fishingWaitCheck, L"Fishing Wait Time", L"Time in seconds waiting to catch fish");
    toolTip5 = toolTip(dark, L"Dark Mode",
                       L"Enable this setting when your fishing in a dark area\r\nDisable this setting when your "
                       L"fishing in a bright area");

    // Comes last because it starts the hotkey thread, which may press the buttons at once and
    // needs their handles.
    Form1_Load();
}

void Form1::Show(int showCommand) {
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
}

// Connects the window to its object. WM_NCCREATE stores the pointer, and handle_ is set there as
// well because HandleMessage uses it before CreateWindowExW has returned. Messages that arrive
// earlier, such as the first WM_GETMINMAXINFO, find no pointer and get the default handling; so do
// those after WM_DESTROY, which clears it.
LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Has to come before the switch: actions that other threads pass to Invoke are picked out
    // here, and such a message needs no further handling.
    if (ui::HandleInvoke(message, wParam, lParam))
        return 0;
    switch (message) {
        case WM_COMMAND:
            OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam), LOWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            return OnControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message, wParam,
                                  lParam);
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing. SC_SIZE is 0xF000, and dragging a corner can send 0xF008, which the mask
        // turns back into 0xF000.
        case WM_SYSCOMMAND:
            // A fixed border and no maximize button: the window keeps its size whatever asks.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE)
                return 0;
            return DefWindowProcW(handle_, message, wParam, lParam);
        case WM_GETMINMAXINFO:
            if (frameSize_.cx > 0) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                // With the smallest and largest track sizes equal, one size is left, the one
                // measured in InitializeComponent.
                limits->ptMaxSize = limits->ptMinTrackSize = limits->ptMaxTrackSize = {frameSize_.cx, frameSize_.cy};
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(handle_);
            return 0;
        case WM_DESTROY:
            SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
            // Ends the thread's message loop. The workers are not waited for: their threads are
            // detached and end with the process.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

// Handles mouse clicks, menu choices and hotkeys alike. A null control means a menu item, or a
// dialog key's IDOK or IDCANCEL, which matches neither item and is dropped. The log is checked
// before the BN_CLICKED filter because its notification is EN_CHANGE, which that filter would
// discard.
void Form1::OnCommand(HWND control, WORD notification, WORD id) {
    if (!control) {  // the File menu
        if (id == kIdUpdateItem)
            updateToolStripMenuItem_Click();
        if (id == kIdExitItem)
            exitToolStripMenuItem_Click();
        return;
    }
    if (id == kIdLog) {
        if (notification == EN_CHANGE)
            richTextBox1_TextChanged();
        return;
    }
    if (notification != BN_CLICKED)
        return;
    switch (id) {
        case kIdStart:
            Start_Click();
            break;
        case kIdStop:
            Stop_Click();
            break;
        case kIdRestart:
            Restart_Click();
            break;
        case kIdScreenShot:
            button1_Click();
            break;
        case kIdCalibrate:
            calibrate_Click();
            break;
        case kIdInkButton:
            InkButton_Click();
            break;
        case kIdDark:
            dark_CheckedChanged();
            break;
        case kIdFishingWaitCheck:
            fishingWaitCheck_CheckedChanged();
            break;
        default:
            break;
    }
}

// Sets the text and background colours in the control's device context and returns the brush for
// the rest of its background. The brush must outlive the call, which is why both brushes are
// members. The swatch is tested first, as its brush follows the picked colour; Result takes its
// colour from SetResult.
LRESULT Form1::OnControlColor(HDC dc, HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (control == pictureBox1) {
        SetBkColor(dc, swatchColour_);
        return reinterpret_cast<LRESULT>(swatchBrush_);
    }
    // Disabled text boxes keep the system's look.
    if (IsEditControl(control))
        return DefWindowProcW(handle_, message, wParam, lParam);
    COLORREF text = GetSysColor(COLOR_BTNTEXT);  // ControlText
    if (control == Result)
        text = resultColour_;
    if (control == Beta)
        text = GetSysColor(COLOR_HOTLIGHT);  // HotTrack
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));  // ControlLightLight
    return reinterpret_cast<LRESULT>(backgroundBrush_);
}

// --- Load, Start, Stop, Restart, Exit -----------------------------------------------------------

void Form1::Form1_Load() {
    RemoveUpdateLeftovers();
    // The hotkey loop has no end, so backgroundWorker2 stays busy for the life of the process.
    backgroundWorker2.RunWorkerAsync([this] { backgroundWorker2_DoWork(); });
    EnableWindow(textBox1, FALSE);
    EnableWindow(Stop, FALSE);
}

// Goes through the conditions for a session and shows the first one that fails, so the order of
// the tests decides which message appears. A position that parses to 0 counts as blank, and the
// colour 0, 0, 0 counts as not set, so pure black cannot be used. The size limits are inclusive: a
// position equal to the limit is accepted. While a session runs, the call does nothing.
void Form1::Start_Click() {
    const std::int32_t x = fishing::ParseInt32OrZero(ReadText(xBobberText));
    const std::int32_t y = fishing::ParseInt32OrZero(ReadText(yBobberText));
    if (backgroundWorker1.IsBusy())
        return;
    const HWND game = FindWindowW(nullptr, fishing::kGameWindowTitle);
    const HWND frame = FindWindowW(nullptr, ScanArea::kTitle);

    const wchar_t* refusal = nullptr;
    if (!game) {
        refusal = kNoGameWindow;
    } else if (redColor == 0 && greenColor == 0 && blueColor == 0) {
        refusal = kNoColour;
    } else if (x == 0 || y == 0) {
        refusal = kBlankPosition;
    } else if (x > fishing::kGameWidth || y > fishing::kGameHeight) {
        refusal = kPositionTooLarge;
    } else if (frame) {
        refusal = kOverlayOpen;
    }
    if (refusal) {
        ShowMessage(refusal);
        return;
    }

    SetResult(kRunning, kGreen);
    EnableWindow(screenShot, FALSE);
    EnableWindow(Start, FALSE);
    EnableWindow(Stop, TRUE);
    // RunWorkerAsync also clears the cancellation flag, which a previous Stop leaves set;
    // otherwise the new session would see itself cancelled.
    backgroundWorker1.RunWorkerAsync([this] { backgroundWorker1_DoWork(); });
}

// Only asks the session to end; it goes on until it next polls the flag. Start and Stop both stay
// disabled meanwhile, and EnableStartButton sets them again once the session is over.
void Form1::Stop_Click() {
    if (!backgroundWorker1.IsBusy())
        return;
    SetResult(kStopping, kDarkOrange);
    EnableWindow(Start, FALSE);
    EnableWindow(Stop, FALSE);
    backgroundWorker1.CancelAsync();
}

void Form1::Restart_Click() {
    win::RestartProgram();  // returns only when the new instance could not be started
}

void Form1::updateToolStripMenuItem_Click() {
    ShowUpdateForm(handle_);
}

void Form1::exitToolStripMenuItem_Click() {
    DestroyWindow(handle_);
}

// Runs on the worker's thread. The form itself is the session's host, so the host methods at the
// end are called from here.
void Form1::backgroundWorker1_DoWork() {
    fishing::RunSession(*this);
}

// --- Hotkeys ------------------------------------------------------------------------------------

void Form1::backgroundWorker2_DoWork() {
    // The high bit of the state means the key is down at this moment; the low bit, set for a press
    // since an earlier call, is ignored.
    const auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    // The handlers change controls, so the press is handed to the window's thread.
    const auto press = [this](HWND button) { Invoke([this, button] { PressButton(button); }); };
    // Passes come about every millisecond while a hotkey is held and for a short while after one
    // was seen; otherwise every few milliseconds, so that the poller never takes a core from the
    // game it serves. The keys are read only through the asynchronous key state: a low-level
    // keyboard hook would sit in the path of every key the user types into the game, each one
    // waiting for this process to answer.
    constexpr int kCloseWatchPasses = 100;
    constexpr DWORD kIdlePassMs = 15;
    int closeWatch = 0;
    for (;;) {
        if (down(VK_F2)) {
            // If several hotkeys are down, the first in this chain wins. A held key presses its
            // button again on later passes; once F2 has started a session, Start is disabled and
            // PressButton ignores the repeats.
            press(Start);
        } else if (down(VK_F3)) {
            press(Stop);
        } else if (down(VK_F4)) {
            press(Restart);
        } else if (down(VK_F5)) {
            press(screenShot);
        }
        if (down(VK_F2) || down(VK_F3) || down(VK_F4) || down(VK_F5))
            closeWatch = kCloseWatchPasses;
        if (closeWatch > 0) {
            // The pass that sees a key sets the count to 100 and lowers it to 99 here. After the
            // key is released, 99 more short passes follow before the loop returns to waits of 15
            // ms.
            --closeWatch;
            Sleep(1);
        } else {
            Sleep(kIdlePassMs);
        }
    }
}

// Gives a hotkey the same effect as a click on the button, including that a disabled or hidden
// button does not react. This is what keeps F3 without effect when no session runs.
void Form1::PressButton(HWND button) {
    if (!IsWindowEnabled(button) || !IsWindowVisible(button))
        return;
    OnCommand(button, BN_CLICKED, static_cast<WORD>(GetDlgCtrlID(button)));
}

// --- Log and option boxes -----------------------------------------------------------------------

void Form1::richTextBox1_TextChanged() {
    CHARRANGE end{-1, -1};
    SendMessageW(richTextBox1, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    SendMessageW(richTextBox1, EM_SCROLLCARET, 0, 0);
}

// The session reads the wait time from the box whether or not this is ticked. Unticking therefore
// has to put the default text back, or the edited value would stay in use.
void Form1::fishingWaitCheck_CheckedChanged() {
    if (SendMessageW(fishingWaitCheck, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        EnableWindow(waitTimeTextBox, TRUE);
    } else {
        EnableWindow(waitTimeTextBox, FALSE);
        SetWindowTextW(waitTimeTextBox, kDefaultWaitTime);
    }
}

void Form1::dark_CheckedChanged() {
    // An automatic check box has already changed its state when BN_CLICKED arrives, so this reads
    // the new one.
    const bool darkChecked = SendMessageW(dark, BM_GETCHECK, 0, 0) == BST_CHECKED;
    mode = darkChecked ? fishing::SplashMode::Dark : fishing::SplashMode::Bright;
}

// True means the typed character is to be dropped. Digits and control characters such as Backspace
// pass: '7' is kept, while 'a', '-' and '.' are refused. The mask keeps the value within 0 to 255,
// as isalpha and ispunct are undefined for other values except EOF.
bool Form1::textBox3_TextChanged(WPARAM character) {
    const int low = static_cast<int>(character & 0xFF);
    return std::isalpha(low) || std::ispunct(low);
}

LRESULT CALLBACK Form1::NumberBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_CHAR && textBox3_TextChanged(wParam))
        return 0;
    return DefSubclassProc(box, message, wParam, lParam);
}

// --- Window-thread helpers ----------------------------------------------------------------------

void Form1::Invoke(const std::function<void()>& action) {
    // The host methods capture local variables by reference and read them right afterwards, so the
    // action must have finished when this returns.
    ui::InvokeOn(handle_, action);
}

std::wstring Form1::ReadText(HWND control) {
    // One more than the reported length, for the terminating null that GetWindowTextW writes. For
    // "17" the buffer holds 3 characters, 2 are copied and the string is cut to 2; an empty box
    // gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Form1::AppendLogText(const std::wstring& text) {
    CHARRANGE end{-1, -1};
    SendMessageW(richTextBox1, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    // Replacing the empty selection at the end inserts the text there, even though the box is
    // read-only for the user. FALSE keeps the insertion out of the undo history. The change raises
    // EN_CHANGE, which scrolls the log down.
    SendMessageW(richTextBox1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Form1::SetResult(const wchar_t* text, COLORREF colour) {
    // Stored before the text is set, since the repaint that follows asks OnControlColor, which
    // reads this value.
    resultColour_ = colour;
    ui::SetLabelText(Result, text);
}

void Form1::SetSwatchColour(COLORREF colour) {
    if (colour == swatchColour_)
        return;
    // The new brush is made before the old one is deleted: if that fails, the swatch keeps its
    // former brush and colour, and the two still match.
    const HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    DeleteObject(swatchBrush_);
    swatchBrush_ = brush;
    swatchColour_ = colour;
    InvalidateRect(pictureBox1, nullptr, TRUE);
}

void Form1::ShowMessage(const wchar_t* text) {
    MessageBoxW(handle_, text, L"", MB_OK);
}

// --- The session's host -------------------------------------------------------------------------

std::wstring Form1::BobberXText() {
    // Filled on the window's thread while the session's thread waits in Invoke; the other getters
    // work the same way.
    std::wstring text;
    Invoke([&] { text = ReadText(xBobberText); });
    return text;
}

std::wstring Form1::BobberYText() {
    std::wstring text;
    Invoke([&] { text = ReadText(yBobberText); });
    return text;
}

std::wstring Form1::WaitTimeText() {
    std::wstring text;
    Invoke([&] { text = ReadText(waitTimeTextBox); });
    return text;
}

bool Form1::AutolootChecked() {
    bool checked = false;
    Invoke([&] { checked = SendMessageW(Autoloot, BM_GETCHECK, 0, 0) == BST_CHECKED; });
    return checked;
}

void Form1::AppendLog(const std::string& text) {
    // The session's lines are plain ASCII.
    const std::wstring wide(text.begin(), text.end());
    Invoke([&] { AppendLogText(wide); });
}

void Form1::ShowNotRunning() {
    Invoke([&] { SetResult(kNotRunning, kRed); });
}

void Form1::EnableScreenshotButton() {
    Invoke([&] { EnableWindow(screenShot, TRUE); });
}

void Form1::EnableStartButton() {
    // However the session ended (Stop, a setting that is no longer a number, an unexpected error),
    // the window is left as Stop leaves it: Start enabled, Stop disabled.
    Invoke([&] {
        EnableWindow(Start, TRUE);
        EnableWindow(Stop, FALSE);
    });
}

}  // namespace Forms
