#include "platform/win32/frame_capture_win.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/frame_file.h"
#include "platform/win32/text_win.h"
#include "platform/win32/win_handles.h"

namespace win {
namespace {

// The system's own text for an error code, on one line, in UTF-8.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? WideToUtf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

// The last frame, kept for the process: a bottom-up 32-bit DIB section, whose bits are exactly the
// frame file's pixel array. Kept rather than made anew because fresh memory of frame size costs
// a page fault per page.
class FrameStore {
public:
    static FrameStore& Get() {
        static auto* store = new FrameStore;  // never destroyed: the clipboard window may render at exit
        return *store;
    }

    // Copies the screen area into the kept frame. False when nothing was copied.
    bool Copy(const RECT& area) {
        const int width = area.right - area.left, height = area.bottom - area.top;
        if (width <= 0 || height <= 0) return false;
        std::lock_guard lock(mutex_);
        WindowDc screen;
        if (!screen || !Resize(screen.get(), width, height)) return false;
        MemoryDc memory(screen.get());
        if (!memory) return false;
        {
            SelectGuard select(memory.get(), frame_.get());
            if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY)) return false;
        }
        GdiFlush();  // the bits are read directly from now on
        return true;
    }

    // Header and pixel array of the kept frame in two writes; a file that cannot be opened stays
    // as it is. An existing file is written over in place and then cut to length, rather than
    // emptied first: its pages stay in the system's cache and need not be found and cleared anew
    // on every capture (a frame is 3 MB, written several times a second). Readers that share
    // writing and deleting (as viewers do) may keep the file open meanwhile.
    platform::CaptureResult Write(const std::wstring& path) {
        std::lock_guard lock(mutex_);
        if (!frame_) return {false, "there is no frame to write"};
        KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return {false, SystemMessage(GetLastError())};
        const auto header = platform::FrameFileHeader(width_, height_);
        DWORD headerWritten = 0;
        DWORD pixelsWritten = 0;
        const DWORD pixelBytes = static_cast<DWORD>(width_) * static_cast<DWORD>(height_) * 4;
        const bool whole =
            ::WriteFile(file.get(), header.data(), static_cast<DWORD>(header.size()), &headerWritten, nullptr) &&
            headerWritten == header.size() && ::WriteFile(file.get(), bits_, pixelBytes, &pixelsWritten, nullptr) &&
            pixelsWritten == pixelBytes;
        const DWORD failure = whole ? ERROR_SUCCESS : GetLastError();
        if (!whole) {
            // Whatever part was written, the file must hold no frame at all rather than part of
            // this one or the tail of an older one.
            SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
        }
        if (!SetEndOfFile(file.get()) && whole)
            return {false, SystemMessage(GetLastError())};
        if (!whole)
            return {false, failure == ERROR_SUCCESS ? "the disk took only part of the frame" : SystemMessage(failure)};
        return {true, {}};
    }

    // A bitmap compatible with the screen holding the last frame, for the clipboard (which then
    // owns it); null when there is no frame or no memory.
    HBITMAP MakeClipboardBitmap() {
        std::lock_guard lock(mutex_);
        if (!frame_) return nullptr;
        WindowDc screen;
        if (!screen) return nullptr;
        GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), width_, height_));
        if (!bitmap) return nullptr;
        const BITMAPINFO info = Info(width_, height_);
        if (SetDIBits(screen.get(), bitmap.get(), 0, static_cast<UINT>(height_), bits_, &info, DIB_RGB_COLORS) == 0) {
            return nullptr;
        }
        return bitmap.release();
    }

private:
    static BITMAPINFO Info(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;  // bottom-up, as the file stores its rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        return info;
    }

    bool Resize(HDC screen, int width, int height) {
        if (frame_ && width == width_ && height == height_) return true;
        frame_.reset();
        bits_ = nullptr;
        const BITMAPINFO info = Info(width, height);
        void* bits = nullptr;
        GdiObject<HBITMAP> section(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!section || !bits) return false;
        frame_ = std::move(section);
        bits_ = bits;
        width_ = width;
        height_ = height;
        return true;
    }

    std::mutex mutex_;
    GdiObject<HBITMAP> frame_;
    void* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Hands the last frame to the clipboard, open to the caller, which owns the bitmap once it accepts it.
void PutFrameOnOpenClipboard() {
    if (HBITMAP bitmap = FrameStore::Get().MakeClipboardBitmap()) {
        if (!SetClipboardData(CF_BITMAP, bitmap)) DeleteObject(bitmap);
    }
}

// A DWORD on the open clipboard in a registered format; the clipboard owns the memory once it
// accepts it.
void PutDwordOnOpenClipboard(const wchar_t* formatName, DWORD value) {
    const UINT format = RegisterClipboardFormatW(formatName);
    if (!format) return;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    if (!memory) return;
    if (void* data = GlobalLock(memory)) {
        *static_cast<DWORD*>(data) = value;
        GlobalUnlock(memory);
        if (SetClipboardData(format, memory)) return;
    }
    GlobalFree(memory);
}

// Frames change several times a second and are 3 MB each: kept out of the clipboard history
// (Win+V) and the cloud clipboard, so that they neither push the player's own entries out nor
// travel to their other devices. These are the formats Windows documents for this; pasting
// still gives the frame.
void KeepFrameOutOfHistoryAndCloud() {
    PutDwordOnOpenClipboard(L"ExcludeClipboardContentFromMonitorProcessing", 0);
    PutDwordOnOpenClipboard(L"CanIncludeInClipboardHistory", 0);
    PutDwordOnOpenClipboard(L"CanUploadToCloudClipboard", 0);
}

// Quorvel's clipboard window: a message-only window on a thread of its own that owns the promised
// frame and draws it when a program asks.
LRESULT CALLBACK ClipboardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_RENDERFORMAT:  // a program asks for the promised frame; the clipboard is open for it
            if (wParam == CF_BITMAP) PutFrameOnOpenClipboard();
            return 0;
        case WM_RENDERALLFORMATS: {  // the window is about to go: make the promise good
            ClipboardSession clipboard(window);
            if (clipboard.open() && GetClipboardOwner() == window) PutFrameOnOpenClipboard();
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The clipboard window once it is made (it never goes); null before, or if it could not be made.
std::atomic<HWND> g_clipboardWindow{nullptr};

// Makes the window on its thread and waits for it; null when there is no thread or no window.
HWND MakeClipboardWindow() {
    std::mutex mutex;
    std::condition_variable made;
    bool done = false;
    HWND result = nullptr;
    try {
        std::thread([&] {
            static const wchar_t kClass[] = L"QuorvelClipboardOwner";
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ClipboardWindowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = kClass;
            RegisterClassW(&windowClass);
            const HWND window =
                CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
            {
                // Notified under the lock: the waiting caller (and with it `made`) cannot be gone
                // before the call.
                std::lock_guard lock(mutex);
                result = window;
                done = true;
                made.notify_one();
            }
            if (!window) return;
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        }).detach();
    } catch (...) {
        return nullptr;
    }
    std::unique_lock lock(mutex);
    made.wait(lock, [&] { return done; });
    g_clipboardWindow = result;
    return result;
}

// The clipboard window, made on the first call (the first capture) and kept for the process.
HWND ClipboardWindow() {
    static const HWND window = MakeClipboardWindow();
    return window;
}

}  // namespace

bool CopyWindowToFrame(platform::WindowHandle window) {
    RECT area{};
    return GetWindowRect(ToHwnd(window), &area) && FrameStore::Get().Copy(area);
}

platform::CaptureResult WriteFrameFile(const std::wstring& path) {
    return FrameStore::Get().Write(path);
}

void OfferFrameOnClipboard() {
    const HWND owner = ClipboardWindow();
    ClipboardSession clipboard(owner);
    if (!clipboard.open()) return;
    EmptyClipboard();
    if (owner) {
        SetClipboardData(CF_BITMAP, nullptr);
    } else {
        PutFrameOnOpenClipboard();
    }
    KeepFrameOutOfHistoryAndCloud();
}

platform::CaptureResult CaptureWindowToFile(platform::WindowHandle window,
                                            const std::wstring& path,
                                            bool offerOnClipboard) {
    if (!CopyWindowToFrame(window))
        return {false, "the game window could not be copied from the screen"};
    platform::CaptureResult result = WriteFrameFile(path);
    if (offerOnClipboard)
        OfferFrameOnClipboard();
    return result;
}

void SettleClipboard() {
    const HWND owner = g_clipboardWindow.load();  // none made: nothing was promised
    if (!owner) return;
    ClipboardSession clipboard(owner);
    if (clipboard.open() && GetClipboardOwner() == owner) PutFrameOnOpenClipboard();
}

}  // namespace win
