// A session host for tests: fixed settings, a log that remembers when each piece arrived, a record
// of the calls in order, and hooks that decide when Stop is pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fishing/session.h"
#include "platform/platform.h"

namespace fishing_test {

class TestHost : public fishing::SessionHost {
  public:
    std::wstring xText = L"600";
    std::wstring yText = L"700";
    std::wstring waitText = L"17";
    bool autoloot = false;
    std::optional<int> logoutMinutes;
    bool whisperSound = false;
    fishing::BobberColor color;
    fishing::SplashMode mode = fishing::SplashMode::Dark;
    std::optional<fishing::LureSettings> lure;  // none: no lure kept on

    // Called on every cancellation test with its number (1 before the first cycle); true stops.
    std::function<bool(int check)> stopAt = [](int) { return true; };
    // Called after each piece of log text has been appended.
    std::function<void(const std::string& text)> onLog;

    struct LogPiece {
        std::int64_t time;
        std::string text;
    };
    std::vector<LogPiece> log;  // everything but the closing summary line
    std::string summary;        // the line that sums the session up, once it has ended
    int flashes = 0;            // of the taskbar button
    std::vector<fishing::SessionView> views;  // every view the session showed, in order
    std::function<void(const fishing::SessionView&)> onView;
    std::vector<platform::Rect> ownPlaces;   // where the host's own windows lie, for the bite watch
    std::vector<std::string> calls;  // settings reads and end steps, in order
    int checks = 0;
    std::int64_t endTime = -1;

    std::wstring BobberXText() override { return Note("x", xText); }
    std::wstring BobberYText() override { return Note("y", yText); }
    std::wstring WaitTimeText() override { return Note("wait", waitText); }
    bool AutolootChecked() override { return Note("autoloot", autoloot); }
    std::optional<int> LogoutMinutes() override { return logoutMinutes; }
    bool WhisperSoundChecked() override { return Note("whisper", whisperSound); }
    fishing::BobberColor CurrentBobberColor() override { return color; }
    fishing::SplashMode Mode() override { return mode; }
    std::optional<fishing::LureSettings> Lure() override { return lure; }
    void AppendLog(const std::string& text) override {
        if (text.starts_with("Session ") && text.find(" clicks an hour.") != std::string::npos) {
            summary = text;
            return;
        }
        log.push_back({platform::Clock(), text});
        if (onLog)
            onLog(text);
    }
    bool CancellationPending() override { return stopAt(++checks); }
    void FlashTaskbarButton() override { ++flashes; }
    void ShowSessionView(const fishing::SessionView& view) override {
        views.push_back(view);
        if (onView)
            onView(view);
    }
    void OwnWindowPlaces(std::vector<platform::Rect>& places) override {
        places.insert(places.end(), ownPlaces.begin(), ownPlaces.end());
    }
    void ShowNotRunning() override {
        endTime = platform::Clock();
        calls.push_back("not running");
    }
    void EnableScreenshotButton() override { calls.push_back("screenshot enabled"); }
    void EnableStartButton() override { calls.push_back("start enabled"); }

    std::string LogText() const {
        std::string all;
        for (const auto& piece : log)
            all += piece.text;
        return all;
    }

  private:
    template <typename T>
    T Note(const char* what, T value) {
        calls.push_back(what);
        return value;
    }
};

// The time prefix of a log line, worked out in whole milliseconds.
inline std::string ExpectedPrefix(std::int64_t elapsedMs) {
    return std::to_string(elapsedMs / 3600000) + ":" + std::to_string(elapsedMs / 60000 % 60) + ":" +
           std::to_string(elapsedMs / 1000 % 60) + ": ";
}

}  // namespace fishing_test
