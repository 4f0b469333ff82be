// The scan-area frame window and the main window's overlay button and tracker.
#include "capture/scan_area_win.h"

#include <thread>

#include "app/form1_win.h"
#include "fishing/contract.h"
#include "ui/invoke_win.h"

namespace Forms {
namespace {

constexpr wchar_t kFrameClass[] = L"Quorvel.ScanArea";
constexpr wchar_t kMarkerClass[] = L"Quorvel.ScanMarker";
// The frame lies over a game window that the program sizes to 1024 x 768 pixels, and its markers
// bracket rows and columns of the search in that window's pixels: its size and places are in
// game pixels at every font and DPI, never scaled like the dialog windows.
constexpr int kClientWidth = fishing::kGameWidth;
constexpr int kClientHeight = fishing::kGameHeight;
constexpr int kMarkerWidth = 23;
constexpr int kMarkerHeight = 22;
constexpr COLORREF kGold = RGB(255, 215, 0);

constexpr wchar_t kNoGameForOverlay[] = L"Error! Please open 'World of Warcraft'\nBefore using the Overlay";
constexpr wchar_t kTrackerLost[] = L"Error! - 50";
constexpr wchar_t kShowOverlay[] = L"SHOW FISHING\n OVERLAY";
constexpr wchar_t kCloseOverlay[] = L"CLOSE FISHING\n OVERLAY";

// The form's background colour, which is also its transparency key.
COLORREF BackgroundColour() {
    return GetSysColor(COLOR_BTNFACE);
}

void RegisterClasses(WNDPROC frameProc) {
    static const bool registered = [frameProc] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW frame{};
        frame.cbSize = sizeof frame;
        frame.lpfnWndProc = frameProc;
        frame.hInstance = instance;
        frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        frame.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        frame.lpszClassName = kFrameClass;
        RegisterClassExW(&frame);

        static const HBRUSH gold = CreateSolidBrush(kGold);
        WNDCLASSEXW marker{};
        marker.cbSize = sizeof marker;
        marker.lpfnWndProc = DefWindowProcW;
        marker.hInstance = instance;
        marker.hCursor = LoadCursorW(nullptr, IDC_CROSS);
        marker.hbrBackground = gold;
        marker.lpszClassName = kMarkerClass;
        RegisterClassExW(&marker);
        return true;
    }();
    (void)registered;
}

}  // namespace

void ScanArea::ShowNew() {
    auto* form = new ScanArea;
    form->InitializeComponent();
    if (!form->handle_) {
        delete form;
        return;
    }
    form->ScanArea_Load();
}

void ScanArea::InitializeComponent() {
    RegisterClasses(&ScanArea::WindowProc);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    handle_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kFrameClass, kTitle, WS_POPUP, 0, 0, kClientWidth,
                              kClientHeight, nullptr, nullptr, instance, this);
    if (!handle_)
        return;

    const auto marker = [&](int x, int y) {
        return CreateWindowExW(0, kMarkerClass, L"", WS_CHILD | WS_VISIBLE, x, y, kMarkerWidth, kMarkerHeight, handle_,
                               nullptr, instance, nullptr);
    };
    pictureBox2 = marker(335, 84);
    pictureBox1 = marker(662, 84);
    pictureBox3 = marker(335, 242);
    pictureBox4 = marker(662, 242);
}

void ScanArea::ScanArea_Load() {
    // The background is the transparency key: only the markers are seen, and clicks pass through.
    SetLayeredWindowAttributes(handle_, BackgroundColour(), 255, LWA_COLORKEY);
    ShowWindow(handle_, SW_SHOWNOACTIVATE);
    UpdateWindow(handle_);
    std::thread(&ScanArea::backgroundWorker2_DoWork, handle_, closed_).detach();
}

void ScanArea::backgroundWorker2_DoWork(HWND window, std::shared_ptr<std::atomic<bool>> closed) {
    // Closes the frame as soon as the game window is gone. Once the frame itself is gone there is
    // nothing left to watch, and the watcher ends.
    while (!*closed) {
        if (!FindWindowW(nullptr, fishing::kGameWindowTitle)) {
            ui::InvokeOn(window, [&] {
                if (!*closed)
                    SendMessageW(window, WM_CLOSE, 0, 0);
            });
        }
        Sleep(1);
    }
}

LRESULT CALLBACK ScanArea::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<ScanArea*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<ScanArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (ui::HandleInvoke(message, wParam, lParam))
        return 0;
    if (message == WM_NCDESTROY && form) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        *form->closed_ = true;
        // The watcher keeps only the shared flag and the handle; the form itself can go.
        delete form;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// --- The main window's overlay button and tracker -----------------------------------------------

void Form1::calibrate_Click() {
    const HWND game = FindWindowW(nullptr, fishing::kGameWindowTitle);
    if (!game) {
        ShowMessage(kNoGameForOverlay);
        return;
    }
    SetForegroundWindow(game);
    Sleep(100);
    fishing::ResizeGameWindow(reinterpret_cast<platform::WindowHandle>(game));
    Sleep(100);
    if (!backgroundWorker4.IsBusy()) {
        SetWindowTextW(calibrate, kCloseOverlay);
        ScanArea::ShowNew();
        backgroundWorker4.RunWorkerAsync([this] { backgroundWorker4_DoWork(); });
    } else {
        SetWindowTextW(calibrate, kShowOverlay);
        backgroundWorker4.CancelAsync();
    }
}

void Form1::backgroundWorker4_DoWork() {
    const HWND game = FindWindowW(nullptr, fishing::kGameWindowTitle);
    const HWND frame = FindWindowW(nullptr, ScanArea::kTitle);
    SetForegroundWindow(game);
    while (!backgroundWorker4.CancellationPending()) {
        if (game && frame) {
            int x = 0;
            int y = 0;
            GetWindowPos(game, &x, &y);
            // Without activation: the frame must never take the keyboard from the game.
            ::SetWindowPos(frame, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        } else {
            Invoke([this] { ShowMessage(kTrackerLost); });
        }
        Sleep(1);
    }
    SendMessageW(frame, WM_CLOSE, 0, 0);
}

void Form1::GetWindowPos(HWND hWnd, int* x, int* y) {
    POINT origin{0, 0};
    MapWindowPoints(hWnd, GetParent(hWnd), &origin, 1);
    *x = origin.x;
    *y = origin.y;
}

}  // namespace Forms
