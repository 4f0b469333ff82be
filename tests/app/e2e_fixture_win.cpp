/*
 * Starts, replaces and ends the Quorvel and the pond that a suite's cases share, and reads back
 * what they did from the log, the status and the screen. Both live in static pointers that outlast
 * a case, so Quorvel must be started first: a pond is placed beside its window and works in the
 * folder kept at that start. For the log, a case notes the number of lines, acts, and then counts
 * only what came after. An ASSERT here leaves only the helper it stands in, so a caller has to
 * check for a fatal failure itself.
 */
#include "app/e2e_fixture_win.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>

#include "platform/win32/win_handles.h"
#include "support/build_paths_win.h"
#include "support/input_win.h"
#include "support/process_usage_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "ui/layout_win.h"

namespace e2e {

using namespace test_support;

std::wstring WorkDir(const std::wstring& suite) {
    const wchar_t* name = _wgetenv(L"QUORVEL_E2E_WORK");
    const std::wstring dir = BinaryDir() + L"\\tests\\app\\" + (name && *name ? name : L"e2e-work") + suite;
    // Makes the last level only, so tests\app must exist; a folder that is already there makes the
    // call fail and is used as it stands.
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::vector<std::wstring> LinesAfter(const std::vector<std::wstring>& all, std::size_t from) {
    // A `from` past the end is cut to the size: 12 of 10 lines gives an empty list, not an
    // iterator out of range.
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

int LinesEndingWith(const std::vector<std::wstring>& lines, const std::wstring& ending) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.ends_with(ending); }));
}

int LinesWith(const std::vector<std::wstring>& lines, const std::wstring& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
        return line.find(part) != std::wstring::npos;
    }));
}

int LinesStartingWith(const Quorvel& app, const std::wstring& prefix, std::size_t from) {
    const auto lines = app.LogLines();
    int count = 0;
    for (std::size_t i = from; i < lines.size(); ++i)
        count += lines[i].rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

std::optional<std::array<int, 4>> SummaryCounts(const std::wstring& line) {
    // The whole line has to match. "Session 0:12:05: 7 casts, 6 bobbers found, 5 splashes seen, 5
    // clicks, 25 clicks an hour." gives {7, 6, 5, 5}; the hourly rate is matched but not captured.
    const std::wregex summary(
        LR"(Session \d+:\d\d:\d\d: (\d+) casts, (\d+) bobbers found, (\d+) splashes seen, (\d+) clicks, \d+ clicks an hour\.)");
    std::wsmatch m;
    if (!std::regex_match(line, m, summary))
        return std::nullopt;
    return std::array<int, 4>{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

bool LabelShows(HWND label, std::uint32_t colour) {
    return !FindColour(CaptureScreen(WindowRectOf(label)), colour).empty();
}

std::uint32_t SysColour(int index) {
    const COLORREF c = GetSysColor(index);
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool Checked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void PrintStats(const char* what, const Pond& pond) {
    std::printf("%s:", what);
    for (const auto& [key, value] : pond.Stats())
        std::printf(" %s=%d", key.c_str(), value);
    std::printf("\n");
}

void PrintStep(const std::string& step) {
    std::printf("  %s\n", step.c_str());
}

Quorvel* QuorvelSuite::app = nullptr;
Pond* QuorvelSuite::pond = nullptr;
Calibration QuorvelSuite::calibration;
std::wstring QuorvelSuite::workDir;

void QuorvelSuite::TearDownTestSuite() {
    delete pond;
    pond = nullptr;
    delete app;
    app = nullptr;
    // The next suite starts from nothing, as a fresh Quorvel is not calibrated.
    calibration = Calibration{};
}

void QuorvelSuite::SetUp() {
    // Runs before each case; a failure here keeps the case's body, which uses `app` unchecked,
    // from running.
    ASSERT_TRUE(app && app->Ready()) << "Quorvel's main window never appeared";
}

void QuorvelSuite::StartQuorvel(const std::wstring& dir) {
    workDir = dir;
    app = new Quorvel(QuorvelExe(), workDir);
}

void QuorvelSuite::OpenPondBesideQuorvel(PondOptions options, const std::wstring& statsName) {
    ClosePond();
    // With Quorvel's right edge at 600, the pond opens at 620, 40.
    options.position = {WindowRectOf(app->Window()).right + 20, 40};
    pond = new Pond(options, workDir + L"\\" + statsName, workDir);
}

bool QuorvelSuite::ClosePond() {
    delete pond;
    pond = nullptr;
    // Waits by title, so any other top-level window found under it also makes this false; with no
    // pond and no such window it is true at once.
    return WaitFor([] { return FindTopLevel(L"World of Warcraft") == nullptr; }, 30s);
}

int QuorvelSuite::ScanningLinesAfter(std::size_t from) {
    const auto lines = app->LogLines();
    return static_cast<int>(std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                          lines.end(),
                                          [](const std::wstring& line) { return line.ends_with(L": Scanning for Fish"); }));
}

bool QuorvelSuite::WaitForACycleUnderWay(std::size_t from) {
    // `from` has to be taken before the session starts, or a cycle already begun is not counted.
    return WaitFor([&] { return ScanningLinesAfter(from) > 0; }, 120s);
}

void QuorvelSuite::StopWithF3() {
    // Without this check, a session that had already ended would satisfy the wait below with no
    // effect of F3.
    ASSERT_EQ(app->Status(), L"Running") << "the session ended before F3\n" << app->Describe();
    ASSERT_TRUE(HoldKeyUntil(VK_F3, [] { return app->Status() != L"Running"; })) << app->Describe();
    ASSERT_TRUE(WaitFor([] { return app->Status() == kNotRunning; }, 60s)) << app->Describe();
}

void QuorvelEndToEnd::StartPond() {
    if (!pond)
        OpenPondBesideQuorvel(PondOptions{}, L"pond-stats.txt");
}

void QuorvelEndToEnd::ReplacePond(PondOptions options, const std::wstring& statsName) {
    // Read before the pond closes, since its window is gone afterwards; a pond must be open here.
    const RECT place = WindowRectOf(pond->Window());
    ASSERT_TRUE(ClosePond()) << "the last pond's window outlives it";
    options.position = {place.left, place.top};
    pond = new Pond(options, workDir + L"\\" + statsName, workDir);
    ASSERT_TRUE(pond->Ready()) << "the pond never opened";
}

std::wstring QuorvelEndToEnd::RefusalOfStart() {
    app->Click(app->ByText(L"START - F2"));
    const auto box = app->WaitForMessageBox();
    if (!box)
        return L"(no message box)";
    // These checks do not return on failure, so the box is still dismissed and cannot block the
    // cases that follow.
    EXPECT_EQ(box->title, L"");
    EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
    app->DismissMessageBox(*box);
    return box->text;
}

SIZE TextExtent(const std::wstring& text) {
    win::WindowDc screen;
    // The extent is measured in the font selected at that moment, so this comes before the call.
    win::SelectGuard select(screen.get(), ui::LayoutFont());
    SIZE extent{};
    GetTextExtentPoint32W(screen.get(), text.c_str(), static_cast<int>(text.size()), &extent);
    return extent;
}

double IdleShareOfACore(Quorvel& quorvel) {
    WaitForInputIdle(quorvel.Proc().Handle(), 5000);
    const auto before = ThreadCpuTimes(quorvel.Proc());
    const std::uint64_t start = CpuTime(quorvel.Proc());
    const auto wallStart = std::chrono::steady_clock::now();
    // The condition never holds, so the wait runs its full time; the real length is taken from the
    // clock, as it may overrun.
    WaitFor([] { return false; }, 10s);  // the measuring window itself
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Processor time counts in units of 100 ns, 1e7 to a second: 500,000 units are 0.05 s, which
    // over 10 s is a share of 0.005.
    const double cpu = static_cast<double>(CpuTime(quorvel.Proc()) - start) / 1e7;
    std::printf("idle: %.3f s of processor time over %.1f s (%.2f%% of a core)\n", cpu, wall, 100 * cpu / wall);
    for (const auto& [thread, time] : ThreadCpuTimes(quorvel.Proc())) {
        const auto was = before.find(thread);
        // A thread that started during the measurement has no earlier time and counts from zero.
        const std::uint64_t used = time - (was == before.end() ? 0 : was->second);
        if (used > 0)
            std::printf("  thread %lu: %.3f s\n", static_cast<unsigned long>(thread), static_cast<double>(used) / 1e7);
    }
    // An unreadable time of zero would otherwise give a share of 0 and pass a caller's upper
    // limit.
    EXPECT_GT(CpuTime(quorvel.Proc()), 0u) << "the process's processor time cannot be read";
    return cpu / wall;
}

}  // namespace e2e
