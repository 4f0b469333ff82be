// The platform seam on the simulated desktop: every call goes to sim::Desktop.
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace platform {

std::vector<WindowHandle> FindTopLevelWindows(const std::wstring& title) { return sim::Desktop::Get().Find(title); }
std::wstring WindowClassName(WindowHandle window) { return sim::Desktop::Get().ClassName(window); }
Rect GetWindowRect(WindowHandle window) { return sim::Desktop::Get().WindowRect(window); }
bool SetWindowSize(WindowHandle window, int width, int height) {
    return sim::Desktop::Get().SetSize(window, width, height);
}
bool BringToForeground(WindowHandle window) { return sim::Desktop::Get().BringToForeground(window); }
bool RestoreWindow(WindowHandle window) { return sim::Desktop::Get().Restore(window); }
// WindowUnderPointer answers 0 when the pointer is over no window, so without the first test
// handle 0 would count as a window under it.
bool IsUnderPointer(WindowHandle window) { return window != 0 && sim::Desktop::Get().WindowUnderPointer() == window; }
// Nothing is in front after the front window is removed or after UserActivate(0).
bool SomeWindowIsInFront() { return sim::Desktop::Get().Foreground() != 0; }
// Handle 0 is refused here too, since Foreground() is 0 while nothing is in front.
bool IsInFront(WindowHandle window) { return window != 0 && sim::Desktop::Get().Foreground() == window; }
Point GetPointerPosition() { return sim::Desktop::Get().ReadPointer(); }
bool SetPointerPosition(int x, int y) { return sim::Desktop::Get().PlacePointer(x, y); }
bool SendKeyEvent(std::uint16_t virtualKey, bool release) { return sim::Desktop::Get().InjectKey(virtualKey, release); }
bool SendMouseButtonEvent(MouseButtonAction action, int dx, int dy) {
    return sim::Desktop::Get().InjectMouseButton(action, dx, dy);
}
void SendReleasesAtOnce(const std::uint16_t* keys, int count) { sim::Desktop::Get().InjectReleasesAtOnce(keys, count); }
// The window is ignored because the simulated desktop has one keyboard layout for all its windows.
std::optional<KeyStroke> KeyStrokeFor(wchar_t character, WindowHandle) {
    return sim::Desktop::Get().KeyStrokeFor(character);
}
bool SendCharacterEvent(wchar_t character, bool release) {
    return sim::Desktop::Get().InjectCharacter(character, release);
}
bool IsKeyDown(int virtualKey) { return sim::Desktop::Get().IsKeyDown(virtualKey); }
KeyLook LookAtKey(int virtualKey) { return sim::Desktop::Get().LookAtKey(virtualKey); }
std::uint32_t GetScreenPixel(int x, int y) { return sim::Desktop::Get().ScreenPixel(x, y); }
CaptureResult CaptureWindowToBmp(WindowHandle window, const std::wstring& path, ClipboardOffer offer) {
    return sim::Desktop::Get().Capture(window, path, offer == ClipboardOffer::Frame);
}
// Does not block: it moves the virtual clock on and lets the window contents react before it
// returns, so Sleep(5000) takes no five seconds of real time.
void Sleep(std::uint32_t milliseconds) { sim::Desktop::Get().Advance(milliseconds); }
// Virtual time, set to 0 by Reset. A loop that waits for it to change must call something that
// advances it, such as Sleep, or it may spin for ever.
std::int64_t Clock() { return sim::Desktop::Get().Now(); }
bool DownloadUrlToFile(const std::wstring& url, const std::wstring& path) {
    return sim::Desktop::Get().Download(url, path);
}
// Nothing is executed: the command is added to the list that Commands() returns, and the result is
// 0.
int RunCommand(const std::string& command) { return sim::Desktop::Get().Run(command); }
void KeepSystemAwake(bool awake) { sim::Desktop::Get().SetKeptAwake(awake); }
void PlayNotificationSound() { sim::Desktop::Get().PlaySound(); }

}  // namespace platform
