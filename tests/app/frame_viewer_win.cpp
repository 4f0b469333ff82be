/*
 * Shows a copied frame in a borderless topmost window and repaints it from that copy on each
 * WM_PAINT. The constructor hands its own address to the window, and the window procedure reads it
 * back to find the pixels. The object must therefore stay at one address while the window exists,
 * and be destroyed on the thread that created it.
 */
#include "app/frame_viewer_win.h"

#include "support/wait_win.h"

namespace e2e {

FrameViewer::FrameViewer(const test_support::Pixels& frame, POINT at) : frame_(frame) {
    // The static initializer runs once per process, so later viewers reuse the class; registering
    // the same name again would fail.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &FrameViewer::Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"QuorvelE2EFrameViewer";
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
    // WS_POPUP adds no border or caption, so the client area is exactly the frame's size.
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"QuorvelE2EFrameViewer", L"gameImage - viewer",
                              WS_POPUP | WS_VISIBLE, at.x, at.y, frame_.width, frame_.height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    test_support::PumpMessages();
}

FrameViewer::~FrameViewer() {
    if (window_)
        DestroyWindow(window_);
    test_support::PumpMessages();
}

LRESULT CALLBACK FrameViewer::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Execution continues to DefWindowProcW, whose nonzero result lets creation proceed.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO.
    auto* viewer = reinterpret_cast<FrameViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && viewer) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = viewer->frame_.width;
        // A negative height marks the rows as top-down: with -600, the first row in memory is
        // drawn at the top.
        info.bmiHeader.biHeight = -viewer->frame_.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, viewer->frame_.width, viewer->frame_.height, 0, 0, 0, viewer->frame_.height,
                          viewer->frame_.argb.data(), &info, DIB_RGB_COLORS);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace e2e
