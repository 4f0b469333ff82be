#include "updater/update_window_win.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/process_win.h"
#include "ui/invoke_win.h"
#include "ui/layout_win.h"
#include "ui/window_win.h"
#include "updater/release_win.h"
#include "updater/updater.h"

namespace updater {
namespace {

constexpr wchar_t kWindowClass[] = L"Quorvel.UpdateWindow";
constexpr wchar_t kTitle[] = L"Update";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kClientWidth = 272;
constexpr int kClientHeight = 105;

// Control identifiers (the tests find the controls by them).
constexpr int kLabelId = 100;
constexpr int kButtonId = 101;
constexpr int kProgressId = 102;

// From the download's worker: bytes received (wParam) of the whole (lParam, 0 when unknown).
constexpr UINT kDownloadProgress = WM_APP + 1;

// Design places of the status label's top-left corner for each text.
constexpr POINT kStatusAt{80, 30};
constexpr POINT kUpToDateAt{68, 30};

std::filesystem::path ProgramFolder() {
    return std::filesystem::path(win::OwnExecutableFolder());
}

class UpdateWindow final : public ui::Window {
  public:
    // Builds the window and its controls, shows it and starts the check; false when the window
    // could not be made.
    bool Open(HWND owner);

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND AddControl(const wchar_t* className, DWORD style, int id);

    // Sets the status text, sizes the label to it and puts its top-left corner at the design
    // point `at`, or centres it across the window at the design height `y`.
    void ShowStatus(const std::wstring& text, POINT at);
    void ShowStatusCentred(const std::wstring& text, int y);
    // Places the status label for its text and place and the button, at the current scale.
    void LayOut();
    void ChangeDpi(int dpi, const RECT& suggested);

    // Runs on a thread of its own that holds only the window's handle: the check is not stopped
    // when the window closes, and then has no one to report to.
    static void CheckInBackground(HWND window);
    void ShowCheckResult(CheckOutcome outcome);
    // The button: Update starts the download on a worker, Cancel (its text meanwhile) stops it.
    void ButtonClicked();
    void InstallUpdate();
    static void InstallInBackground(HWND window, VerifiedManifest manifest, std::filesystem::path folder,
                                    std::shared_ptr<std::atomic<bool>> cancel);
    void ShowDownloadProgress(std::uint64_t received, std::uint64_t total);
    void ShowUpdateResult(UpdateResult result);

    HWND status_ = nullptr;
    HWND updateButton_ = nullptr;
    HWND progress_ = nullptr;  // shown while the download runs
    // Set while a download runs; the worker stops when it is set to true.
    std::shared_ptr<std::atomic<bool>> cancel_;
    ui::WindowFont font_;
    POINT statusAt_{};  // design place of the status text's top-left corner
    bool statusCentred_ = false;  // across the window, at statusAt_.y
    // What the check verified; the update acts on this, never on the file, which another update
    // window or anything else may have changed since.
    std::optional<VerifiedManifest> offered_;
};

bool UpdateWindow::Open(HWND owner) {
    Class windowClass;
    windowClass.name = kWindowClass;
    windowClass.background = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));  // shared: never freed
    Placement placement;
    placement.style = kStyle;
    placement.size =
        ui::FrameSizeFor(font_.Scale().X(kClientWidth), font_.Scale().Y(kClientHeight), kStyle, 0, font_.Dpi());
    placement.parent = owner;
    if (!Create(windowClass, kTitle, placement))
        return false;

    status_ = AddControl(L"STATIC", SS_CENTER | SS_CENTERIMAGE, kLabelId);
    updateButton_ = AddControl(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, kButtonId);
    SetWindowTextW(updateButton_, L"Update");
    progress_ = AddControl(PROGRESS_CLASSW, 0, kProgressId);
    SendMessageW(progress_, PBM_SETRANGE32, 0, 1000);
    ShowWindow(progress_, SW_HIDE);
    ShowStatus(L"Checking for Updates", kStatusAt);

    // Opened on a monitor of another scale than the main one: laid out for that monitor at once.
    if (const int dpi = ui::DpiOf(Handle()); dpi != font_.Dpi()) {
        RECT outer{};
        GetWindowRect(Handle(), &outer);
        ChangeDpi(dpi, outer);
    }
    RemoveLeftoversAtWindowOpening(ProgramFolder());
    EnableWindow(updateButton_, FALSE);
    std::thread(&UpdateWindow::CheckInBackground, Handle()).detach();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    return true;
}

HWND UpdateWindow::AddControl(const wchar_t* className, DWORD style, int id) {
    HWND control = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, Handle(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
    return control;
}

void UpdateWindow::ShowStatus(const std::wstring& text, POINT at) {
    SetWindowTextW(status_, text.c_str());
    statusAt_ = at;
    statusCentred_ = false;
    LayOut();
}

void UpdateWindow::ShowStatusCentred(const std::wstring& text, int y) {
    SetWindowTextW(status_, text.c_str());
    statusAt_ = {0, y};
    statusCentred_ = true;
    LayOut();
}

void UpdateWindow::LayOut() {
    const ui::LayoutScale& scale = font_.Scale();
    const SIZE size = ui::LabelSize(font_.Font(), ui::TextOf(status_));
    RECT client{};
    GetClientRect(Handle(), &client);
    const int left = statusCentred_ ? std::max<LONG>(0, (client.right - size.cx) / 2) : scale.X(statusAt_.x);
    SetWindowPos(status_, nullptr, left, scale.Y(statusAt_.y), size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT button = scale.Rect(96, 64, 75, 23);
    SetWindowPos(updateButton_, nullptr, button.left, button.top, button.right - button.left,
                 button.bottom - button.top, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT bar = scale.Rect(20, 47, 232, 12);
    SetWindowPos(progress_, nullptr, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void UpdateWindow::ChangeDpi(int dpi, const RECT& suggested) {
    font_.ChangeDpi(dpi);
    for (HWND control : {status_, updateButton_})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
    ui::PlaceWithClientSize(Handle(), {suggested.left, suggested.top}, font_.Scale().X(kClientWidth),
                            font_.Scale().Y(kClientHeight), font_.Dpi());
    LayOut();
}

void UpdateWindow::CheckInBackground(HWND window) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The built-in keys were checked when the program was configured; should they still not
    // read, no manifest can be verified and the check refuses it as signed by an unknown key.
    const std::vector<PublicKey> keys = ParsePublicKeys(UpdateKeys()).value_or(std::vector<PublicKey>{});
    CheckOutcome outcome = CheckForUpdate(ManifestUrl(), CurrentVersion(), keys);
    if (SUCCEEDED(com))
        CoUninitialize();
    // The window is looked up again on its own thread: it may have been closed meanwhile.
    ui::InvokeOn(window, [window, &outcome] {
        if (auto* open = dynamic_cast<UpdateWindow*>(ui::Window::FromHandle(window)))
            open->ShowCheckResult(std::move(outcome));
    });
}

void UpdateWindow::ShowCheckResult(CheckOutcome outcome) {
    const std::wstring text = Widen(DescribeCheckResult(outcome.result));
    switch (outcome.result) {
        case CheckResult::kFailed:
            ShowStatus(text, kStatusAt);
            break;
        case CheckResult::kNewVersion:
            offered_ = std::move(outcome.manifest);
            ShowStatus(text, kStatusAt);
            EnableWindow(updateButton_, TRUE);
            break;
        case CheckResult::kUpToDate:
            ShowStatus(text, kUpToDateAt);
            break;
        default:
            // A refused manifest: its reason is longer than the label's place allows.
            ShowStatusCentred(text, 30);
            break;
    }
}

void UpdateWindow::ButtonClicked() {
    if (!cancel_) {
        InstallUpdate();
        return;
    }
    *cancel_ = true;
    EnableWindow(updateButton_, FALSE);
    ShowStatusCentred(L"Cancelling", 30);
}

void UpdateWindow::InstallUpdate() {
    if (!offered_)
        return;
    // The download runs on a worker; the window stays responsive and can cancel it.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    SetWindowTextW(updateButton_, L"Cancel");
    SendMessageW(progress_, PBM_SETPOS, 0, 0);
    ShowWindow(progress_, SW_SHOW);
    ShowDownloadProgress(0, 0);
    std::thread(&UpdateWindow::InstallInBackground, Handle(), *offered_, ProgramFolder(), cancel_).detach();
}

void UpdateWindow::InstallInBackground(HWND window, VerifiedManifest manifest, std::filesystem::path folder,
                                       std::shared_ptr<std::atomic<bool>> cancel) {
    // Progress goes to the window at most ten times a second, without waiting for it.
    auto lastShown = std::chrono::steady_clock::time_point{};
    const auto progress = [window, &lastShown](std::uint64_t received, std::uint64_t total) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown < std::chrono::milliseconds(100) && received != total)
            return;
        lastShown = now;
        PostMessageW(window, kDownloadProgress, static_cast<WPARAM>(received), static_cast<LPARAM>(total));
    };
    const UpdateResult result = PerformUpdate(manifest, folder, RealSwapOperations(progress, cancel));
    ui::InvokeOn(window, [window, result] {
        if (auto* open = dynamic_cast<UpdateWindow*>(ui::Window::FromHandle(window)))
            open->ShowUpdateResult(result);
    });
}

void UpdateWindow::ShowDownloadProgress(std::uint64_t received, std::uint64_t total) {
    if (!cancel_ || *cancel_)
        return;
    constexpr double kMiB = 1024.0 * 1024.0;
    wchar_t text[96];
    if (total > 0) {
        const int permille = static_cast<int>(std::min<std::uint64_t>(received * 1000 / total, 1000));
        std::swprintf(text, std::size(text), L"Downloading %.1f of %.1f MB (%d%%)", received / kMiB, total / kMiB,
                      permille / 10);
        SendMessageW(progress_, PBM_SETPOS, permille, 0);
    } else {
        std::swprintf(text, std::size(text), L"Downloading %.1f MB", received / kMiB);
    }
    ShowStatusCentred(text, 30);
}

void UpdateWindow::ShowUpdateResult(UpdateResult result) {
    cancel_.reset();
    ShowWindow(progress_, SW_HIDE);
    SetWindowTextW(updateButton_, L"Update");
    if (result == UpdateResult::kDone) {
        if (win::StartWithSameArguments((ProgramFolder() / kProgramFile).wstring()))
            win::ExitProgram();
    }
    // Another try is offered after a cancel, a stall or a failed download.
    const bool again = result == UpdateResult::kDownloadCancelled || result == UpdateResult::kDownloadStalled ||
                       result == UpdateResult::kDownloadFailed;
    EnableWindow(updateButton_, again && offered_ ? TRUE : FALSE);
    ShowStatusCentred(Widen(DescribeUpdateResult(result)), 30);
}

LRESULT UpdateWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
                ButtonClicked();
                return 0;
            }
            break;
        case kDownloadProgress:
            ShowDownloadProgress(static_cast<std::uint64_t>(wParam), static_cast<std::uint64_t>(lParam));
            return 0;
        case WM_DESTROY:
            // A download under way stops with the window (and leaves nothing behind).
            if (cancel_)
                *cancel_ = true;
            break;
        case WM_DPICHANGED:
            ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_CTLCOLORSTATIC:
            // The label draws on the window's own background.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace

void ShowUpdateWindow(HWND owner) {
    auto window = std::make_unique<UpdateWindow>();
    if (window->Open(owner))
        ui::Window::KeepUntilDestroyed(std::move(window));
}

void RemoveUpdateLeftovers() {
    RemoveLeftoversAtStart(ProgramFolder());
}

}  // namespace updater
