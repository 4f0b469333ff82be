// A scripted stand-in for the game window on the simulated desktop: a dark scene, the indicator
// pixel that shows the bobber colour while the pointer is on a hot rectangle, optional bright
// pixels from a chosen virtual time on (or a while after each cast), and a record of the clicks it
// receives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fishing/contract.h"
#include "fishing/indicator.h"
#include "platform/sim/sim.h"

namespace fishing_test {

using platform::Point;
using platform::Rect;

constexpr std::uint32_t kScene = sim::Rgb(12, 20, 32);
constexpr int kIndicatorX = 600;
constexpr int kIndicatorY = 700;
constexpr int kBobberR = 200, kBobberG = 30, kBobberB = 40;
constexpr fishing::BobberIndicator kIndicator{{kBobberR, kBobberG, kBobberB}, {kIndicatorX, kIndicatorY}};

struct Dot {
    Point at;  // window coordinates
    std::uint32_t color;
};

class FakeGame : public sim::WindowContent {
  public:
    void Paint(sim::Surface& s, const sim::WindowState& state) override {
        // The whole window, frame included: the light frame would pass for a splash near the edges.
        s.Fill(kScene);
        const bool onBobber = alwaysIndicator || (state.pointer.x >= hot.left && state.pointer.x < hot.right &&
                                                  state.pointer.y >= hot.top && state.pointer.y < hot.bottom);
        s.Set(kIndicatorX, kIndicatorY, onBobber ? indicator : kScene);
        if (state.now >= dotsFrom) {
            for (const Dot& d : dots)
                s.Set(d.at.x, d.at.y, d.color);
        }
    }
    void OnKey(std::uint16_t virtualKey, bool release, const sim::WindowState& state) override {
        if (virtualKey == fishing::kCastKey && !release && dotsAfterCastMs >= 0)
            dotsFrom = state.now + dotsAfterCastMs;
    }
    void OnMouseButton(platform::MouseButtonAction action, const sim::WindowState& state) override {
        if (action == platform::MouseButtonAction::RightDown)
            rightClicks.push_back({state.now, state.pointer});
    }

    struct Click {
        std::int64_t time;
        Point pointer;
    };
    Rect hot{-1, -1, -1, -1};  // where the pointer counts as on the bobber (window coordinates)
    bool alwaysIndicator = false;
    std::uint32_t indicator = sim::Rgb(kBobberR, kBobberG, kBobberB);
    std::vector<Dot> dots;
    std::int64_t dotsFrom = 0;
    int dotsAfterCastMs = -1;  // from 0: every cast moves dotsFrom to this long after it
    std::vector<Click> rightClicks;
};

// Runs each test in a fresh working directory (the frame files are relative names) on a fresh
// simulated desktop with the game window at (100, 50), already 1024 x 768.
class SimGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop.Reset(1920, 1080);
        desktop.SetCaptureCost(40);
        previousDir_ = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Unique to this run too: two checkouts may be tested at once on one machine.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = std::filesystem::temp_directory_path() / ("quorvel-fishing-" + std::string(info->test_suite_name()) +
                                                         "-" + info->name() + "-" + std::to_string(stamp));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        game = std::make_shared<FakeGame>();
        hwnd = desktop.AddWindow(fishing::kGameWindowTitle, {100, 50, 1124, 818}, {8, 31}, game);
    }
    void TearDown() override {
        std::filesystem::current_path(previousDir_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Screen position of a window coordinate.
    Point Screen(int x, int y) const {
        const Rect r = desktop.WindowRect(hwnd);
        return {r.left + x, r.top + y};
    }
    std::vector<sim::InjectedEvent> EventsOf(sim::InjectedEvent::Kind kind) const {
        std::vector<sim::InjectedEvent> out;
        for (const auto& e : desktop.Events()) {
            if (e.kind == kind)
                out.push_back(e);
        }
        return out;
    }

    sim::Desktop& desktop = sim::Desktop::Get();
    std::shared_ptr<FakeGame> game;
    platform::WindowHandle hwnd = 0;

  private:
    std::filesystem::path previousDir_;
    std::filesystem::path dir_;
};

// The process-wide generator's sequence, drawn on the side so a test can foresee the program's draws.
class RandMirror {
  public:
    explicit RandMirror(std::uint32_t seed = 1) : state_(seed) {}
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

  private:
    std::uint32_t state_;
};

}  // namespace fishing_test
