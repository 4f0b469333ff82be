// The main window's colour picker (ink button) and screenshot command.
#include "app/form1_win.h"
#include "capture/screenshot.h"
#include "fishing/contract.h"
#include "platform/platform.h"

namespace Forms {
namespace {

constexpr int kEnterKey = 13;
constexpr std::uint32_t kSettleMs = 100;

}  // namespace

void Form1::InkButton_Click() {
    if (backgroundWorker1.IsBusy())
        return;
    AppendLogText(L"Press the 'Enter' Key to Select the Color\n");
    EnableWindow(InkButton, FALSE);
    backgroundWorker3.RunWorkerAsync([this] { backgroundWorker3_DoWork(); });
}

void Form1::backgroundWorker3_DoWork() {
    for (;;) {
        const platform::Point pointer = platform::GetPointerPosition();
        std::uint32_t colour = platform::GetScreenPixel(pointer.x, pointer.y);
        if (colour == platform::kInvalidColor)
            colour = 0x00FFFFFF;  // an unreadable pixel counts as white
        const int red = static_cast<int>(colour & 0xFF);
        const int green = static_cast<int>((colour >> 8) & 0xFF);
        const int blue = static_cast<int>((colour >> 16) & 0xFF);
        Invoke([&] { SetSwatchColour(RGB(red, green, blue)); });
        redColor = red;
        greenColor = green;
        blueColor = blue;
        if (platform::IsKeyDown(kEnterKey))
            break;
        // About a millisecond between samples, so that the picker does not take a whole core.
        Sleep(1);
    }
    Invoke([this] { EnableWindow(InkButton, TRUE); });
}

void Form1::button1_Click() {
    const platform::WindowHandle game = fishing::FindGameWindow();
    if (!game) {
        ShowMessage(L"Error! Please open 'World of Warcraft'.");
        return;
    }
    fishing::FocusGameWindow(game);
    platform::Sleep(kSettleMs);
    fishing::ResizeGameWindow(game);
    platform::Sleep(kSettleMs);
    platform::Sleep(kSettleMs);
    screenshot(game);
    AppendLogText(L"Screenshot Taken!\n");
}

}  // namespace Forms
