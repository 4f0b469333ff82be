#include "capture/scan_area_frame_win.h"

#include "fishing/contract.h"

namespace capture {
namespace {

constexpr wchar_t kFrameClass[] = L"Quorvel.ScanAreaFrame";
constexpr wchar_t kMarkerClass[] = L"Quorvel.ScanMarker";
// The frame lies over a game window that the program sizes to 1024 x 768 pixels, and its markers
// bracket rows and columns of the search in that window's pixels: its size and places are in
// game pixels at every font and DPI, never scaled like the dialog windows.
constexpr int kClientWidth = fishing::kGameWidth;
constexpr int kClientHeight = fishing::kGameHeight;
constexpr int kMarkerWidth = 23;
constexpr int kMarkerHeight = 22;
constexpr POINT kMarkers[] = {{335, 84}, {662, 84}, {335, 242}, {662, 242}};
constexpr COLORREF kGold = RGB(255, 215, 0);
constexpr DWORD kWatchPassMs = 1;

// The frame's background colour, which is also its transparency key.
COLORREF BackgroundColour() {
    return GetSysColor(COLOR_BTNFACE);
}

// The markers are plain painted rectangles: a class with the gold background and no behaviour.
void RegisterMarkerClass() {
    static const bool registered = [] {
        static const HBRUSH gold = CreateSolidBrush(kGold);  // lives with the class, for the process
        WNDCLASSEXW marker{};
        marker.cbSize = sizeof marker;
        marker.lpfnWndProc = DefWindowProcW;
        marker.hInstance = GetModuleHandleW(nullptr);
        marker.hCursor = LoadCursorW(nullptr, IDC_CROSS);
        marker.hbrBackground = gold;
        marker.lpszClassName = kMarkerClass;
        return RegisterClassExW(&marker) != 0;
    }();
    (void)registered;
}

}  // namespace

bool ScanAreaFrame::Show(POINT at) {
    Class frameClass;
    frameClass.name = kFrameClass;
    frameClass.background = GetSysColorBrush(COLOR_BTNFACE);
    Placement placement;
    placement.exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;  // as the tracker keeps it
    placement.style = WS_POPUP;
    placement.at = at;
    placement.size = {kClientWidth, kClientHeight};
    if (!Create(frameClass, kTitle, placement))
        return false;

    RegisterMarkerClass();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const POINT& marker : kMarkers) {
        CreateWindowExW(0, kMarkerClass, L"", WS_CHILD | WS_VISIBLE, marker.x, marker.y, kMarkerWidth, kMarkerHeight,
                        Handle(), nullptr, instance, nullptr);
    }
    // The background is the transparency key: only the markers are seen, and clicks pass through.
    SetLayeredWindowAttributes(Handle(), BackgroundColour(), 255, LWA_COLORKEY);
    ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);  // the markers too
    const HWND frame = Handle();
    gameWatcher_.RunWorkerAsync([this, frame] { CloseWithGameWindow(frame); });
    return true;
}

void ScanAreaFrame::CloseWithGameWindow(HWND frame) {
    while (!gameWatcher_.CancellationPending()) {
        if (fishing::FindGameWindow() == platform::kNoWindow) {
            PostMessageW(frame, WM_CLOSE, 0, 0);
            return;
        }
        Sleep(kWatchPassMs);
    }
}

void ScanAreaFrame::OnDestroyed() {
    gameWatcher_.CancelAsync();
}

}  // namespace capture
