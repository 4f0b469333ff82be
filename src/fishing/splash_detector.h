// Hears a bobber's splash in blocks of samples: a noise-like sound of most of a second, nearly all
// of it below 4 kHz and the most below 2 kHz, that swells out of what played before (the game's
// swells for about 0.3 s to its loudest moment), dies away and is over within about 0.7 s. What it
// tells apart:
//   - clicks, steps and interface sounds: gone well within a tenth of a second;
//   - a short, noise-like thud (the bobber's landing, but also a drum or a step): over within a
//     quarter of a second, loudest at once; reported as a plop, and Hearing decides whose;
//   - music and voices: made of harmonics (their spectrum has deep gaps between peaks, a splash's
//     has none), and when they hold a note it does not die away as a splash does;
//   - thunder and a louder background that rises and stays: still loud when a splash is over.
// A splash that music, a voice or drums hide below 2 kHz is heard on its power above, where they
// have little (drums' hits taken out there), and its level is told by that band.
// Every channel counts by its power: a sound in one channel of a surround stream, or in opposite
// phase in the two of a stereo one, is heard as loud as it is (a mixdown that added samples would
// lose the first among the others and cancel the second).
// It knows nothing of devices or of bites: it reports each sound it recognised with its onset time
// and loudness, and another player's splash looks just like ours, only quieter; Hearing judges.
//
// Each sound is judged 0.65 s after its onset, so the report comes that long after it began; one
// heard only on its high band (under music, a voice or drums), 0.15 s later still.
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
    // dBFS of its mean power over 0.3 s up to its loudest moment (the whole sound for a splash
    // heard from its start; the first 80 ms of a plop), above what played before. Every rule of
    // the judge compares this figure.
    double meanPowerDb = -100;
    // dBFS of its highest sample, for the log only: a sound's peak says little of its loudness.
    double peakDb = -100;
    // Its power in kProfileBands bands from 100 Hz to 8 kHz, in dB relative to its loudest band.
    static constexpr int kProfileBands = 12;
    std::array<double, kProfileBands> profileDb{};
    // The first band of the profile that tells the sound itself: where it was heard on its high
    // band only (music, a voice or drums below), the bands under that are mostly theirs.
    int profileFromBand = 0;
};

// The power of all channels together counts, scaled so that one sound the same in both channels
// of a stereo stream has the mean power of one of them (the level a meter of one channel shows).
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

    // dBFS of mean power: the newest 50 ms (for a level meter), and what plays on and on (the
    // quieter part of the last 3 s, so that a splash, a drum or a word hardly moves it). None
    // before enough was heard.
    std::optional<double> RecentPowerDb() const;
    std::optional<double> BackgroundPowerDb() const;

    // Frames of 10 ms analysed so far, for benchmarks.
    std::int64_t FramesAnalysed() const { return analysed_; }

  private:
    struct Frame {
        std::int64_t startMs = 0;
        double total = 0;     // mean square of the frame's samples (all channels, scaled as above)
        double peak = 0;      // its highest sample's magnitude
        double below4k = 0;   // spectral power below 4 kHz (100 Hz up)
        double below2k = 0;   // below 2 kHz (100 Hz up)
        double spectral = 0;  // all of it from 100 Hz up
        double flatness = 0;
        std::array<double, HeardSound::kProfileBands> bands{};
        // Above 1.9 kHz, where music and voices have little and a splash much: its power, its
        // local flatness, and its power with every burst shorter than a drum's taken out (the
        // least of each short span of frames, then the most of those; set kOpenFrames later).
        double high = 0;
        double highFlatness = 0;
        double highEroded = 0;
        double highOpened = 0;
    };
    enum class Path { Whole, High };

    void Configure(int rate, int channels);
    void AnalyseFrame(std::int64_t startMs);
    void Judge(std::vector<HeardSound>& heard);
    void JudgeOn(Path path, std::vector<HeardSound>& heard);
    void FollowBackground();
    const Frame& At(std::int64_t index) const { return frames_[static_cast<std::size_t>(index % kHistory)]; }
    double LevelDb(std::int64_t index) const;
    double LevelDb(Path path, std::int64_t index) const;

    static constexpr int kHistory = 256;  // frames kept (2.56 s)

    int rate_ = 0;
    int channels_ = 0;
    double channelScale_ = 1;    // what the channels' summed power is multiplied by
    int hop_ = 0;                // samples of one 10 ms frame
    int fftSize_ = 0;            // a power of two of about 40 ms
    std::vector<float> window_;  // the last fftSize_ samples of each channel, circular, channel after channel
    std::size_t windowAt_ = 0;
    std::vector<float> hann_;
    std::vector<double> re_, im_;
    std::vector<std::size_t> bitReverse_;
    std::vector<double> twiddleRe_, twiddleIm_;
    std::vector<double> power_;
    int inHop_ = 0;
    double hopSquares_ = 0;
    double hopPeak_ = 0;
    std::int64_t hopStartMs_ = 0;
    std::array<Frame, kHistory> frames_{};
    std::int64_t analysed_ = 0;
    // Until this frame a sound recognised is still sounding: only a louder onset than its peak
    // counts meanwhile.
    std::int64_t quietUntil_ = 0;
    double quietPeakDb_ = 0;
    // The same for the high band's path, which judges each onset later than the whole band's.
    std::int64_t highQuietFrom_ = 0;
    std::int64_t highQuietUntil_ = 0;
    std::vector<double> scratch_;
    std::vector<double> longScratch_;
    std::vector<double> recentLevels_;  // the last 3 s of frame levels, circular
    std::optional<double> backgroundDb_;
};

}  // namespace fishing
