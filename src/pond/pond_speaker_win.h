// pond.exe's sound: what the model cues, its lapping water and the chosen noise, played on the
// default output (waveOut) by a thread of its own, about 200 ms ahead of the speaker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "pond/pond.h"

namespace pond {

class Speaker {
  public:
    // `now` is the pond's clock, read on the speaker's thread.
    Speaker(const Options& options, std::function<std::int64_t()> now);
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Plays the model's cues (from the window's thread).
    void Cue(const std::vector<SoundCue>& cues);

  private:
    void Run();

    Options options_;
    std::function<std::int64_t()> now_;
    std::mutex mutex_;
    std::vector<SoundCue> cues_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace pond
