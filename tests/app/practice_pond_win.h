// The practice pond (pond.exe) as the end-to-end cases and the demo start it: its options, its
// window, its counters; it ends with the driver's object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "support/process_win.h"

namespace e2e {

struct PondOptions {
    std::uint32_t seed = 7;
    POINT position{440, 40};
    std::wstring scene = L"dark";
    int indicator[3] = {255, 209, 0};
    // A sweep takes 5 to 9 s under Wine (each test about 30 ms, more on a busy machine): a bite that
    // comes later lets it reach any landing place first, so every catch can be watched.
    int biteMin = 10000;
    int biteMax = 12000;
    int landMs = 300;
    // Every bobber lands across the sweep's first row (long runs that count casts).
    bool firstRow = false;
    // Pond times in milliseconds from its start, -1: never.
    int whisperMs = -1;
    int disconnectMs = -1;
    int closeMs = -1;
    // Bites show no spray; what else plays on the same output ("other", "music", "voice"; empty: nothing).
    bool night = false;
    std::wstring noise;
    // The lure the character carries ("--lure 2,1 --lure-minute 8000 ..."; empty: the pond's own).
    std::wstring lure;
    // How many fish the bags take, -1: they never fill.
    int bags = -1;
    // How the game sounds, as pond.exe's options say it ("--volume -27 --silent-landing", say).
    std::wstring sound;
};

class Pond {
  public:
    // Starts pond.exe from the build tree in `workingDirectory`, writing its counters to
    // `statsPath`, and waits for its window.
    Pond(const PondOptions& options, const std::wstring& statsPath, const std::wstring& workingDirectory);

    bool Ready() const { return window_ != nullptr; }
    HWND Window() const { return window_; }
    std::uint32_t Indicator() const { return indicator_; }  // 0x00RRGGBB
    std::map<std::string, int> Stats() const;
    int Stat(const std::string& name) const;
    void Close();

  private:
    test_support::ChildProcess process_;
    HWND window_ = nullptr;
    std::wstring statsPath_;
    std::uint32_t indicator_ = 0;
};

}  // namespace e2e
