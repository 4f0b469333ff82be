// A small window in a process of its own, for the Win32 backend tests: it paints a known
// pattern and writes every key, right-button and pointer-move message it receives to a log file.
//
//   platform_peer_window.exe <title> <log-file>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::FILE* g_log = nullptr;

void Log(const char* format, unsigned a, unsigned b) {
    if (!g_log) return;
    std::fprintf(g_log, format, a, b);
    std::fflush(g_log);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH fill = CreateSolidBrush(RGB(12, 34, 56));
            FillRect(dc, &client, fill);
            DeleteObject(fill);
            // A marker square at client (20, 20) to (29, 29).
            RECT marker{20, 20, 30, 30};
            HBRUSH mark = CreateSolidBrush(RGB(250, 128, 7));
            FillRect(dc, &marker, mark);
            DeleteObject(mark);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
            Log(msg == WM_KEYDOWN ? "KEYDOWN %u %u\n" : "KEYUP %u %u\n", static_cast<unsigned>(wp), 0);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: {
            const bool shift = (wp & MK_SHIFT) != 0 || (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            Log(msg == WM_RBUTTONDOWN ? "RBUTTONDOWN shift=%u pos=%u\n" : "RBUTTONUP shift=%u pos=%u\n",
                shift ? 1u : 0u, static_cast<unsigned>(lp));
            return 0;
        }
        case WM_MOUSEMOVE:
            // Client coordinates of the pointer as the window sees it.
            Log("MOUSEMOVE %u %u\n", LOWORD(lp), HIWORD(lp));
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3) return 2;
    const std::wstring title = argv[1];
    g_log = _wfopen(argv[2], L"w");

    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuorvelPeerWindow";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowW(wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 40, 640, 480,
                              nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (g_log) std::fclose(g_log);
    return 0;
}
