// Hears a bobber's splash in blocks of samples: a noise-like sound of most of a second, nearly all
// of it below 4 kHz and the most below 2 kHz, that rises within a few tens of milliseconds out of
// what played before and dies away. What it tells apart:
//   - clicks, steps and interface sounds: gone well within a tenth of a second;
//   - the bobber's landing plop: as noise-like and as low, but over within a quarter of a second
//     (told as a plop, for its loudness);
//   - music and voices: made of harmonics (their spectrum has deep gaps between peaks, a splash's
//     has none), and when they hold a note it does not die away as a splash does;
//   - a louder background that only rises and stays (the level must fall again).
// It knows nothing of devices or of bites: it reports each sound it recognised with its onset time
// and loudness, and another player's splash looks just like ours, only quieter; Hearing judges.
//
// Each sound is judged about 0.4 s after its onset, so the report comes that long after it began.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace fishing {

struct HeardSound {
    enum class Kind { Splash, Plop };
    Kind kind = Kind::Splash;
    std::int64_t onsetMs = 0;  // clock time of its first loud moment
    double levelDb = -100;     // dBFS: its mean power over its first 0.3 s, above what played before
    // Its power in kProfileBands bands from 100 Hz to 8 kHz, in dB relative to its loudest band.
    static constexpr int kProfileBands = 12;
    std::array<double, kProfileBands> profileDb{};
};

class SplashDetector {
  public:
    SplashDetector() = default;

    // Interleaved samples (full scale +-1.0) of `channels` channels at `rate` per second; the
    // first one was played at `firstMs` on the clock. A new rate or channel count starts afresh.
    // Sounds recognised meanwhile are appended to `heard`.
    void Feed(const float* samples,
              int frames,
              int channels,
              int rate,
              std::int64_t firstMs,
              std::vector<HeardSound>& heard);

    // Forgets everything heard (a device that went away and came back).
    void Reset();

    // Frames of 10 ms analysed so far, for benchmarks.
    std::int64_t FramesAnalysed() const { return analysed_; }

  private:
    struct Frame {
        std::int64_t startMs = 0;
        double total = 0;     // mean square of the frame's samples
        double below4k = 0;   // spectral power below 4 kHz (100 Hz up)
        double below2k = 0;   // below 2 kHz (100 Hz up)
        double spectral = 0;  // all of it from 100 Hz up
        double flatness = 0;
        std::array<double, HeardSound::kProfileBands> bands{};
    };

    void Configure(int rate, int channels);
    void AnalyseFrame(std::int64_t startMs);
    void Judge(std::vector<HeardSound>& heard);
    const Frame& At(std::int64_t index) const { return frames_[static_cast<std::size_t>(index % kHistory)]; }
    double BandLevelDb(const Frame& f) const;

    static constexpr int kHistory = 256;  // frames kept (2.56 s)

    int rate_ = 0;
    int channels_ = 0;
    int hop_ = 0;                // samples of one 10 ms frame
    int fftSize_ = 0;            // a power of two of about 40 ms
    std::vector<float> window_;  // the last fftSize_ mono samples, circular
    std::size_t windowAt_ = 0;
    std::vector<float> hann_;
    std::vector<double> re_, im_;
    std::vector<std::size_t> bitReverse_;
    std::vector<double> twiddleRe_, twiddleIm_;
    std::vector<double> power_;
    int inHop_ = 0;
    double hopSquares_ = 0;
    std::int64_t hopStartMs_ = 0;
    std::int64_t samplesSeen_ = 0;
    std::array<Frame, kHistory> frames_{};
    std::int64_t analysed_ = 0;
    // Until this frame a sound recognised is still sounding: only a louder onset than its peak
    // counts meanwhile.
    std::int64_t quietUntil_ = 0;
    double quietPeakDb_ = 0;
    std::vector<double> scratch_;
};

}  // namespace fishing
