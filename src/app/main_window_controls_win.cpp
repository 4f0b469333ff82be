// The main window's controls: what each one is, where it sits in the design and how it starts.
#include "app/main_window_win.h"
#include "quorvel_version.h"

namespace app {

const std::array<ControlEntry, static_cast<std::size_t>(Control::Count)>& ControlTable() {
    using enum Control;
    using enum ControlKind;
    constexpr Control kWindow = Control::Count;
    static const std::array<ControlEntry, static_cast<std::size_t>(Count)> table{{
        {StopButton, kWindow, Button, L"STOP - F3", {200, 542, 160, 23}, 0, false},
        {Log, kWindow, ControlKind::RichText, L"", {34, 35, 326, 176}},
        {StatusLabel, kWindow, Label, L"Status:", {31, 526, 0, 0}},
        {ResultLabel, kWindow, Label, L"Not Running", {68, 526, 0, 0}},
        {SettingsGroup, kWindow, GroupBox, L"Settings", {34, 401, 326, 118}},
        {AutolootBox, SettingsGroup, CheckBox, L"Autoloot", {33, 29, 65, 17}, 0, true, true},
        {WhisperBox, SettingsGroup, CheckBox, L"Whisper Sound", {33, 56, 99, 17}},
        {GameOverlayBox, SettingsGroup, CheckBox, L"Overlay", {33, 82, 62, 17}},
        {ListenBox, SettingsGroup, CheckBox, L"Listen for Splash", {166, 82, 103, 17}},
        {LogoutBox, SettingsGroup, CheckBox, L"Logout in minutes: ", {166, 56, 115, 17}},
        {LogoutMinutesBox, SettingsGroup, NumberBox, L"", {275, 54, 34, 20}, 0, false},
        {WaitTimeCheck, SettingsGroup, CheckBox, L"Fishing Wait Time:", {166, 29, 113, 17}},
        {WaitTimeBox, SettingsGroup, NumberBox, L"17", {275, 27, 34, 20}, 0, false},
        {StartButton, kWindow, Button, L"START - F2", {34, 542, 160, 52}},
        {RestartButton, kWindow, Button, L"RESTART - F4", {200, 571, 160, 23}},
        {MenuStrip, kWindow, ControlKind::MenuBar, L"", {0, 0, 395, 24}},
        {TitleLabel, kWindow, Label, QUORVEL_TITLE, {216, 11, 0, 0}},
        {BetaLabel, kWindow, Label, L" (BETA) ", {297, 11, 0, 0}},
        {BobberGroup, kWindow, GroupBox, L"Bobber Setup", {34, 227, 160, 168}},
        {ColourSwatch, BobberGroup, Swatch, L"", {51, 38, 88, 28}},
        {PickColourButton, BobberGroup, Button, L"", {23, 38, 27, 28}, BS_ICON},
        {BobberColourLabel, BobberGroup, Label, L"Bobber Color:", {20, 22, 0, 0}},
        {XBox, BobberGroup, NumberBox, L"", {37, 88, 40, 20}},
        {YBox, BobberGroup, NumberBox, L"", {99, 88, 40, 20}},
        {XLabel, BobberGroup, Label, L"X:", {20, 91, 0, 0}},
        {YLabel, BobberGroup, Label, L"Y:", {82, 91, 0, 0}},
        {PositionLabel, BobberGroup, Label, L"Bobber Color Position:", {20, 72, 0, 0}},
        {SplashModeLabel, BobberGroup, Label, L"Bobber Splash Mode:", {19, 117, 0, 0}},
        {DarkModeBox, BobberGroup, CheckBox, L"Dark Mode", {23, 133, 79, 17}, 0, true, true},
        {ScreenshotButton, kWindow, Button, L"SCREENSHOT - F5", {199, 232, 160, 33}},
        {ScanAreaGroup, kWindow, GroupBox, L"Fish Scanner Area", {200, 272, 160, 123}},
        {OverlayButton, ScanAreaGroup, Button, L"SHOW FISHING\r\nOVERLAY", {18, 39, 125, 56}, BS_MULTILINE},
    }};
    return table;
}

}  // namespace app
