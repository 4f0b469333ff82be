// The log: every line since the program started, kept in the program's memory (never on disk),
// the main window's rich-text control that shows the newest of them, and the whole-log window
// that shows them all.
//
// A rich-text control costs far more than its text: under Wine about 12 KB for each line it holds
// (most of it per character, freed when the line leaves the control), so a control that kept an
// eight-hour session's 7,000 lines would hold some 80 MB. The control keeps the newest kShownLines
// lines, below one line that says how many earlier lines there are and where to read them:
// File ▸ Show Whole Log… opens a window with every line, which follows new ones while it is open
// and copies them all on request. The lines themselves cost about 100 bytes each.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <string>

#include "ui/layout_win.h"
#include "ui/window_win.h"

namespace app {

// Every line of the log in a plain read-only text box, and a button that copies them all.
class WholeLogWindow final : public ui::Window {
  public:
    static constexpr wchar_t kTitle[] = L"Quorvel Log";

    // Opens the window beside `owner` showing `text` (lines ended by "\n"); false when it could not
    // be made.
    bool Open(HWND owner, const std::wstring& text);
    // Adds text at the end. The player's selection and scroll position stay, unless the caret was
    // at the end: then the window follows the newest line.
    void Append(const std::wstring& text);
    HWND TextBox() const { return text_; }

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LayOut();
    void CopyAll();

    HWND text_ = nullptr;
    HWND copyButton_ = nullptr;
    ui::WindowFont font_;
};

class SessionLog {
  public:
    // Lines the control keeps, below the line about the earlier ones: about 50 casts, a quarter of
    // an hour of fishing, eight times what it shows at once; under Wine about 1.3 MB.
    static constexpr std::size_t kShownLines = 100;

    // The rich-text control that shows the log.
    void Attach(HWND control) { control_ = control; }
    // Appends `text` (one or more lines ended by "\n", or a part of one) to the log.
    void Append(const std::wstring& text);
    // Every line since the program started, each ended by "\n" as appended.
    const std::wstring& Text() const { return text_; }
    // Opens the whole-log window, or brings it to the front when it is open.
    void ShowWhole(HWND owner);
    // The whole-log window while it is open, else null.
    HWND WholeWindow() const { return whole_.Handle(); }

    // The line above the shown ones while `earlier` lines are no longer in the control.
    static std::wstring EarlierLinesNote(std::size_t earlier);

  private:
    // The control's character position at its end (where the next text goes).
    long EndOfControl() const;
    void AddToControl(const std::wstring& piece);
    // Takes the oldest lines out of the control beyond kShownLines and says how many there are.
    void TrimControl();

    HWND control_ = nullptr;
    std::wstring text_;
    // Where each line in the control begins (control character positions), oldest first.
    std::deque<long> shownStarts_;
    std::size_t earlier_ = 0;  // lines no longer in the control
    bool lineOpen_ = false;    // the last text appended did not end its line
    WholeLogWindow whole_;
};

}  // namespace app
