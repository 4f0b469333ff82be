// The scan-area frame window: a borderless, see-through window the size of the game window on
// which only four gold markers show, one near each corner of the region the bobber search sweeps.
// The main window's overlay button shows and closes it (Forms::Form1::calibrate_Click).
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

namespace Forms {

class ScanArea {
  public:
    static constexpr wchar_t kTitle[] = L"Fish Scanner Window";

    // Creates a new frame window on the calling thread and shows it (ScanArea_Load). The window
    // lives until it is closed; it then releases itself.
    static void ShowNew();

  private:
    ScanArea() = default;
    void InitializeComponent();
    void ScanArea_Load();
    // The watcher (backgroundWorker2): closes the window when the game window is gone. It runs on
    // a thread of its own that holds only the window's handle and the shared closed flag, so the
    // form may go first.
    static void backgroundWorker2_DoWork(HWND window, std::shared_ptr<std::atomic<bool>> closed);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    HWND pictureBox1 = nullptr;
    HWND pictureBox2 = nullptr;
    HWND pictureBox3 = nullptr;
    HWND pictureBox4 = nullptr;
    // Set when the window is gone; its watcher, which may outlive it by a pass, reads it.
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Forms
