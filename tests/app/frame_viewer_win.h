// A plain window that shows a captured frame at its natural size, as an image viewer would.
#pragma once

#include <windows.h>

#include "support/screen_win.h"

namespace e2e {

class FrameViewer {
  public:
    // Shows `frame` with its top-left corner at the screen point `at`, above every other window.
    FrameViewer(const test_support::Pixels& frame, POINT at);
    ~FrameViewer();
    FrameViewer(const FrameViewer&) = delete;
    FrameViewer& operator=(const FrameViewer&) = delete;
    HWND Window() const { return window_; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    test_support::Pixels frame_;
    HWND window_ = nullptr;
};

}  // namespace e2e
