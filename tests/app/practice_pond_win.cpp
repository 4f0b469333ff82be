#include "app/practice_pond_win.h"

#include <sstream>

#include "support/pond_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"

namespace e2e {

using namespace std::chrono_literals;
using namespace test_support;

Pond::Pond(const PondOptions& options, const std::wstring& statsPath, const std::wstring& workingDirectory)
    : statsPath_(statsPath), indicator_(Rgb(options.indicator[0], options.indicator[1], options.indicator[2])) {
    std::wstringstream arguments;
    arguments << L"--seed " << options.seed << L" --pos " << options.position.x << L"," << options.position.y
              << L" --stats \"" << statsPath << L"\" --scene " << options.scene << L" --indicator "
              << options.indicator[0] << L"," << options.indicator[1] << L"," << options.indicator[2] << L" --bite "
              << options.biteMin << L"," << options.biteMax << L" --land " << options.landMs;
    const std::pair<const wchar_t*, int> times[] = {
        {L" --whisper ", options.whisperMs}, {L" --disconnect ", options.disconnectMs}, {L" --close ", options.closeMs}};
    for (const auto& [option, ms] : times) {
        if (ms >= 0)
            arguments << option << ms;
    }
    if (options.night)
        arguments << L" --night";
    if (options.firstRow)
        arguments << L" --first-row";
    if (!options.noise.empty())
        arguments << L" --noise " << options.noise;
    if (!options.lure.empty())
        arguments << L" " << options.lure;
    if (options.bags >= 0)
        arguments << L" --bags " << options.bags;
    if (!options.sound.empty())
        arguments << L" " << options.sound;
    DeleteFileW(statsPath.c_str());
    process_ = ChildProcess(PondExe(), arguments.str(), workingDirectory);
    // A new Wine process can take long to show its window on a loaded machine.
    WaitFor([&] { return (window_ = FindPondWindow(process_.Id())) != nullptr; }, 90s);
}

std::map<std::string, int> Pond::Stats() const {
    return ReadPondStats(statsPath_);
}

int Pond::Stat(const std::string& name) const {
    return PondStat(statsPath_, name);
}

void Pond::Close() {
    process_.Terminate();
    window_ = nullptr;
}

}  // namespace e2e
