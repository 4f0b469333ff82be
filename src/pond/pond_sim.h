// The practice pond as a window of the simulated desktop: it follows the virtual clock, the
// desktop's pointer and the input injected into the foreground window, and draws the model into
// every capture.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/sim/sim.h"
#include "pond/pond.h"

namespace pond {

class SimPondContent : public sim::WindowContent, public sim::SoundMaker {
  public:
    explicit SimPondContent(const Options& options) : pond_(options) {}
    // Its sounds, as its model cues them, on the desktop's output.
    void MixSound(float* out, int frames, int rate, int channels, std::int64_t firstFrame) override;

    void Paint(sim::Surface& surface, const sim::WindowState& state) override;
    void OnKey(std::uint16_t virtualKey, bool release, const sim::WindowState& state) override;
    void OnCharacter(wchar_t character, const sim::WindowState& state) override;
    void OnMouseButton(platform::MouseButtonAction action, const sim::WindowState& state) override;
    void OnTime(const sim::WindowState& state) override;
    std::optional<std::uint64_t> LookVersion(const sim::WindowState& state) override;
    std::int64_t NextLookChange(const sim::WindowState& state) override;

    // Safe to call from any thread while the desktop runs.
    Counters counters() const;
    std::vector<int> catchDelaysMs() const;
    std::optional<Rect> HotArea() const;
    Pond::BobberState bobberState() const;
    std::int64_t biteTime() const;

  private:
    void Follow(const sim::WindowState& state);

    mutable std::mutex mutex_;
    Pond pond_;
    std::optional<SoundMix> sound_;
    // Counts the changes of the model's look, so equal versions mean equal drawings.
    Pond::Look versionedLook_;
    std::uint64_t lookVersion_ = 0;
};

// A pond window on the simulated desktop, with what tests and benchmarks need to know about it.
struct SimPond {
    platform::WindowHandle handle = 0;
    std::shared_ptr<SimPondContent> content;

    Counters counters() const { return content->counters(); }
    // The bobber's hot area in window coordinates, or in screen coordinates, while a bobber floats.
    std::optional<Rect> HotArea() const { return content->HotArea(); }
    std::optional<Rect> HotAreaOnScreen() const;
    // Where the indicator shows while the pointer is on the bobber (window coordinates).
    static constexpr Point IndicatorPosition() { return kIndicatorPosition; }
};

// Adds a pond window titled "World of Warcraft" on top of the simulated desktop, playing its sounds
// (and, with music or speech for noise, another program playing them). At the options' closing
// time the window leaves the desktop.
SimPond AddSimPond(const Options& options = {},
                   const Rect& outer = {0, 0, kDefaultWidth, kDefaultHeight},
                   Point clientOffset = {8, 31});

}  // namespace pond
