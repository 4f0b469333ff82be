// The main window's session control: Start, Stop, Restart, the File menu, the hotkeys, the log
// and the option boxes.
#include <windows.h>

#include <richedit.h>

#include <cstdint>

#include "app/main_window_win.h"
#include "fishing/contract.h"
#include "fishing/numbers.h"
#include "input/hotkeys.h"
#include "platform/platform.h"
#include "platform/win32/process_win.h"
#include "platform/win32/text_win.h"
#include "platform/win32/win_handles.h"
#include "updater/update_window_win.h"

namespace app {
namespace {

constexpr wchar_t kNoGameWindow[] = L"Error! Please open 'World of Warcraft'.";
constexpr wchar_t kNoColour[] = L"Error! You must set a 'Bobber Color'.";
constexpr wchar_t kBlankPosition[] = L"Error! 'Bobber Color Position' Cannot be Blank.";
constexpr wchar_t kPositionTooLarge[] =
    L"Error! 'Bobber Color Position' Cannot be\nGreater than 'X: 1024' or 'Y: 768'.";
constexpr wchar_t kOverlayOpen[] =
    L"Error! Fishing Overlay Must Be Closed, Please Select\n'Close Fishing Overlay' to close the Overlay.";

constexpr wchar_t kBadLogoutMinutes[] = L"Error! 'Logout in minutes' Must Be a Number\nFrom 1 to 1440.";

constexpr wchar_t kDefaultWaitTime[] = L"17";
constexpr int kMostLogoutMinutes = 24 * 60;

}  // namespace

void MainWindow::StartSession() {
    const std::int32_t x = fishing::ParseInt32OrZero(ReadText(Control::XBox));
    const std::int32_t y = fishing::ParseInt32OrZero(ReadText(Control::YBox));
    if (sessionWorker_.IsBusy())
        return;
    const HWND game = win::ToHwnd(fishing::FindGameWindow());
    const HWND frame = FindWindowW(nullptr, capture::ScanAreaFrame::kTitle);

    const wchar_t* refusal = nullptr;
    if (!game) {
        refusal = kNoGameWindow;
    } else if (bobberColour_ == 0) {
        refusal = kNoColour;
    } else if (x == 0 || y == 0) {
        refusal = kBlankPosition;
    } else if (x > fishing::kGameWidth || y > fishing::kGameHeight) {
        refusal = kPositionTooLarge;
    } else if (frame) {
        refusal = kOverlayOpen;
    }
    std::optional<int> logoutMinutes;
    if (!refusal && IsChecked(Control::LogoutBox)) {
        const std::optional<std::int32_t> minutes = fishing::ParseInt32(ReadText(Control::LogoutMinutesBox));
        if (minutes && *minutes >= 1 && *minutes <= kMostLogoutMinutes)
            logoutMinutes = *minutes;
        else
            refusal = kBadLogoutMinutes;
    }
    if (refusal) {
        ShowMessage(refusal);
        return;
    }

    logoutMinutes_ = logoutMinutes;
    whisperSound_ = IsChecked(Control::WhisperBox);
    listenForSplash_ = IsChecked(Control::ListenBox);
    sessionLure_.reset();
    if (lureChoice_.on)
        sessionLure_ = fishing::LureSettings{lureChoice_.minutes, static_cast<std::uint16_t>(lureChoice_.key),
                                             LureMinuteMs()};
    SetResult(kRunning, kGreen);
    EnableWindow(At(Control::ScreenshotButton), FALSE);
    EnablePickPixel(false);
    // A pick now would change the bobber pixel under the session's feet.
    if (pickPixelWindow_ && IsWindow(pickPixelWindow_))
        DestroyWindow(pickPixelWindow_);
    EnableWindow(At(Control::StartButton), FALSE);
    EnableWindow(At(Control::StopButton), TRUE);
    sessionGame_ = game;
    sessionIndicator_ = {x, y};
    lastView_ = fishing::SessionView{};
    lastView_.startedAt = platform::Clock();
    gameOverlay_.reset();  // one that still sums up the session before
    sessionWorker_.RunWorkerAsync([this] { RunSessionInBackground(); });
    GameOverlayChanged();
}

void MainWindow::StopSession() {
    if (!sessionWorker_.IsBusy())
        return;
    SetResult(kStopping, kDarkOrange);
    EnableWindow(At(Control::StartButton), FALSE);
    EnableWindow(At(Control::StopButton), FALSE);
    sessionWorker_.CancelAsync();
    // The overlay says so at once, while the session waits for its last fish.
    if (lastView_.step != fishing::SessionStep::Ended) {
        lastView_.stopping = true;
        if (gameOverlay_)
            gameOverlay_->Show(lastView_);
    }
}

void MainWindow::RestartProgram() {
    win::RestartProgram();  // returns only when the new instance could not be started
}

void MainWindow::OpenUpdateWindow() {
    updater::ShowUpdateWindow(Handle());
}

void MainWindow::OpenLureWindow() {
    if (const HWND open = lureWindow_.Handle()) {
        SetForegroundWindow(open);
        return;
    }
    lureWindow_.Open(Handle(), &lureChoice_);
}

void MainWindow::ExitProgram() {
    DestroyWindow(Handle());
}

void MainWindow::RunSessionInBackground() {
    fishing::RunSession(*this);
}

void MainWindow::PollHotkeys() {
    const auto press = [this](Control button) { Invoke([this, button] { PressButton(button); }); };
    // Passes come about every millisecond while a hotkey is held and for a short while after one
    // was seen; otherwise every few milliseconds, so that the poller never takes a core from the
    // game it serves. The keys are read only through the asynchronous key state: a low-level
    // keyboard hook would sit in the path of every key the user types into the game, each one
    // waiting for this process to answer, and a registered system hotkey would take F2 to F5 away
    // from the game, where they are the player's own keys.
    constexpr int kCloseWatchPasses = 100;
    constexpr DWORD kIdlePassMs = 15;
    input::HotkeyPresses hotkeys({VK_F2, VK_F3, VK_F4, VK_F5});
    int closeWatch = 0;
    while (!hotkeyPoller_.CancellationPending()) {
        for (int key : hotkeys.Pass()) {
            switch (key) {
                case VK_F2: press(Control::StartButton); break;
                case VK_F3: press(Control::StopButton); break;
                case VK_F4: press(Control::RestartButton); break;
                case VK_F5: press(Control::ScreenshotButton); break;
            }
        }
        if (hotkeys.AnyHeld())
            closeWatch = kCloseWatchPasses;
        if (closeWatch > 0) {
            --closeWatch;
            Sleep(1);
        } else {
            Sleep(kIdlePassMs);
        }
    }
}

void MainWindow::FlashTaskbarButton() {
    // Flashes until the player brings the window forward.
    FLASHWINFO flash{sizeof flash, Handle(), FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
}

void MainWindow::ScrollLogToEnd() {
    CHARRANGE end{-1, -1};
    SendMessageW(At(Control::Log), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    SendMessageW(At(Control::Log), EM_SCROLLCARET, 0, 0);
}

void MainWindow::WaitTimeCheckChanged() {
    if (IsChecked(Control::WaitTimeCheck)) {
        EnableWindow(At(Control::WaitTimeBox), TRUE);
    } else {
        EnableWindow(At(Control::WaitTimeBox), FALSE);
        SetWindowTextW(At(Control::WaitTimeBox), kDefaultWaitTime);
    }
}

void MainWindow::DarkModeChanged() {
    splashMode_ = IsChecked(Control::DarkModeBox) ? fishing::SplashMode::Dark : fishing::SplashMode::Bright;
}

// --- The session's host -------------------------------------------------------------------------

std::wstring MainWindow::BobberXText() {
    std::wstring text;
    Invoke([&] { text = ReadText(Control::XBox); });
    return text;
}

std::wstring MainWindow::BobberYText() {
    std::wstring text;
    Invoke([&] { text = ReadText(Control::YBox); });
    return text;
}

std::wstring MainWindow::WaitTimeText() {
    std::wstring text;
    Invoke([&] { text = ReadText(Control::WaitTimeBox); });
    return text;
}

fishing::BobberColor MainWindow::CurrentBobberColor() {
    const COLORREF colour = bobberColour_;
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

bool MainWindow::AutolootChecked() {
    bool checked = false;
    Invoke([&] { checked = IsChecked(Control::AutolootBox); });
    return checked;
}

void MainWindow::AppendLog(const std::string& text) {
    // The session's lines are UTF-8 (a system message may name a file problem in the user's language).
    const std::wstring wide = win::Utf8ToWide(text);
    Invoke([&] { AppendLogText(wide); });
}

void MainWindow::ShowNotRunning() {
    Invoke([&] {
        SetResult(kNotRunning, kRed);
        // The view sums the session up for a while, and hides by itself; without the summary it
        // would go on showing a session that is over.
        if (lastView_.step != fishing::SessionStep::Ended)
            gameOverlay_.reset();
    });
}

void MainWindow::EnableScreenshotButton() {
    Invoke([&] {
        EnableWindow(At(Control::ScreenshotButton), TRUE);
        EnablePickPixel(true);  // it goes with the screenshot: both touch the frame files
    });
}

void MainWindow::EnableStartButton() {
    // However the session ended (Stop, a setting that is no longer a number, an unexpected error),
    // the window is left as Stop leaves it: Start enabled, Stop disabled.
    Invoke([&] {
        EnableWindow(At(Control::StartButton), TRUE);
        EnableWindow(At(Control::StopButton), FALSE);
    });
}

void MainWindow::ShowSessionView(const fishing::SessionView& view) {
    Invoke([&] {
        lastView_ = view;
        // The session learns of Stop only between its cycles; the view says it from the press on.
        lastView_.stopping = view.step != fishing::SessionStep::Ended && sessionWorker_.CancellationPending();
        if (gameOverlay_)
            gameOverlay_->Show(lastView_);
    });
}

// --- The game overlay ---------------------------------------------------------------------------

void MainWindow::GameOverlayChanged() {
    // At once, also during a session: checked opens the view over the session's game, unchecked
    // closes it.
    if (!IsChecked(Control::GameOverlayBox)) {
        gameOverlay_.reset();
        return;
    }
    if (sessionWorker_.IsBusy() && !gameOverlay_ && IsWindow(sessionGame_))
        gameOverlay_ = std::make_unique<GameOverlay>(sessionGame_, sessionIndicator_, lastView_, &overlayPlaces_);
}

}  // namespace app
