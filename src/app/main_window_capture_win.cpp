// The main window's capture commands: the colour picker (the eyedropper button), the screenshot
// command and the scan-area overlay with the tracker that keeps it over the game window.
#include "app/main_window_win.h"
#include "capture/game_frame.h"
#include "capture/pick_pixel_window_win.h"
#include "fishing/contract.h"
#include "platform/platform.h"
#include "platform/win32/text_win.h"
#include "platform/win32/win_handles.h"

namespace app {
namespace {

constexpr int kEnterKey = 13;
constexpr std::uint32_t kSettleMs = 100;
constexpr DWORD kPassMs = 1;

constexpr wchar_t kNoGameWindow[] = L"Error! Please open 'World of Warcraft'.";
constexpr wchar_t kNoGameForOverlay[] = L"Error! Please open 'World of Warcraft'\nBefore using the Overlay";
constexpr wchar_t kTrackerLost[] = L"Error! - 50";
constexpr wchar_t kNoFrameToPick[] =
    L"Error! There is no frame to pick from yet.\nCast, put the pointer on the bobber and press F5, then pick the pixel.";
constexpr wchar_t kShowOverlay[] = L"SHOW FISHING\n OVERLAY";
constexpr wchar_t kCloseOverlay[] = L"CLOSE FISHING\n OVERLAY";

// Where the scan-area frame goes: the game window's outer corner, from which the bobber search
// counts its columns and rows, so the markers stand where the sweep looks whatever the window's
// title bar and frame.
POINT FrameOrigin(HWND game) {
    RECT outer{};
    GetWindowRect(game, &outer);
    return {outer.left, outer.top};
}

}  // namespace

// --- Colour picker ------------------------------------------------------------------------------

void MainWindow::StartColourPicker() {
    if (sessionWorker_.IsBusy())
        return;
    AppendLogText(L"Press the 'Enter' Key to Select the Color\n");
    EnableWindow(At(Control::PickColourButton), FALSE);
    colourPicker_.RunWorkerAsync([this] { FollowPointerColour(); });
}

void MainWindow::FollowPointerColour() {
    // The colour under the pointer becomes the bobber colour until Enter is pressed.
    while (!colourPicker_.CancellationPending()) {
        const platform::Point pointer = platform::GetPointerPosition();
        std::uint32_t colour = platform::GetScreenPixel(pointer.x, pointer.y);
        if (colour == platform::kInvalidColor)
            colour = 0x00FFFFFF;  // an unreadable pixel counts as white
        Invoke([&] { SetSwatchColour(colour); });  // both 0x00BBGGRR
        bobberColour_ = colour;
        if (platform::IsKeyDown(kEnterKey))
            break;
        // About a millisecond between samples, so that the picker does not take a whole core.
        Sleep(kPassMs);
    }
    Invoke([this] { EnableWindow(At(Control::PickColourButton), TRUE); });
}

// --- Picking the bobber pixel from the frame ---------------------------------------------------

void MainWindow::OpenPickPixelWindow() {
    if (sessionWorker_.IsBusy())
        return;
    if (pickPixelWindow_ && IsWindow(pickPixelWindow_)) {
        SetForegroundWindow(pickPixelWindow_);
        return;
    }
    const std::optional<BMP> frame = capture::ReadLastFrame();
    if (!frame) {
        ShowMessage(kNoFrameToPick);
        return;
    }
    pickPixelWindow_ =
        capture::ShowPickPixelWindow(Handle(), *frame, [this](const capture::FramePixel& pixel) { SetBobberPixel(pixel); });
}

void MainWindow::SetBobberPixel(const capture::FramePixel& pixel) {
    SetWindowTextW(At(Control::XBox), std::to_wstring(pixel.position.x).c_str());
    SetWindowTextW(At(Control::YBox), std::to_wstring(pixel.position.y).c_str());
    bobberColour_ = pixel.color;
    SetSwatchColour(pixel.color);  // both 0x00BBGGRR
    AppendLogText(L"Bobber pixel set from the frame: X " + std::to_wstring(pixel.position.x) + L", Y " +
                  std::to_wstring(pixel.position.y) + L", colour " + std::to_wstring(pixel.color & 0xFF) + L", " +
                  std::to_wstring(pixel.color >> 8 & 0xFF) + L", " + std::to_wstring(pixel.color >> 16 & 0xFF) + L"\n");
}

// --- The game window ----------------------------------------------------------------------------

platform::WindowHandle MainWindow::PrepareGameWindow(const wchar_t* whenMissing) {
    const platform::WindowHandle game = fishing::FindGameWindow();
    if (!game) {
        ShowMessage(whenMissing);
        return platform::kNoWindow;
    }
    fishing::FocusGameWindow(game);
    platform::Sleep(kSettleMs);
    if (!fishing::ResizeGameWindow(game))
        AppendLogText(win::Utf8ToWide(fishing::kNotWindowedLine));
    platform::Sleep(kSettleMs);
    return game;
}

// --- Screenshot command -------------------------------------------------------------------------

void MainWindow::TakeScreenshot() {
    const platform::WindowHandle game = PrepareGameWindow(kNoGameWindow);
    if (!game)
        return;
    platform::Sleep(kSettleMs);
    const platform::CaptureResult captured = capture::CaptureFrame(game, platform::ClipboardOffer::Frame);
    if (captured.written) {
        AppendLogText(L"Screenshot Taken!\n");
    } else {
        AppendLogText(L"Screenshot Failed! Could not write " + std::wstring(capture::kFrameFileWide) + L": " +
                      win::Utf8ToWide(captured.error) + L"\n");
    }
}

// --- Scan-area overlay --------------------------------------------------------------------------

void MainWindow::ToggleOverlay() {
    const platform::WindowHandle game = PrepareGameWindow(kNoGameForOverlay);
    if (!game)
        return;
    if (!frameTracker_.IsBusy()) {
        SetWindowTextW(At(Control::OverlayButton), kCloseOverlay);
        scanAreaFrame_ = std::make_unique<capture::ScanAreaFrame>();
        // Shown where the tracker keeps it from the first paint.
        scanAreaFrame_->Show(FrameOrigin(win::ToHwnd(game)));
        frameTracker_.RunWorkerAsync([this] { KeepFrameOverGame(); });
    } else {
        SetWindowTextW(At(Control::OverlayButton), kShowOverlay);
        frameTracker_.CancelAsync();
    }
}

void MainWindow::KeepFrameOverGame() {
    const HWND game = win::ToHwnd(fishing::FindGameWindow());
    const HWND frame = FindWindowW(nullptr, capture::ScanAreaFrame::kTitle);
    SetForegroundWindow(game);
    while (!frameTracker_.CancellationPending()) {
        if (game && frame) {
            const POINT origin = FrameOrigin(game);
            // Without activation: the frame must never take the keyboard from the game.
            SetWindowPos(frame, HWND_TOPMOST, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        } else {
            Invoke([this] { ShowMessage(kTrackerLost); });
        }
        Sleep(kPassMs);
    }
    SendMessageW(frame, WM_CLOSE, 0, 0);
}

}  // namespace app
