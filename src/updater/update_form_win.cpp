// Forms::UpdateForm: the small window that checks for a new release and installs it.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/win32/process_win.h"
#include "platform/win32/win_handles.h"
#include "ui/layout_win.h"
#include "updater/release_win.h"
#include "updater/update_form.h"
#include "updater/updater.h"

namespace Forms {
namespace {

constexpr wchar_t kWindowClass[] = L"Quorvel.UpdateForm";

// Control identifiers (the tests find the controls by them).
constexpr int kLabelId = 100;
constexpr int kButtonId = 101;

// The check's worker hands its verdict to the window's thread and waits until it is shown.
constexpr UINT kCheckFinished = WM_APP + 1;

std::filesystem::path ProgramFolder() {
    return std::filesystem::path(win::OwnExecutableFolder());
}

}  // namespace

class UpdateForm {
  public:
    UpdateForm() = default;
    UpdateForm(const UpdateForm&) = delete;
    UpdateForm& operator=(const UpdateForm&) = delete;

    // Builds the window and its controls, then runs the load handler. On success the window owns
    // this object; false when the window could not be created, and the object is still the caller's.
    bool Show(HWND owner);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void RegisterClassOnce();

    void InitializeComponent();
    // Sets the label's text, sizes it to the text and puts its top-left corner at (x, y).
    void SetLabel(const std::wstring& text, int x, int y);
    void SetLabelCentred(const std::wstring& text, int y);

    void UpdateForm_Load();
    static void backgroundWorker1_DoWork(HWND window);
    void backgroundWorker1_Finished(updater::CheckResult result);
    void Update_Click();

    HWND window_ = nullptr;
    HWND checkupdate = nullptr;
    HWND Update = nullptr;
    HFONT font_ = ui::LayoutFont();
    const ui::LayoutScale& scale_ = ui::Layout();
};

void UpdateForm::RegisterClassOnce() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        wc.lpszClassName = kWindowClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

bool UpdateForm::Show(HWND owner) {
    RegisterClassOnce();
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame = scale_.Rect(0, 0, 272, 105);
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window_ = CreateWindowExW(0, kWindowClass, L"Update", style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                              frame.bottom - frame.top, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_)
        return false;
    // From here on the window owns this object and deletes it when it is destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    InitializeComponent();
    UpdateForm_Load();
    ShowWindow(window_, SW_SHOWNORMAL);
    return true;
}

void UpdateForm::InitializeComponent() {
    HINSTANCE instance = GetModuleHandleW(nullptr);

    checkupdate = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0, 0,
                                  window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLabelId)), instance, nullptr);
    SendMessageW(checkupdate, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetLabel(L"Checking for Updates", 80, 30);

    Update = CreateWindowExW(0, L"BUTTON", L"Update", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, scale_.X(96),
                             scale_.Y(64), scale_.X(75), scale_.Y(23), window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr);
    SendMessageW(Update, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

void UpdateForm::SetLabel(const std::wstring& text, int x, int y) {
    SetWindowTextW(checkupdate, text.c_str());
    const SIZE size = ui::LabelSize(font_, text);
    SetWindowPos(checkupdate, nullptr, scale_.X(x), scale_.Y(y), size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

void UpdateForm::SetLabelCentred(const std::wstring& text, int y) {
    SetWindowTextW(checkupdate, text.c_str());
    const SIZE size = ui::LabelSize(font_, text);
    RECT client;
    GetClientRect(window_, &client);
    SetWindowPos(checkupdate, nullptr, std::max<LONG>(0, (client.right - size.cx) / 2), scale_.Y(y), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

void UpdateForm::UpdateForm_Load() {
    updater::RemoveLeftoversAtWindowOpening(ProgramFolder());
    EnableWindow(Update, FALSE);
    // The check is not stopped when the window closes: it then has no one to report to.
    std::thread(backgroundWorker1_DoWork, window_).detach();
}

void UpdateForm::backgroundWorker1_DoWork(HWND window) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const updater::CheckResult result = updater::CheckForUpdate(updater::ManifestUrl(), updater::CurrentVersion());
    if (SUCCEEDED(com))
        CoUninitialize();
    SendMessageW(window, kCheckFinished, static_cast<WPARAM>(result), 0);
}

void UpdateForm::backgroundWorker1_Finished(updater::CheckResult result) {
    switch (result) {
        case updater::CheckResult::kFailed:
            SetLabel(L"Failed", 80, 30);
            break;
        case updater::CheckResult::kNewVersion:
            SetLabel(L"New Version Avaliable", 80, 30);
            EnableWindow(Update, TRUE);
            break;
        case updater::CheckResult::kUpToDate:
            SetLabel(L"No New Updates Avaliable", 68, 30);
            break;
    }
}

void UpdateForm::Update_Click() {
    // The window holds its thread through the download, as the user asked for it and waits.
    const std::filesystem::path folder = ProgramFolder();
    updater::UpdateResult result =
        updater::PerformUpdate(updater::kManifestFile, folder, updater::RealSwapOperations());
    if (result == updater::UpdateResult::kDone) {
        if (win::StartWithSameArguments((folder / updater::kProgramFile).wstring()))
            win::ExitProgram();
    }
    SetLabelCentred(updater::Widen(updater::DescribeUpdateResult(result)), 30);
}

LRESULT CALLBACK UpdateForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<UpdateForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
        case kCheckFinished:
            form->backgroundWorker1_Finished(static_cast<updater::CheckResult>(wParam));
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
                form->Update_Click();
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:
            // The label draws on the window's own background.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete form;
            return DefWindowProcW(window, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Forms

void ShowUpdateForm(HWND owner) {
    auto* form = new Forms::UpdateForm();
    if (!form->Show(owner))
        delete form;
}

void RemoveUpdateLeftovers() {
    updater::RemoveLeftoversAtStart(std::filesystem::path(win::OwnExecutableFolder()));
}
