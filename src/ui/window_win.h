// The one way a window of the programs is tied to its object.
//
// A class derived from ui::Window creates its window with Create(). The object is tied to the
// window in WM_NCCREATE, before any other message reaches it, and every later message goes to
// HandleMessage() (after the hand-off from worker threads, ui::InvokeOn, has been served).
//
// Lifetime: the object owns its window. Destroying the object destroys the window; a window that
// is destroyed first (closed by the user, say) leaves an object without a window (Handle() is
// null), which its owner may drop or create again. A window opened any number of times, with no
// other owner, is handed to KeepUntilDestroyed(): then the window owns the object and releases it
// once the window is gone.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace ui {

class Window {
  public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return handle_; }

    // The object of `window` when it is a window of this framework in this process, else null.
    static Window* FromHandle(HWND window);

    // Hands `window` (already created) over to its own window: released once that is destroyed.
    static void KeepUntilDestroyed(std::unique_ptr<Window> window);

  protected:
    struct Class {
        const wchar_t* name = nullptr;
        HBRUSH background = nullptr;  // a system colour brush or one that lives for the process
        LPCWSTR cursor = IDC_ARROW;
        HICON icon = nullptr;
        HICON smallIcon = nullptr;
    };

    struct Placement {
        DWORD exStyle = 0;
        DWORD style = 0;
        POINT at{CW_USEDEFAULT, CW_USEDEFAULT};
        SIZE size{CW_USEDEFAULT, CW_USEDEFAULT};  // the outer size
        HWND parent = nullptr;
        UINT_PTR id = 0;  // a child window's control identifier
    };

    // Registers the class on first use and creates the window; false when it could not be made.
    bool Create(const Class& windowClass, const wchar_t* title, const Placement& placement);

    // The window's messages; the default handling is DefWindowProcW.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

    // Called once the window is gone (its last message), with Handle() already null.
    virtual void OnDestroyed() {}

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    std::unique_ptr<Window> keptByWindow_;  // set by KeepUntilDestroyed
};

// A window's text (a control's caption or contents).
std::wstring TextOf(HWND window);

// The window's outer size that holds a client area of `clientWidth` x `clientHeight`, with the
// frame and title bar of a window at `dpi` (0: the screen's).
SIZE FrameSizeFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle = 0, int dpi = 0);

// Places a top-level window at `at` with a client area of exactly `clientWidth` x `clientHeight`:
// the frame for `dpi` first, then corrected by the frame the window really has (the system
// decides when a window's frame follows its monitor's DPI). Returns the outer size.
SIZE PlaceWithClientSize(HWND window, POINT at, int clientWidth, int clientHeight, int dpi);

}  // namespace ui
