// The platform seam on the real Windows API.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <urlmon.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/win32/win_handles.h"

namespace platform {
namespace {

const auto g_processStart = std::chrono::steady_clock::now();

// GDI+ is started once for the process, on first use, and left running until exit.
bool EnsureGdiplus() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        ready = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return ready;
}

// The GDI+ BMP encoder.
const CLSID kBmpEncoder = {0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

void SaveBitmapAsBmp(HBITMAP bitmap, const std::wstring& path) {
    if (!EnsureGdiplus()) return;
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    if (image && image->GetLastStatus() == Gdiplus::Ok) image->Save(path.c_str(), &kBmpEncoder, nullptr);
}

}  // namespace

WindowHandle FindTopLevelWindow(const std::wstring& title) {
    return win::FromHwnd(FindWindowW(nullptr, title.c_str()));
}

Rect GetWindowRect(WindowHandle window) {
    RECT r{};
    if (!::GetWindowRect(win::ToHwnd(window), &r)) return {};
    return {r.left, r.top, r.right, r.bottom};
}

bool SetWindowSize(WindowHandle window, int width, int height) {
    return SetWindowPos(win::ToHwnd(window), nullptr, 0, 0, width, height, kSizeOnlyFlags) != FALSE;
}

bool BringToForeground(WindowHandle window) {
    return SetForegroundWindow(win::ToHwnd(window)) != FALSE;
}

Point GetPointerPosition() {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
}

bool SetPointerPosition(int x, int y) {
    return SetCursorPos(x, y) != FALSE;
}

void SendKeyEvent(std::uint16_t virtualKey, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = 0;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    input.ki.time = 0;
    input.ki.dwExtraInfo = 0;
    SendInput(1, &input, sizeof(INPUT));
}

void SendMouseButtonEvent(std::uint32_t flags, int dx, int dy) {
    mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), 0, 0);
}

std::int16_t GetAsyncKeyState(int virtualKey) {
    return ::GetAsyncKeyState(virtualKey);
}

std::uint32_t GetScreenPixel(int x, int y) {
    win::WindowDc screen;
    if (!screen) return kInvalidColor;
    return GetPixel(screen.get(), x, y);
}

void CaptureWindowToBmp(WindowHandle window, const std::wstring& path) {
    const Rect r = GetWindowRect(window);
    const int width = r.Width(), height = r.Height();
    win::WindowDc screen;
    win::MemoryDc memory(screen.get());
    win::GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), width, height));
    {
        win::SelectGuard select(memory.get(), bitmap.get());
        BitBlt(memory.get(), 0, 0, width, height, screen.get(), r.left, r.top, SRCCOPY);
    }  // the captured bitmap is free again before anyone else uses it
    if (!bitmap) return;
    SaveBitmapAsBmp(bitmap.get(), path);
    win::ClipboardSession clipboard;
    if (clipboard.open()) {
        EmptyClipboard();
        // The clipboard owns the bitmap once it accepts it.
        if (SetClipboardData(CF_BITMAP, bitmap.get())) bitmap.release();
    }
}

void Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

std::int64_t Clock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_processStart)
        .count();
}

bool DownloadUrlToFile(const std::wstring& url, const std::wstring& path) {
    return URLDownloadToFileW(nullptr, url.c_str(), path.c_str(), 0, nullptr) == S_OK;
}

int RunCommand(const std::string& command) {
    return std::system(command.c_str());
}

}  // namespace platform
