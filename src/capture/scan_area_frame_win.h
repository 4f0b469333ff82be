// The scan-area frame: a borderless, see-through window the size of the game window on which only
// four gold markers show, one near each corner of the region the bobber search sweeps. Clicks
// pass through it to the game. It closes itself as soon as the game window is gone.
#pragma once

#include <windows.h>

#include "ui/background_worker_win.h"
#include "ui/window_win.h"

namespace capture {

class ScanAreaFrame final : public ui::Window {
  public:
    static constexpr wchar_t kTitle[] = L"Fish Scanner Window";

    ScanAreaFrame() = default;

    // Creates the frame with its top-left corner at `at` (screen pixels) and shows it without
    // taking the focus; false when the window could not be made.
    bool Show(POINT at);

  private:
    void OnDestroyed() override;
    // Closes the frame once the game window is gone. It only posts the close, so the frame's
    // thread may wait for it to end at any time.
    void CloseWithGameWindow(HWND frame);

    // Destroyed before the window (the base), so the watcher has ended before the window goes.
    ui::BackgroundWorker gameWatcher_;
};

}  // namespace capture
