#include "fishing/splash_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fishing {
namespace {

// A frame is 10 ms; a sound is judged on its first kJudgeFrames.
constexpr int kJudgeFrames = 40;
// What played before a sound: its median over about a
// second before the onset, leaving out the few frames just before it.
constexpr int kBackgroundFrames = 100;
constexpr int kBackgroundGap = 3;
constexpr double kBackgroundQuantile = 0.5;
// An onset stands this far over what played before; a sound lasts while it stands kSustainDb over.
constexpr double kOnsetDb = 8.0;
constexpr double kSustainDb = 4.0;
// Nothing quieter than this is a sound at all (a splash at the lowest game volume is near -30).
constexpr double kFloorDb = -55.0;
// A splash sounds for at least 0.3 s of its first 0.4 s; a plop for 0.08 to 0.22 s and then
// stays quiet.
constexpr int kSplashSustainFrames = 30;
constexpr int kPlopMinFrames = 8;
constexpr int kPlopMaxFrames = 22;
constexpr int kLongestDip = 3;
constexpr double kEndBelowPeakDb = 25.0;
constexpr double kRiseStepDb = 1.5;
constexpr double kStepOverDb = 6.0;
constexpr double kLouderDb = 6.0;
// Of its power from 100 Hz up, a splash has this much below 4 kHz and below 2 kHz.
constexpr double kMinShareBelow4k = 0.75;
constexpr double kMinShareBelow2k = 0.45;
// Noise has a local flatness near 0.56 whatever its colour; harmonics go far below.
constexpr double kMinFlatness = 0.4;
// A splash dies away: its last part is this much quieter than its first.
constexpr double kMinDecayDb = 2.0;
constexpr int kLevelFrames = 30;

constexpr double kTiny = 1e-13;
constexpr double kLowestHz = 100, kFlatLowHz = 150, kFlatHighHz = 4000;
constexpr int kFlatHalfWidth = 8;  // bins either side of the local mean

double Db(double power) {
    return 10.0 * std::log10(std::max(power, kTiny));
}

double BandEdgeHz(int band) {
    return kLowestHz * std::pow(80.0, static_cast<double>(band) / HeardSound::kProfileBands);
}

}  // namespace

void SplashDetector::Reset() {
    rate_ = 0;
    channels_ = 0;
}

void SplashDetector::Configure(int rate, int channels) {
    rate_ = rate;
    channels_ = channels;
    hop_ = std::max(1, rate / 100);
    // About 40 ms: fine enough to see the gaps between a low voice's harmonics, short enough to
    // see a rise within a few frames.
    fftSize_ = 256;
    while (fftSize_ * 2 <= rate / 20)
        fftSize_ *= 2;
    window_.assign(static_cast<std::size_t>(fftSize_), 0.0f);
    windowAt_ = 0;
    hann_.resize(window_.size());
    for (int i = 0; i < fftSize_; ++i)
        hann_[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / fftSize_));
    re_.assign(window_.size(), 0);
    im_.assign(window_.size(), 0);
    power_.assign(window_.size() / 2 + 1, 0);
    bitReverse_.resize(window_.size());
    int bits = 0;
    while ((1 << bits) < fftSize_)
        ++bits;
    for (std::size_t i = 0; i < window_.size(); ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReverse_[i] = r;
    }
    twiddleRe_.resize(window_.size() / 2);
    twiddleIm_.resize(window_.size() / 2);
    for (std::size_t i = 0; i < twiddleRe_.size(); ++i) {
        twiddleRe_[i] = std::cos(-2 * std::numbers::pi * static_cast<double>(i) / fftSize_);
        twiddleIm_[i] = std::sin(-2 * std::numbers::pi * static_cast<double>(i) / fftSize_);
    }
    inHop_ = 0;
    hopSquares_ = 0;
    samplesSeen_ = 0;
    analysed_ = 0;
    quietUntil_ = 0;
    scratch_.reserve(kBackgroundFrames);
}

void SplashDetector::Feed(const float* samples,
                          int frames,
                          int channels,
                          int rate,
                          std::int64_t firstMs,
                          std::vector<HeardSound>& heard) {
    if (rate <= 0 || channels <= 0 || frames <= 0)
        return;
    if (rate != rate_ || channels != channels_)
        Configure(rate, channels);
    for (int i = 0; i < frames; ++i) {
        float mono = 0;
        for (int c = 0; c < channels; ++c)
            mono += samples[static_cast<std::size_t>(i) * channels + c];
        mono /= static_cast<float>(channels);
        if (inHop_ == 0)
            hopStartMs_ = firstMs + static_cast<std::int64_t>(i) * 1000 / rate;
        window_[windowAt_] = mono;
        windowAt_ = (windowAt_ + 1) % window_.size();
        hopSquares_ += static_cast<double>(mono) * mono;
        ++samplesSeen_;
        if (++inHop_ == hop_) {
            AnalyseFrame(hopStartMs_);
            inHop_ = 0;
            hopSquares_ = 0;
            Judge(heard);
        }
    }
}

void SplashDetector::AnalyseFrame(std::int64_t startMs) {
    const std::size_t n = window_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Oldest sample first.
        const double v = window_[(windowAt_ + i) % n] * hann_[i];
        re_[bitReverse_[i]] = v;
        im_[bitReverse_[i]] = 0;
    }
    for (std::size_t len = 2; len <= n; len *= 2) {
        const std::size_t half = len / 2, step = n / len;
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const double wr = twiddleRe_[k * step], wi = twiddleIm_[k * step];
                const std::size_t a = start + k, b = a + half;
                const double tr = re_[b] * wr - im_[b] * wi, ti = re_[b] * wi + im_[b] * wr;
                re_[b] = re_[a] - tr;
                im_[b] = im_[a] - ti;
                re_[a] += tr;
                im_[a] += ti;
            }
        }
    }
    const double scale = 1.0 / (static_cast<double>(n) * n);
    for (std::size_t k = 0; k < power_.size(); ++k)
        power_[k] = (re_[k] * re_[k] + im_[k] * im_[k]) * scale;

    Frame& f = frames_[static_cast<std::size_t>(analysed_ % kHistory)];
    f = Frame{};
    f.startMs = startMs;
    f.total = hopSquares_ / hop_;
    const double binHz = static_cast<double>(rate_) / static_cast<double>(n);
    const auto binOf = [&](double hz) {
        return std::min(power_.size() - 1, static_cast<std::size_t>(std::lround(hz / binHz)));
    };
    const std::size_t lowest = std::max<std::size_t>(1, binOf(kLowestHz)), at2k = binOf(2000), at4k = binOf(4000);
    for (std::size_t k = lowest; k < power_.size(); ++k) {
        f.spectral += power_[k];
        if (k < at4k)
            f.below4k += power_[k];
        if (k < at2k)
            f.below2k += power_[k];
    }
    for (int band = 0; band < HeardSound::kProfileBands; ++band) {
        const std::size_t from = std::max(lowest, binOf(BandEdgeHz(band)));
        const std::size_t to = std::max(from + 1, binOf(BandEdgeHz(band + 1)));
        for (std::size_t k = from; k < to && k < power_.size(); ++k)
            f.bands[static_cast<std::size_t>(band)] += power_[k];
    }
    // Local flatness: each bin against the mean of its neighbours, as a geometric mean. It does not
    // depend on the spectrum's slope, only on how deep its gaps are.
    const std::size_t flatFrom = std::max<std::size_t>(kFlatHalfWidth, binOf(kFlatLowHz));
    const std::size_t flatTo = std::min(power_.size() - kFlatHalfWidth, binOf(kFlatHighHz));
    double neighbours = 0;
    for (std::size_t k = flatFrom - kFlatHalfWidth; k <= flatFrom + kFlatHalfWidth; ++k)
        neighbours += power_[k];
    double logs = 0;
    int count = 0;
    for (std::size_t k = flatFrom; k < flatTo; ++k) {
        const double mean = neighbours / (2 * kFlatHalfWidth + 1);
        logs += std::log((power_[k] + kTiny) / (mean + kTiny));
        ++count;
        neighbours += power_[k + kFlatHalfWidth + 1] - power_[k - kFlatHalfWidth];
    }
    f.flatness = count > 0 ? std::exp(logs / count) : 0;
    ++analysed_;
}

double SplashDetector::BandLevelDb(const Frame& f) const {
    return Db(f.below4k);
}

void SplashDetector::Judge(std::vector<HeardSound>& heard) {
    const std::int64_t newest = analysed_ - 1;
    const std::int64_t onset = newest - (kJudgeFrames - 1);
    const std::int64_t oldest = std::max<std::int64_t>(0, analysed_ - kHistory);
    if (onset - 1 < oldest)
        return;

    // What played before the onset.
    scratch_.clear();
    const std::int64_t from = std::max(oldest, onset - kBackgroundGap - kBackgroundFrames);
    for (std::int64_t j = from; j < onset - kBackgroundGap; ++j)
        scratch_.push_back(BandLevelDb(At(j)));
    double background = -100, backgroundTotal = 0;
    if (scratch_.size() >= 10) {
        const auto q = static_cast<std::ptrdiff_t>(static_cast<double>(scratch_.size()) * kBackgroundQuantile);
        std::nth_element(scratch_.begin(), scratch_.begin() + q, scratch_.end());
        background = scratch_[static_cast<std::size_t>(q)];
        for (std::int64_t j = from; j < onset - kBackgroundGap; ++j)
            scratch_[static_cast<std::size_t>(j - from)] = At(j).total;
        std::nth_element(scratch_.begin(), scratch_.begin() + q, scratch_.end());
        backgroundTotal = scratch_[static_cast<std::size_t>(q)];
    }

    // An onset: the level rises at this frame, more steeply than just before, and within four
    // frames stands kOnsetDb over what played before and kStepOverDb over the moment just before,
    // so that a splash into a word or a note under way (even one still swelling) is heard too.
    const double first = BandLevelDb(At(onset));
    const double previous = BandLevelDb(At(onset - 1));
    if (onset - 3 < oldest || first < previous + kRiseStepDb ||
        first - previous <= previous - BandLevelDb(At(onset - 2)))
        return;
    const double justBefore = Db((At(onset - 1).below4k + At(onset - 2).below4k + At(onset - 3).below4k) / 3);
    double peak = first;
    for (int i = 1; i < 5; ++i)
        peak = std::max(peak, BandLevelDb(At(onset + i)));
    double peakSoon = first;
    for (int i = 1; i < 4; ++i)
        peakSoon = std::max(peakSoon, BandLevelDb(At(onset + i)));
    if (peakSoon < kFloorDb || peakSoon < background + kOnsetDb || peakSoon < justBefore + kStepOverDb)
        return;
    // While a sound recognised just before still sounds, only a clearly louder one is another
    // (our splash right after a farther one).
    if (onset < quietUntil_ && peakSoon < quietPeakDb_ + kLouderDb)
        return;

    // The sound lasts while it stands over what played before, a short dip aside; what comes after
    // a longer silence is another sound.
    // It has ended, too, once far below its peak: a background that swells meanwhile does not
    // lengthen it.
    const double sustain = std::max(background + kSustainDb, peak - kEndBelowPeakDb);
    int sounding = 0, quiet = 0;
    double below4k = 0, below2k = 0, spectral = 0, flatness = 0, lateFlatness = 0, early = 0, last = 0;
    int lateCounted = 0;
    for (int i = 0; i < kJudgeFrames && quiet <= kLongestDip; ++i) {
        const Frame& f = At(onset + i);
        if (BandLevelDb(f) < sustain) {
            ++quiet;
            continue;
        }
        sounding = i + 1;
        quiet = 0;
    }
    for (int i = 0; i < kJudgeFrames; ++i) {
        const Frame& f = At(onset + i);
        if (i < sounding && BandLevelDb(f) >= sustain) {
            below4k += f.below4k;
            below2k += f.below2k;
            spectral += f.spectral;
            flatness += f.flatness;
            if (i >= kJudgeFrames / 2) {
                lateFlatness += f.flatness;
                ++lateCounted;
            }
        }
        // Mean powers, so that the rise's first frame counts little.
        if (i < 10)
            early += f.below4k / 10;
        if (i >= 25)
            last += f.below4k / (kJudgeFrames - 25);
    }
    const bool splashLong = sounding >= kSplashSustainFrames && Db(last) <= Db(early) - kMinDecayDb;
    const bool plopShort = sounding >= kPlopMinFrames && sounding <= kPlopMaxFrames;
    if (!splashLong && !plopShort)
        return;
    int counted = 0;
    for (int i = 0; i < sounding; ++i)
        counted += BandLevelDb(At(onset + i)) >= sustain;
    if (below4k < kMinShareBelow4k * spectral || below2k < kMinShareBelow2k * spectral ||
        flatness / std::max(1, counted) < kMinFlatness)
        return;
    // A splash is noise to its end: a short noise with a word or a note after it is no splash.
    if (splashLong && lateCounted > 0 && lateFlatness / lateCounted < kMinFlatness)
        return;

    HeardSound sound;
    sound.kind = splashLong ? HeardSound::Kind::Splash : HeardSound::Kind::Plop;
    sound.onsetMs = At(onset).startMs;
    double power = 0;
    std::array<double, HeardSound::kProfileBands> bands{};
    const int levelFrames = splashLong ? kLevelFrames : kPlopMinFrames;
    // (a plop's level is that of its loud start)
    for (int i = 0; i < levelFrames; ++i) {
        const Frame& f = At(onset + i);
        power += std::max(0.0, f.total - backgroundTotal) / levelFrames;
        for (int b = 0; b < HeardSound::kProfileBands; ++b)
            bands[static_cast<std::size_t>(b)] += f.bands[static_cast<std::size_t>(b)];
    }
    sound.levelDb = Db(power);
    const double loudest = *std::max_element(bands.begin(), bands.end());
    for (int b = 0; b < HeardSound::kProfileBands; ++b)
        sound.profileDb[static_cast<std::size_t>(b)] = Db(bands[static_cast<std::size_t>(b)]) - Db(loudest);
    heard.push_back(sound);
    quietUntil_ = onset + (splashLong ? 2 * kJudgeFrames : kPlopMaxFrames + 3);
    // Its loudest moment over all that was judged: a louder onset meanwhile is another sound.
    quietPeakDb_ = peak;
    for (int i = 0; i < kJudgeFrames; ++i)
        quietPeakDb_ = std::max(quietPeakDb_, BandLevelDb(At(onset + i)));
}

}  // namespace fishing
