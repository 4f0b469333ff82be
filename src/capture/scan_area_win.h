// The scan-area frame window: a borderless, see-through window the size of the game window on
// which only four gold markers show, one near each corner of the region the bobber search sweeps.
// The main window's overlay button shows and closes it (Forms::Form1::calibrate_Click).
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "app/background_worker.h"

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
    void backgroundWorker2_DoWork();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
    HWND pictureBox1 = nullptr;
    HWND pictureBox2 = nullptr;
    HWND pictureBox3 = nullptr;
    HWND pictureBox4 = nullptr;
    // Set when the window is gone; its watcher, which may outlive it by a pass, reads it.
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
    app::BackgroundWorker backgroundWorker2;  // the watcher
};

}  // namespace Forms
