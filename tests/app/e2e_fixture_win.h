// What the end-to-end suites share: their working folders, the status texts and log lines they
// read, and the fixture that holds a suite's Quorvel, pond and calibration.
//
// QuorvelEndToEnd is one suite whose cases live in several files (e2e_main_window_win.cpp to
// e2e_exit_win.cpp): a user's afternoon with one Quorvel and, from the second refusal on, one pond,
// its cases in the order tests/app/CMakeLists.txt lists their files (from the last to the first).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/calibration_win.h"
#include "app/practice_pond_win.h"
#include "app/quorvel_win.h"
#include "support/screen_win.h"

namespace e2e {

// Quorvel's working folder, where its frames and the pond's counters go: one for each run of
// this program (QUORVEL_E2E_WORK names it), so that runs side by side never share a file, and one
// for each suite with a Quorvel of its own (`suite`, appended to the name).
std::wstring WorkDir(const std::wstring& suite = L"");

inline constexpr wchar_t kNotRunning[] = L"Not Running";
inline constexpr wchar_t kStopping[] = L"Stopping in Progress, Waiting to Catch Last Fish!";
// The status label's colours: not running, running, stopping.
inline constexpr std::uint32_t kRed = test_support::Rgb(255, 0, 0);
inline constexpr std::uint32_t kGreen = test_support::Rgb(0, 128, 0);
inline constexpr std::uint32_t kDarkOrange = test_support::Rgb(255, 140, 0);

// Whether the screen shows `colour` anywhere in the label.
bool LabelShows(HWND label, std::uint32_t colour);
// A system colour as the screen's pixels give it.
std::uint32_t SysColour(int index);

// The log's lines from line `from` on.
std::vector<std::wstring> LinesAfter(const std::vector<std::wstring>& all, std::size_t from);
int LinesEndingWith(const std::vector<std::wstring>& lines, const std::wstring& ending);
int LinesWith(const std::vector<std::wstring>& lines, const std::wstring& part);
// Lines of Quorvel's log from line `from` on that begin with `prefix`.
int LinesStartingWith(const Quorvel& app, const std::wstring& prefix, std::size_t from = 0);
// The counts of a session's summary line: casts, bobbers found, splashes seen, clicks.
std::optional<std::array<int, 4>> SummaryCounts(const std::wstring& line);

bool Checked(HWND box);
// The pond's counters on one line after `what`, for the test's output.
void PrintStats(const char* what, const Pond& pond);
// The calibration's steps, printed as they are done.
void PrintStep(const std::string& step);

// A suite's Quorvel and pond, started by its SetUpTestSuite and ended after its last case.
class QuorvelSuite : public ::testing::Test {
  protected:
    static void TearDownTestSuite();
    void SetUp() override;

    // Starts Quorvel in `workDir`, where the suite's ponds then work too.
    static void StartQuorvel(const std::wstring& workDir);
    // Opens a pond with `options` beside Quorvel's window, writing its counters to `statsName`.
    static void OpenPondBesideQuorvel(PondOptions options, const std::wstring& statsName);
    // Closes the pond there is, if any; whether its window has gone within 30 s.
    static bool ClosePond();

    // "Scanning for Fish" lines after the log's first `from` lines (the log's lines keep their
    // numbers once the control shows only its newest).
    static int ScanningLinesAfter(std::size_t from);
    // Waits until a fishing cycle begun after the log's first `from` lines is under way: a stop
    // then has that cycle's search and watch to finish, seconds in which "Stopping ..." shows. A
    // stop in the pause after a catch, or before the first cycle, ends the session at once instead.
    static bool WaitForACycleUnderWay(std::size_t from);
    // F3 during a session, and its end, where the case does not look at the stopping state: a press
    // just as a cycle ends, in the pause after the catch the case waited for, ends the session at
    // once, and "Stopping ..." may come and go between two looks at the status. Either state after
    // "Running" shows that the press acted.
    static void StopWithF3();

    static Quorvel* app;
    static Pond* pond;
    static Calibration calibration;
    static std::wstring workDir;
};

// The afternoon: Quorvel started once, the pond opened by the case that first needs it.
class QuorvelEndToEnd : public QuorvelSuite {
  protected:
    static void SetUpTestSuite() { StartQuorvel(WorkDir()); }

    static void StartPond();
    // Closes the pond and opens another in its place with `options`, its counters in `statsName`.
    static void ReplacePond(PondOptions options, const std::wstring& statsName);
    // Presses Start as a user would and returns the message box it shows, closing it.
    static std::wstring RefusalOfStart();
};

// The main window as it first shows, checked control by control (e2e_main_window_win.cpp).
void ExpectFirstDisplay(Quorvel& app);
// The extent of a text in the layout font, as a label shows it on one line.
SIZE TextExtent(const std::wstring& text);
// The share of one core that Quorvel uses while nobody touches it, from the system's per-thread
// times over ten seconds; the threads that used any of it are printed.
double IdleShareOfACore(Quorvel& quorvel);

}  // namespace e2e
