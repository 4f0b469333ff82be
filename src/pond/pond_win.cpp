// pond.exe: the practice pond as a real window titled "World of Warcraft".
//
// It runs the portable model on a frame clock of about 10 ms. Every frame it reads where the
// pointer is (GetCursorPos, so a pointer placed by another program counts at once, with or
// without a mouse-move message), advances the model and, when the picture changed, draws it into
// a DIB section and copies that to the window in one BitBlt. The counters are shown in the
// window's panel and, after every change, written to the stats file by replacing it atomically.
// Typed characters (WM_CHAR) go to the chat entry line and the login screen's account field.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win_handles.h"
#include "pond/pond.h"
#include "pond/pond_options.h"
#include "pond/pond_speaker_win.h"
#include "ui/window_win.h"

namespace {

constexpr int kFrameMs = 10;
constexpr wchar_t kClassName[] = L"QuorvelPracticePond";

// Draws into the back buffer, which covers the client area; the model speaks window coordinates.
class DibCanvas : public pond::Canvas {
  public:
    DibCanvas(std::uint32_t* bits, int width, int height, POINT clientOffset)
        : bits_(bits), width_(width), height_(height), offsetX_(clientOffset.x), offsetY_(clientOffset.y) {}
    void Fill(const pond::Rect& r, pond::Color c) override {
        const int x0 = std::max(r.left - offsetX_, 0), x1 = std::min(r.right - offsetX_, width_);
        const int y0 = std::max(r.top - offsetY_, 0), y1 = std::min(r.bottom - offsetY_, height_);
        if (x0 >= x1)
            return;
        const std::uint32_t pixel = Pack(c);
        for (int y = y0; y < y1; ++y)
            std::fill_n(bits_ + static_cast<size_t>(y) * width_ + x0, x1 - x0, pixel);
    }
    void Plot(int x, int y, pond::Color c) override {
        x -= offsetX_;
        y -= offsetY_;
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            bits_[static_cast<size_t>(y) * width_ + x] = Pack(c);
    }

  private:
    // A 32-bit DIB keeps each pixel as 0x00RRGGBB.
    static std::uint32_t Pack(pond::Color c) {
        return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    }
    std::uint32_t* bits_;
    int width_;
    int height_;
    int offsetX_;
    int offsetY_;
};

class PondWindow final : public ui::Window {
  public:
    explicit PondWindow(const pond::CommandLine& commandLine)
        : commandLine_(commandLine), pond_(commandLine.options), start_(std::chrono::steady_clock::now()) {}

    // Creates and shows the window and draws its first frame; false when it could not be made.
    bool Open();
    int Run();

  private:
    LRESULT HandleMessage(UINT message, WPARAM wp, LPARAM lp) override;
    std::int64_t Now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    POINT ClientOffset() const;
    void Frame();
    void Render(POINT clientOffset);
    void DrawPanel(HDC dc, POINT clientOffset);
    void Present(HDC target);
    void WriteStatsIfChanged();

    pond::CommandLine commandLine_;
    pond::Pond pond_;
    std::chrono::steady_clock::time_point start_;

    std::unique_ptr<win::MemoryDc> memoryDc_;
    win::GdiObject<HBITMAP> backBuffer_;
    std::optional<win::SelectGuard> bufferSelected_;
    std::uint32_t* bits_ = nullptr;
    int bufferWidth_ = 0;
    int bufferHeight_ = 0;
    win::GdiObject<HFONT> font_;

    std::optional<pond::Pond::Look> drawnLook_;
    POINT drawnOffset_{-1, -1};
    std::optional<pond::Counters> writtenCounters_;
    pond::Speaker speaker_{commandLine_.options, [this] { return Now(); }};
};

bool PondWindow::Open() {
    Class windowClass;
    windowClass.name = kClassName;
    Placement placement;
    placement.style = WS_OVERLAPPEDWINDOW;
    const pond::Point at = commandLine_.position.value_or(pond::Point{0, 0});
    placement.at = {at.x, at.y};
    placement.size = {pond::kDefaultWidth, pond::kDefaultHeight};
    if (!Create(windowClass, pond::kWindowTitle, placement))
        return false;
    // Plain pixels only, so no smoothing ever mixes a colour of its own into the frame.
    font_.reset(CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    WriteStatsIfChanged();
    Frame();
    return true;
}

int PondWindow::Run() {
    std::int64_t nextFrame = Now();
    MSG msg;
    while (true) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const std::int64_t now = Now();
        if (now >= nextFrame) {
            Frame();
            nextFrame = now + kFrameMs;
        }
        const auto wait = static_cast<DWORD>(std::max<std::int64_t>(0, nextFrame - Now()));
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

POINT PondWindow::ClientOffset() const {
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    POINT origin{0, 0};
    ClientToScreen(Handle(), &origin);
    return {origin.x - outer.left, origin.y - outer.top};
}

void PondWindow::Frame() {
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    POINT cursor{};
    if (GetCursorPos(&cursor))
        pond_.SetPointer({cursor.x - outer.left, cursor.y - outer.top});
    pond_.Advance(Now());
    speaker_.Cue(pond_.TakeSoundCues());
    WriteStatsIfChanged();
    if (pond_.Closed()) {
        DestroyWindow(Handle());
        return;
    }

    RECT client{};
    GetClientRect(Handle(), &client);
    const POINT offset = ClientOffset();
    const pond::Pond::Look look = pond_.CurrentLook();
    if (drawnLook_ == look && offset.x == drawnOffset_.x && offset.y == drawnOffset_.y &&
        client.right == bufferWidth_ && client.bottom == bufferHeight_) {
        return;
    }
    Render(offset);
    win::WindowDc dc(Handle());
    if (dc)
        Present(dc.get());
}

void PondWindow::Render(POINT clientOffset) {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = std::max<int>(1, client.right), height = std::max<int>(1, client.bottom);
    if (!memoryDc_ || width != bufferWidth_ || height != bufferHeight_) {
        bufferSelected_.reset();
        win::WindowDc screen;
        memoryDc_ = std::make_unique<win::MemoryDc>(screen.get());
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        backBuffer_.reset(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!backBuffer_ || !bits) {
            bits_ = nullptr;
            bufferWidth_ = bufferHeight_ = 0;
            return;
        }
        bits_ = static_cast<std::uint32_t*>(bits);
        bufferWidth_ = width;
        bufferHeight_ = height;
        bufferSelected_.emplace(memoryDc_->get(), backBuffer_.get());
    }
    GdiFlush();  // finish any drawing GDI still owes the buffer before writing its bits directly
    DibCanvas canvas(bits_, bufferWidth_, bufferHeight_, clientOffset);
    pond_.Paint(canvas);
    DrawPanel(memoryDc_->get(), clientOffset);
    GdiFlush();
    drawnLook_ = pond_.CurrentLook();
    drawnOffset_ = clientOffset;
}

void PondWindow::DrawPanel(HDC dc, POINT clientOffset) {
    const pond::Counters& c = pond_.counters();
    const pond::Options& o = pond_.options();
    wchar_t lines[7][96];
    swprintf(lines[0], 96, L"casts %d   landed %d   bites %d", c.casts, c.landed, c.bites);
    swprintf(lines[1], 96, L"caught %d   looted %d", c.caught, c.looted);
    swprintf(lines[2], 96, L"early %d   escaped %d   missed %d", c.early, c.escaped, c.missed);
    swprintf(lines[3], 96, L"jumps %d   whispers %d   logout %d   login keys %d", c.jumps, c.whispers, c.logouts,
             c.loginKeys);
    swprintf(lines[4], 96, L"indicator %d,%d shows %d,%d,%d", pond::kIndicatorPosition.x, pond::kIndicatorPosition.y,
             o.indicator.r, o.indicator.g, o.indicator.b);
    swprintf(lines[5], 96, L"seed %llu, %hs scene", static_cast<unsigned long long>(o.seed), pond::SceneName(o.scene));
    swprintf(lines[6], 96, L"1 casts, Space jumps, right click catches");
    // The text colour must never be the indicator's.
    pond::Color text{236, 226, 204};
    if (text == o.indicator)
        text.b = 205;
    win::SelectGuard fontSelected(dc, font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(text.r, text.g, text.b));
    int y = pond::kPanelRect.top + 10 - clientOffset.y;
    for (const auto& line : lines) {
        TextOutW(dc, pond::kPanelRect.left + 12 - clientOffset.x, y, line, static_cast<int>(wcslen(line)));
        y += 19;
    }
}

void PondWindow::Present(HDC target) {
    if (!memoryDc_ || !bits_)
        return;
    BitBlt(target, 0, 0, bufferWidth_, bufferHeight_, memoryDc_->get(), 0, 0, SRCCOPY);
}

void PondWindow::WriteStatsIfChanged() {
    if (commandLine_.statsPath.empty() || writtenCounters_ == pond_.counters())
        return;
    // Readers must never see a half-written file: write a temporary one, then rename it over.
    const std::wstring temporary = commandLine_.statsPath + L".tmp";
    const std::string text = pond::FormatCounters(pond_.counters());
    bool written = false;
    {
        win::KernelHandle file(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD done = 0;
        written = file && WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                  done == text.size();
    }
    // When a reader holds the file open the rename fails; the next frame tries again.
    if (written && MoveFileExW(temporary.c_str(), commandLine_.statsPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        writtenCounters_ = pond_.counters();
    }
}

LRESULT PondWindow::HandleMessage(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_KEYDOWN:
            // Held keys repeat; only the first press acts.
            if ((lp & (1 << 30)) == 0)
                pond_.KeyDown(static_cast<std::uint16_t>(wp), Now());
            Frame();
            return 0;
        case WM_CHAR:
            pond_.Character(static_cast<wchar_t>(wp), Now());
            Frame();
            return 0;
        case WM_RBUTTONDOWN: {
            const POINT offset = ClientOffset();
            const pond::Point at{static_cast<short>(LOWORD(lp)) + offset.x, static_cast<short>(HIWORD(lp)) + offset.y};
            const bool shift = (wp & MK_SHIFT) != 0 || GetKeyState(VK_SHIFT) < 0;
            pond_.RightClick(at, shift, Now());
            Frame();
            return 0;
        }
        case WM_MOUSEMOVE:
            Frame();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(Handle(), &ps);
            if (!drawnLook_)
                Render(ClientOffset());
            Present(dc);
            EndPaint(Handle(), &ps);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefaultHandling(message, wp, lp);
}

// The program has no console of its own; a message for whoever started it goes to its error
// output when it has one, else to a message box.
void ReportBadOption(const std::string& error) {
    const std::string text = error + "\n" + pond::kUsage;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) {
        if (AttachConsole(ATTACH_PARENT_PROCESS))
            err = GetStdHandle(STD_ERROR_HANDLE);
    }
    DWORD done = 0;
    if (err != nullptr && err != INVALID_HANDLE_VALUE &&
        WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &done, nullptr)) {
        return;
    }
    MessageBoxA(nullptr, text.c_str(), "pond", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The game declares itself aware of the display's scaling, and so does its stand-in (in its
    // manifest, per monitor, as Quorvel): its scene stays in screen pixels, in the window
    // coordinates the fishing cycle uses, at any scaling and on any monitor.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < argc; ++i)
        args.emplace_back(argv[i]);
    if (argv)
        LocalFree(argv);

    pond::CommandLine commandLine;
    std::string error;
    if (!pond::ParseCommandLine(args, commandLine, error)) {
        ReportBadOption(error);
        return 2;
    }
    PondWindow window(commandLine);
    if (!window.Open())
        return 1;
    return window.Run();
}
