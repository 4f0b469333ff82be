// File ▸ Lure…: the small window where the player sets the lure a session keeps on: whether to,
// every how many minutes, and the game key that uses it. Its values hold for the run (nothing is
// saved) and a session reads them when it starts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fishing/lure.h"
#include "ui/layout_win.h"
#include "ui/window_win.h"

namespace app {

// What the player chose, as the window shows it when it opens.
struct LureChoice {
    bool on = false;
    int minutes = fishing::kLureDefaultMinutes;
    wchar_t key = fishing::kLureDefaultKey;
};

// The message boxes of a choice the window cannot take.
inline constexpr wchar_t kBadLureMinutes[] = L"Error! The lure's minutes Must Be a Number\nFrom 1 to 60.";
inline constexpr wchar_t kBadLureKey[] =
    L"Error! The lure's game key Must Be One of\n0 to 9 or A to Z, and not 1 (the cast key).";

// The choice the boxes show, or the message that says why they cannot be taken. With the check box
// off nothing is refused: a box that holds no value keeps the one `previous` had.
struct LureBoxes {
    bool on = false;
    std::wstring minutes;
    std::wstring key;
};
std::optional<LureChoice> TakeLureChoice(const LureBoxes& boxes, const LureChoice& previous, const wchar_t** refusal);

// The session's minute: a minute, unless a test asks for a shorter one through the environment
// variable QUORVEL_TEST_LURE_MINUTE_MS (1000 to 60000) to run lures short.
std::int64_t LureMinuteMs();

class LureWindow final : public ui::Window {
  public:
    static constexpr wchar_t kTitle[] = L"Lure";
    static constexpr wchar_t kClassName[] = L"Quorvel.Lure";

    // Opens the window over `owner`, which stays disabled while it is open, showing `*choice`;
    // OK writes the boxes back into `*choice` (which must outlive the window) and closes it,
    // Cancel and closing it leave `*choice` as it was. False when it could not be made.
    bool Open(HWND owner, LureChoice* choice);

    HWND CheckBox() const { return check_; }
    HWND MinutesBox() const { return minutes_; }
    HWND KeyBox() const { return key_; }

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroyed() override;
    void LayOut();
    void TakeAndClose();
    void Close();
    // Gives the owner its input back (once).
    void ReleaseOwner();
    void EnableBoxes();

    LureChoice* choice_ = nullptr;
    HWND owner_ = nullptr;
    HWND check_ = nullptr;
    HWND minutes_ = nullptr;
    HWND label_ = nullptr;
    HWND key_ = nullptr;
    HWND ok_ = nullptr;
    HWND cancel_ = nullptr;
    ui::WindowFont font_;
};

// True for a Lure window: the program's message loop gives it the dialog keys (Tab, Enter, Escape).
bool IsLureWindow(HWND window);

}  // namespace app
