// The main window: every setting, the log, the status line and the buttons the user drives the
// program with, and the four background workers. Its handlers live beside the subsystems they
// serve: the session control here, the colour picker and screenshot command in
// capture/colour_picker_win.cpp, the scan-area frame in capture/scan_area_win.cpp.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "app/background_worker.h"
#include "fishing/session.h"

namespace Forms {

class ScanArea;

class Form1 final : public fishing::SessionHost {
  public:
    Form1();
    ~Form1() override;
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    HWND Handle() const { return handle_; }
    void Show(int showCommand);

    // Bobber colour (0 to 255 each, all 0: not set) and splash mode (dark by default). Written by
    // the colour picker and the "Dark Mode" box, read by the session at every fishing cycle.
    std::atomic<int> redColor{0};
    std::atomic<int> greenColor{0};
    std::atomic<int> blueColor{0};
    std::atomic<fishing::SplashMode> mode{fishing::SplashMode::Dark};

    // fishing::SessionHost, called on the session's worker thread.
    std::wstring BobberXText() override;
    std::wstring BobberYText() override;
    std::wstring WaitTimeText() override;
    bool AutolootChecked() override;
    fishing::BobberColor CurrentBobberColor() override { return {redColor, greenColor, blueColor}; }
    fishing::SplashMode Mode() override { return mode; }
    void AppendLog(const std::string& text) override;
    bool CancellationPending() override { return backgroundWorker1.CancellationPending(); }
    void ShowNotRunning() override;
    void EnableScreenshotButton() override;
    void EnableStartButton() override;

  private:
    void InitializeComponent();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(HWND control, WORD notification, WORD id);
    LRESULT OnControlColor(HDC dc, HWND control, UINT message, WPARAM wParam, LPARAM lParam);

    // Session control and hotkeys.
    void Form1_Load();
    void Start_Click();
    void Stop_Click();
    void Restart_Click();
    void updateToolStripMenuItem_Click();
    void exitToolStripMenuItem_Click();
    void backgroundWorker1_DoWork();
    void backgroundWorker2_DoWork();
    void richTextBox1_TextChanged();
    void fishingWaitCheck_CheckedChanged();
    void dark_CheckedChanged();
    // The number-box key filter: true when the typed character is to be discarded.
    static bool textBox3_TextChanged(WPARAM character);
    static LRESULT CALLBACK
    NumberBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

    // Colour picker and screenshot command (capture/colour_picker_win.cpp).
    void InkButton_Click();
    void backgroundWorker3_DoWork();
    void button1_Click();

    // Scan-area frame window (capture/scan_area_win.cpp).
    void calibrate_Click();
    void backgroundWorker4_DoWork();
    static void GetWindowPos(HWND hWnd, int* x, int* y);

    // Window-thread helpers.
    void AppendLogText(const std::wstring& text);
    void SetResult(const wchar_t* text, COLORREF colour);
    void SetSwatchColour(COLORREF colour);
    void ShowMessage(const wchar_t* text);
    // Presses a button as a click would: a disabled button ignores it. Runs on the window's thread.
    void PressButton(HWND button);
    // Runs `action` on the window's thread and waits for it (from any thread).
    void Invoke(const std::function<void()>& action);
    std::wstring ReadText(HWND control);

    HWND handle_ = nullptr;
    SIZE frameSize_{};  // the outer size that holds the designed client area

    // Controls, by their names in the layout.
    HWND menuStrip1 = nullptr;
    HWND label1 = nullptr;
    HWND Beta = nullptr;
    HWND richTextBox1 = nullptr;
    HWND bobberSetup = nullptr;
    HWND label2 = nullptr;
    HWND InkButton = nullptr;
    HWND pictureBox1 = nullptr;
    HWND bobPositionText = nullptr;
    HWND xValueText = nullptr;
    HWND xBobberText = nullptr;
    HWND yValueText = nullptr;
    HWND yBobberText = nullptr;
    HWND label3 = nullptr;
    HWND dark = nullptr;
    HWND screenShot = nullptr;
    HWND fishScannerSetupBox = nullptr;
    HWND calibrate = nullptr;
    HWND Settings = nullptr;
    HWND Autoloot = nullptr;
    HWND Whisper = nullptr;
    HWND Overlay = nullptr;
    HWND fishingWaitCheck = nullptr;
    HWND waitTimeTextBox = nullptr;
    HWND Logout = nullptr;
    HWND textBox1 = nullptr;
    HWND Status = nullptr;
    HWND Result = nullptr;
    HWND Start = nullptr;
    HWND Stop = nullptr;
    HWND Restart = nullptr;
    HWND toolTip1 = nullptr;
    HWND toolTip2 = nullptr;
    HWND toolTip3 = nullptr;
    HWND toolTip4 = nullptr;
    HWND toolTip5 = nullptr;
    HMENU fileMenu_ = nullptr;
    HICON eyedropper_ = nullptr;

    COLORREF resultColour_ = RGB(255, 0, 0);
    COLORREF swatchColour_ = 0;
    HBRUSH swatchBrush_ = nullptr;
    HBRUSH backgroundBrush_ = nullptr;

    app::BackgroundWorker backgroundWorker1;  // the fishing session
    app::BackgroundWorker backgroundWorker2;  // the hotkey poller
    app::BackgroundWorker backgroundWorker3;  // the colour picker
    app::BackgroundWorker backgroundWorker4;  // keeps the scan-area frame over the game window
};

}  // namespace Forms
