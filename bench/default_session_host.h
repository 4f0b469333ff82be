// A session host with the main window's defaults (wait 17 s, Dark Mode checked, Autoloot on; the
// mode and the bite rule may be chosen),
// calibrated for the practice pond's default indicator; it asks the session to stop after `casts`
// fishing cycles.
#pragma once

#include <functional>
#include <string>

#include "fishing/contract.h"
#include "fishing/session.h"
#include "pond/pond.h"

namespace fishing_bench {

class DefaultSessionHost : public fishing::SessionHost {
  public:
    explicit DefaultSessionHost(int casts,
                                fishing::SplashMode mode = fishing::SplashMode::Dark,
                                fishing::SplashRule rule = fishing::SplashRule::NewPixels,
                                bool listen = false)
        : casts_(casts), mode_(mode), rule_(rule), listen_(listen) {}
    bool ListenForSplashChecked() override { return listen_; }
    std::wstring BobberXText() override { return std::to_wstring(pond::kIndicatorPosition.x); }
    std::wstring BobberYText() override { return std::to_wstring(pond::kIndicatorPosition.y); }
    std::wstring WaitTimeText() override { return L"17"; }
    bool AutolootChecked() override { return true; }
    fishing::BobberColor CurrentBobberColor() override {
        const pond::Color indicator = pond::Options{}.indicator;
        return {indicator.r, indicator.g, indicator.b};
    }
    fishing::SplashMode Mode() override { return mode_; }
    fishing::SplashRule BiteRule() override { return rule_; }
    void AppendLog(const std::string& text) override {
        if (!text.ends_with("Scanning for Fish\n"))
            return;
        ++scans_;
        if (onScan)
            onScan(scans_);
    }
    std::function<void(int)> onScan;  // at each cast, with the casts so far
    bool CancellationPending() override { return scans_ >= casts_; }
    void ShowNotRunning() override {}
    void EnableScreenshotButton() override {}
    void EnableStartButton() override {}

  private:
    int casts_;
    fishing::SplashMode mode_;
    fishing::SplashRule rule_;
    bool listen_;
    int scans_ = 0;
};

}  // namespace fishing_bench
