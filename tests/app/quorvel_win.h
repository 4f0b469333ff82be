// Quorvel.exe as a user (or an accessibility tool) sees and drives it: its process and main window,
// the controls found by their texts and places, the texts and states they show, its message boxes,
// and clicks and keys sent to it as a user sends them.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/process_win.h"

namespace e2e {

using namespace std::chrono_literals;

// Every descendant window of a top-level window, with what a tool sees of it.
struct Control {
    HWND handle = nullptr;
    std::wstring className;
    std::wstring text;
    RECT rect{};  // in the main window's client coordinates
    bool enabled = false;
    bool visible = false;
};

// A message box: its title, its text and its buttons' texts.
struct MessageBoxSeen {
    HWND handle = nullptr;
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;
};

// Quorvel.exe in the build tree.
std::wstring QuorvelExe();

class Quorvel {
  public:
    // Starting and ending (quorvel_process_win.cpp).
    // Starts Quorvel.exe in `workingDirectory` and waits for its main window.
    Quorvel(const std::wstring& executable, const std::wstring& workingDirectory);
    // Takes over the instance whose main window is `window` (one that another instance started).
    explicit Quorvel(HWND window);

    bool Ready() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    test_support::ChildProcess& Proc() { return process_; }

    // Reading the window (quorvel_reading_win.cpp).
    std::vector<Control> Controls() const;
    // The control with this text, or the one at this designed place (client coordinates of the main
    // window at the design's 6 x 13 cell, scaled by the layout font's cell as the window is).
    HWND ByText(const std::wstring& text) const;
    HWND ByPlace(int x, int y) const;

    HWND Log() const;
    std::wstring LogText() const;  // line breaks as "\n"
    // Every line since Quorvel started, numbered from 0; the lines the log no longer shows (the
    // earliest of a long log) are kEarlierLogLine.
    std::vector<std::wstring> LogLines() const;
    static constexpr wchar_t kEarlierLogLine[] = L"(an earlier line)";
    std::wstring Status() const;  // the status label's text
    HWND StatusLabel() const;

    // The message box that the main window owns, once one is open.
    std::optional<MessageBoxSeen> WaitForMessageBox(std::chrono::milliseconds deadline = 10s) const;
    bool MessageBoxOpen() const;

    // What the window shows, for a report when a step does not take: the status, any message box,
    // the position boxes, Start's state, the foreground window and the last lines of the log.
    std::string Describe() const;

    // Input to the window, as a user gives it (quorvel_input_win.cpp).
    // Clicks a control: brings the window forward and clicks the control's middle.
    void Click(HWND control);
    // Clicks into a number box and types `text` key by key (the box's key filter applies).
    void TypeInto(HWND box, const std::wstring& text);
    // Replaces a box's whole text as pasting would (no key filter).
    void Paste(HWND box, const std::wstring& text);
    void DismissMessageBox(const MessageBoxSeen& box);
    // Chooses an item of the File menu by its text.
    bool ChooseFileMenuItem(const std::wstring& item);

  private:
    test_support::ChildProcess process_;
    HWND window_ = nullptr;
};

}  // namespace e2e
