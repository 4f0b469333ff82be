/*
 * Links a native window to its C++ object through a pointer in the window's GWLP_USERDATA slot.
 * Create passes the object along with the creation call, Procedure stores it when WM_NCCREATE
 * arrives, and later messages find it there and go to HandleMessage. The link has two ends, the
 * slot and handle_, and whichever side goes first, the destructor or WM_NCDESTROY, clears both.
 * The free functions read a window's text and turn a client size into an outer size.
 */
#include "ui/window_win.h"

#include <set>

#include "ui/invoke_win.h"

namespace ui {

Window::~Window() {
    if (handle_) {
        // The window must not call back into the part of the object already destroyed.
        const HWND window = handle_;
        // With the slot empty, Procedure passes the messages raised by DestroyWindow to
        // DefWindowProcW, so neither HandleMessage nor OnDestroyed runs on this path.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        handle_ = nullptr;
        DestroyWindow(window);
    }
}

Window* Window::FromHandle(HWND window) {
    DWORD process = 0;
    if (!window || !GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return nullptr;
    // The slot of a window with another procedure may hold anything, so it is read as an object
    // only when the procedure is ours; a subclassed window therefore gives null too.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != &Window::Procedure)
        return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Window::KeepUntilDestroyed(std::unique_ptr<Window> window) {
    if (!window || !window->handle_)
        return;  // no window to own it: released here
    Window* const raw = window.get();
    // The object now holds itself, a cycle that Procedure breaks at WM_NCDESTROY.
    raw->keptByWindow_ = std::move(window);
}

bool Window::Create(const Class& windowClass, const wchar_t* title, const Placement& placement) {
    static std::set<std::wstring> registered;  // class names, registered on the window thread
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Only the first call for a name registers it, so later calls with that name get the first
    // one's cursor, brush and icons.
    if (registered.insert(windowClass.name).second) {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = &Window::Procedure;
        description.hInstance = instance;
        description.hCursor = LoadCursorW(nullptr, windowClass.cursor);
        description.hbrBackground = windowClass.background;
        description.hIcon = windowClass.icon;
        description.hIconSm = windowClass.smallIcon;
        description.lpszClassName = windowClass.name;
        RegisterClassExW(&description);
    }
    // Procedure sets handle_ during this call, so the returned handle is not needed; if WM_CREATE
    // refuses the window, WM_NCDESTROY has set handle_ back to null.
    CreateWindowExW(placement.exStyle, windowClass.name, title, placement.style, placement.at.x, placement.at.y,
                    placement.size.cx, placement.size.cy, placement.parent, reinterpret_cast<HMENU>(placement.id),
                    instance, this);
    return handle_ != nullptr;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultHandling(message, wParam, lParam);
}

LRESULT Window::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (HandleInvoke(message, wParam, lParam))
        return 0;
    if (message == WM_NCDESTROY) {
        // The handler runs before the link is cut because DefaultHandling still needs handle_.
        const LRESULT result = self->HandleMessage(message, wParam, lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->handle_ = nullptr;
        // A window that owns its object releases it last: nothing of it is used after this.
        std::unique_ptr<Window> kept = std::move(self->keptByWindow_);
        self->OnDestroyed();
        return result;
    }
    return self->HandleMessage(message, wParam, lParam);
}

std::wstring TextOf(HWND window) {
    // The extra character holds the terminating null, and the count copied sets the final length:
    // for "Open" the buffer has 5 characters and the text 4.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

SIZE PlaceWithClientSize(HWND window, POINT at, int clientWidth, int clientHeight, int dpi) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    SIZE outer = FrameSizeFor(clientWidth, clientHeight, style, exStyle, dpi);
    SetWindowPos(window, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window, &client);
    if (client.right != clientWidth || client.bottom != clientHeight) {
        outer.cx += clientWidth - client.right;
        outer.cy += clientHeight - client.bottom;
        SetWindowPos(window, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return outer;
}

SIZE FrameSizeFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
    // Frames and title bars grow with the DPI of the monitor a window is on; the per-DPI form
    // (Windows 10 1607 and later) knows that, the plain one only the DPI of the log-on.
    using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    // Looked up at run time, once, so the program still starts where user32.dll lacks the
    // function.
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, clientWidth, clientHeight};
    if (!(dpi > 0 && adjustForDpi && adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    // Adjusting moves left and top below zero: with 8-pixel borders, a width of 300 becomes -8 to
    // 308, which is 316.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace ui
