// The main window: every setting, the log, the status line and the buttons the user drives the
// program with, and the four background workers.
//
// Its code is grouped by what it serves:
//   main_window_win.cpp          the window: controls, layout, messages, window-thread helpers
//   main_window_controls_win.cpp the table of controls and their design places
//   main_window_session_win.cpp  Start, Stop, Restart, the File menu, hotkeys, the option boxes,
//                                the session's host and the game overlay it feeds
//   game_overlay_win.cpp         the game overlay itself
//   main_window_capture_win.cpp  the colour picker, the screenshot command, the scan-area overlay
//   lure_window_win.cpp          File ▸ Lure…, the lure a session keeps on
// and the log, with its whole-log window, is SessionLog (session_log_win.h).
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_overlay_win.h"
#include "app/lure_window_win.h"
#include "app/menu_strip_win.h"
#include "app/session_log_win.h"
#include "capture/frame_pick.h"
#include "capture/scan_area_frame_win.h"
#include "fishing/session.h"
#include "platform/platform.h"
#include "platform/win32/win_handles.h"
#include "ui/background_worker_win.h"
#include "ui/layout_win.h"
#include "ui/window_win.h"

namespace app {

// The controls of the main window, in their tab order.
enum class Control {
    StopButton,
    Log,
    StatusLabel,
    ResultLabel,
    SettingsGroup,
    AutolootBox,
    WhisperBox,
    GameOverlayBox,
    ListenBox,
    LogoutBox,
    LogoutMinutesBox,
    WaitTimeCheck,
    WaitTimeBox,
    StartButton,
    RestartButton,
    MenuStrip,
    TitleLabel,
    BetaLabel,
    BobberGroup,
    ColourSwatch,
    PickColourButton,
    BobberColourLabel,
    XBox,
    YBox,
    XLabel,
    YLabel,
    PositionLabel,
    SplashModeLabel,
    DarkModeBox,
    ScreenshotButton,
    ScanAreaGroup,
    OverlayButton,
    Count,
};

enum class ControlKind { Label, Button, CheckBox, NumberBox, GroupBox, RichText, Swatch, MenuBar };

struct DesignRect {
    int x, y, width, height;
};

// One control: its place in design pixels (for the 6 x 13 cell, see ui::LayoutScale) inside its
// parent (the window, or a group box), and its state when the window opens.
struct ControlEntry {
    Control control;
    Control parent;  // Control::Count: the window itself
    ControlKind kind;
    const wchar_t* text;
    DesignRect design;  // labels give no size: they take their text's
    DWORD extraStyle = 0;
    bool enabled = true;
    bool checked = false;
};

// The controls in their tab order (children are created in that order, which is the Tab key's).
const std::array<ControlEntry, static_cast<std::size_t>(Control::Count)>& ControlTable();

class MainWindow final : public ui::Window, public fishing::SessionHost {
  public:
    MainWindow() = default;
    ~MainWindow() override;
    // Creates the window and its controls and starts the hotkey poller; false when the window
    // could not be made.
    bool Open();
    void Show(int showCommand);
    // The window of one control (tests look at them).
    HWND ControlWindow(Control control) const { return At(control); }
    // File ▸ Show Whole Log… (tests choose it by its number), and its window while it is open.
    static constexpr WORD kWholeLogCommand = 1013;
    HWND WholeLog() const { return log_.WholeWindow(); }
    // File ▸ Lure…, its window while it is open, and what it holds.
    static constexpr WORD kLureCommand = 1014;
    HWND LureWindowHandle() const { return lureWindow_.Handle(); }
    const LureChoice& CurrentLureChoice() const { return lureChoice_; }

    // fishing::SessionHost, called on the session's worker thread.
    std::wstring BobberXText() override;
    std::wstring BobberYText() override;
    std::wstring WaitTimeText() override;
    bool AutolootChecked() override;
    std::optional<int> LogoutMinutes() override { return logoutMinutes_; }
    bool WhisperSoundChecked() override { return whisperSound_; }
    bool ListenForSplashChecked() override { return listenForSplash_; }
    std::optional<fishing::LureSettings> Lure() override { return sessionLure_; }
    fishing::BobberColor CurrentBobberColor() override;
    fishing::SplashMode Mode() override { return splashMode_; }
    void AppendLog(const std::string& text) override;
    bool CancellationPending() override { return sessionWorker_.CancellationPending(); }
    void FlashTaskbarButton() override;
    void ShowSessionView(const fishing::SessionView& view) override;
    void OwnWindowPlaces(std::vector<platform::Rect>& places) override { overlayPlaces_.Take(places); }
    void ShowNotRunning() override;
    void EnableScreenshotButton() override;
    void EnableStartButton() override;

  private:
    // The texts and colours of the status line (Control::ResultLabel).
    static constexpr wchar_t kNotRunning[] = L"Not Running";
    static constexpr wchar_t kRunning[] = L"Running";
    static constexpr wchar_t kStopping[] = L"Stopping in Progress, Waiting to Catch Last Fish!";
    static constexpr COLORREF kRed = RGB(255, 0, 0);
    static constexpr COLORREF kGreen = RGB(0, 128, 0);
    static constexpr COLORREF kDarkOrange = RGB(255, 140, 0);

    // The window (main_window_win.cpp).
    void CreateControls();
    HWND CreateControl(const ControlEntry& entry);
    void AddToolTips();
    // Places every control for the current font's cell; at creation and when the DPI changes.
    void LayOut();
    void ChangeDpi(int dpi, const RECT& suggested);
    SIZE FrameSize() const;  // the outer size that holds the client area at the current scale
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCommand(WORD id, WORD notification);
    LRESULT ControlColours(HDC dc, HWND control, UINT message, WPARAM wParam, LPARAM lParam);

    // Session, File menu, hotkeys and option boxes (main_window_session_win.cpp).
    void StartSession();
    void StopSession();
    void RestartProgram();
    void OpenUpdateWindow();
    void OpenLureWindow();
    void ExitProgram();
    void RunSessionInBackground();
    void PollHotkeys();
    void ScrollLogToEnd();
    void WaitTimeCheckChanged();
    void DarkModeChanged();
    // "Overlay": the game overlay of a running session, opened and closed as the box changes.
    void GameOverlayChanged();

    // Colour picker, screenshot command and the scan-area overlay (main_window_capture_win.cpp).
    // Finds the game window, brings it to the front and sizes it, letting each step settle; with
    // no game window shows `whenMissing` and gives no window.
    platform::WindowHandle PrepareGameWindow(const wchar_t* whenMissing);
    void StartColourPicker();
    // File ▸ Pick Bobber Pixel…: the last frame in a window of its own; a click on a pixel sets
    // the bobber pixel and colour.
    void OpenPickPixelWindow();
    void SetBobberPixel(const capture::FramePixel& pixel);
    void EnablePickPixel(bool enabled);
    void FollowPointerColour();
    void TakeScreenshot();
    void ToggleOverlay();
    void KeepFrameOverGame();

    // Window-thread helpers.
    HWND At(Control control) const { return controls_[static_cast<std::size_t>(control)]; }
    void AppendLogText(const std::wstring& text);
    void SetResult(const wchar_t* text, COLORREF colour);
    void SetSwatchColour(COLORREF colour);
    void ShowMessage(const wchar_t* text);
    // Presses a button as a click would: a disabled or hidden button ignores it.
    void PressButton(Control button);
    // Runs `action` on the window's thread and waits for it (from any thread).
    void Invoke(const std::function<void()>& action);
    std::wstring ReadText(Control control) const;
    bool IsChecked(Control box) const;

    std::array<HWND, static_cast<std::size_t>(Control::Count)> controls_{};
    std::vector<HWND> toolTips_;  // one for each entry of the tooltip table
    MenuStrip menuStrip_;
    win::Icon eyedropper_;
    ui::WindowFont font_;
    SIZE frameSize_{};  // the outer size that holds the designed client area

    COLORREF resultColour_ = kRed;
    COLORREF swatchColour_ = 0;
    win::GdiObject<HBRUSH> swatchBrush_;

    // Bobber colour (0x00BBGGRR; 0: not set) and splash mode. Written by the colour picker and the
    // "Dark Mode" box, read by the session at every fishing cycle.
    std::atomic<COLORREF> bobberColour_{0};
    HMENU fileMenu_ = nullptr;        // owned by the menu strip
    HWND pickPixelWindow_ = nullptr;  // the last pick window opened (it may be gone)
    std::atomic<fishing::SplashMode> splashMode_{fishing::SplashMode::Dark};

    std::unique_ptr<capture::ScanAreaFrame> scanAreaFrame_;
    // The session's game window and bobber colour position as Start found them, and what the
    // session showed last, for an overlay opened during the session.
    HWND sessionGame_ = nullptr;
    platform::Point sessionIndicator_;
    fishing::SessionView lastView_;
    // Where the overlay's panel has shown, for the session's bite watch (any thread). Declared
    // before the overlay, which writes to it until it is gone.
    ShownPlaces overlayPlaces_;
    std::unique_ptr<GameOverlay> gameOverlay_;
    SessionLog log_;

    // Declared last, so destroyed first: each asks its work to stop and waits for it while the
    // window and everything the work uses still exist.
    ui::BackgroundWorker sessionWorker_;
    ui::BackgroundWorker hotkeyPoller_;
    // "Logout in minutes" as Start read it, for the session.
    std::optional<int> logoutMinutes_;
    // "Whisper Sound" as Start read it, for the session.
    bool whisperSound_ = false;
    // "Listen for Splash" as Start read it.
    bool listenForSplash_ = false;
    // The Lure window's choice, and the lure as Start read it.
    LureChoice lureChoice_;
    LureWindow lureWindow_;
    std::optional<fishing::LureSettings> sessionLure_;
    ui::BackgroundWorker colourPicker_;
    ui::BackgroundWorker frameTracker_;
};

}  // namespace app
