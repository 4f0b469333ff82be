#include "fishing/splash_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fishing {
namespace {

// A frame is 10 ms; a sound is judged on its first kJudgeFrames, which hold all of a splash but its
// last faint moments: its loudest comes within kPeakWithinFrames of its onset, and after kTailFrom
// it has died away (thunder and a background that swelled have not).
constexpr int kJudgeFrames = 65;
constexpr int kPeakWithinFrames = 36;
constexpr int kTailFrom = 55;
constexpr double kTailBelowTopDb = 4.0;
// What played before a sound: its median over about a second before the onset, leaving out the
// few frames just before it.
constexpr int kBackgroundFrames = 100;
constexpr int kBackgroundGap = 3;
constexpr double kBackgroundQuantile = 0.5;
// An onset: the level steps up at this frame, stands kStartDb over what played before, and within
// kRiseFrames stands kOnsetDb over it and kStepOverDb over the moment just before (so that a splash
// into a word or a note under way is heard too, and a splash that swells from below the
// background is heard once it stands out of it). A sound lasts while it stands kSustainDb over.
constexpr double kRiseStepDb = 1.0;
constexpr double kStartDb = 1.0;
constexpr int kRiseFrames = 20;
constexpr double kOnsetDb = 8.0;
constexpr double kStepOverDb = 4.0;
constexpr double kSustainDb = 4.0;
// Below this a frame is silence, whatever stands out of an even quieter background (a splash at
// -55 dBFS of mean power has frames near -50 below 4 kHz).
constexpr double kFloorDb = -80.0;
// A splash stands out for at least 0.2 s (heard from its start, for more than 0.3 s; over music,
// only from where its swell rises above it) and still a tenth of a second after its loudest; a plop
// for 0.08 to 0.22 s, loudest within its first kPlopPeakFrames, and then stays quiet.
constexpr int kSplashSustainFrames = 20;
constexpr int kSplashAfterPeakFrames = 10;
constexpr int kPlopMinFrames = 8;
constexpr int kPlopMaxFrames = 22;
constexpr int kPlopPeakFrames = 4;
constexpr int kLongestDip = 3;
constexpr double kEndBelowPeakDb = 25.0;
// A sound recognised holds off onsets until it is over, but for one this much louder than its peak
// (ours right after a farther one).
constexpr double kLouderDb = 4.0;
// Of its power from 100 Hz up, a splash has this much below 4 kHz and below 2 kHz.
constexpr double kMinShareBelow4k = 0.75;
constexpr double kMinShareBelow2k = 0.45;
// Noise has a local flatness near 0.56 whatever its colour; harmonics go far below. It is judged on
// the frames where the sound stands this far over what played before (where it is the most of
// what is heard: a splash into music is noise where it rises over the music, not in its faint
// tail under the next note).
constexpr double kMinFlatness = 0.4;
constexpr double kDominatesDb = 8.0;
// A splash is no rumble: of its power from 100 Hz to 3.9 kHz (its profile's bands 0 to 9), at
// least this share lies above 430 Hz (bands 4 to 9: about two thirds for a splash); a rumble of
// thunder has a quarter there, even with its crack.
constexpr double kMinShareAbove430 = 0.4;
// A splash's loudness is its mean power over this many frames up to just after its loudest.
constexpr int kLevelFrames = 30;
constexpr int kLevelAfterPeak = 0;
// What plays on and on: this quantile of the last kLongFrames frames, looked at every kLongEvery.
constexpr int kLongFrames = 300;
constexpr int kLongEvery = 50;
constexpr double kLongQuantile = 0.3;

// Music and voices hold most of their power below 2 kHz, a splash much of its own above: where they
// hide it there, it is judged again on its power from the edge of profile band kHighBand up, with
// every burst shorter than kOpenFrames taken out (a drum's hit, a hi-hat, a hiss before a word),
// so that what is left of drums is the gaps between hits, where a splash sounds on. Such a sound
// is judged kOpenFrames - 1 frames later.
constexpr int kHighBand = 8;
constexpr int kOpenFrames = 16;
// Below this rate the high band reaches too near the top of what the stream holds to tell a
// splash's hiss from a voice's (a headset in hands-free mode at 16 kHz): the whole alone is heard.
constexpr int kHighBandFromRate = 32000;
constexpr double kFlatHighFromHz = 1900, kFlatHighToHz = 6000;  // its flatness judged there
// A splash's mean power over its level frames is this much over that of its high band (opened).
constexpr double kHighShareDb = 15.2;
// A splash heard on its high band stands over the loudest tenth of what played there before, and
// is not that much under what played before in the whole.
constexpr double kHighUpperQuantile = 0.9;
constexpr double kHighOverUpperDb = 2.0;
constexpr double kMostUnderWholeDb = 8.5;
// Its power from 3.9 kHz up is no more than this much under that from 1.9 to 3.9 kHz (about 4 dB
// under for a splash, alone or over music, a voice or drums).
constexpr double kMostHighFallDb = 8.0;
// (a splash 6 dB over what played before is told by the whole)
constexpr double kWholeStandsOver = 4.0;
// Noise up there is flatter than the voiced sound a voice has there (a high formant over a pulse
// train that is not quite even): 0.57 to 0.6 for a splash over music, speech or drums, 0.4 to 0.5
// for syllables out of a pause.
constexpr double kMinHighFlatness = 0.53;

constexpr double kTiny = 1e-13;
constexpr double kLowestHz = 100, kFlatLowHz = 150, kFlatHighHz = 4000;
constexpr int kFlatHalfWidth = 8;  // bins either side of the local mean

double Db(double power) {
    return 10.0 * std::log10(std::max(power, kTiny));
}

double BandEdgeHz(int band) {
    return kLowestHz * std::pow(80.0, static_cast<double>(band) / HeardSound::kProfileBands);
}

// The geometric mean, over the bins from `from` to before `to`, of each bin's power against the
// mean of its kFlatHalfWidth neighbours either side: near 1 for noise, far below for tones.
double LocalFlatness(const std::vector<double>& power, std::size_t from, std::size_t to) {
    if (power.size() < 2 * kFlatHalfWidth + 2)
        return 0;
    from = std::max<std::size_t>(kFlatHalfWidth, from);
    to = std::min(power.size() - kFlatHalfWidth - 1, to);
    if (from >= to)
        return 0;
    double around = 0;
    for (std::size_t k = from - kFlatHalfWidth; k <= from + kFlatHalfWidth; ++k)
        around += power[k];
    double logs = 0;
    for (std::size_t k = from; k < to; ++k) {
        logs += std::log((power[k] + kTiny) / (around / (2 * kFlatHalfWidth + 1) + kTiny));
        around += power[k + kFlatHalfWidth + 1] - power[k - kFlatHalfWidth];
    }
    return std::exp(logs / static_cast<double>(to - from));
}

}  // namespace

void SplashDetector::Reset() {
    rate_ = 0;
    channels_ = 0;
}

void SplashDetector::Configure(int rate, int channels) {
    rate_ = rate;
    channels_ = channels;
    channelScale_ = channels >= 2 ? 0.5 : 1.0;
    hop_ = std::max(1, rate / 100);
    // About 40 ms: fine enough to see the gaps between a low voice's harmonics, short enough to
    // see a rise within a few frames.
    fftSize_ = 256;
    while (fftSize_ * 2 <= rate / 20)
        fftSize_ *= 2;
    const auto n = static_cast<std::size_t>(fftSize_);
    window_.assign(n * static_cast<std::size_t>(channels), 0.0f);
    windowAt_ = 0;
    hann_.resize(n);
    for (int i = 0; i < fftSize_; ++i)
        hann_[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / fftSize_));
    re_.assign(n, 0);
    im_.assign(n, 0);
    power_.assign(n / 2 + 1, 0);
    bitReverse_.resize(n);
    int bits = 0;
    while ((1 << bits) < fftSize_)
        ++bits;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        bitReverse_[i] = r;
    }
    twiddleRe_.resize(n / 2);
    twiddleIm_.resize(n / 2);
    for (std::size_t i = 0; i < twiddleRe_.size(); ++i) {
        twiddleRe_[i] = std::cos(-2 * std::numbers::pi * static_cast<double>(i) / fftSize_);
        twiddleIm_[i] = std::sin(-2 * std::numbers::pi * static_cast<double>(i) / fftSize_);
    }
    inHop_ = 0;
    hopSquares_ = 0;
    hopPeak_ = 0;
    analysed_ = 0;
    highQuietFrom_ = 0;
    highQuietUntil_ = 0;
    quietUntil_ = 0;
    scratch_.reserve(kBackgroundFrames);
    longScratch_.reserve(kLongFrames);
    recentLevels_.assign(kLongFrames, 0);
    backgroundDb_.reset();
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
    const std::size_t n = static_cast<std::size_t>(fftSize_);
    for (int i = 0; i < frames; ++i) {
        if (inHop_ == 0)
            hopStartMs_ = firstMs + static_cast<std::int64_t>(i) * 1000 / rate;
        const float* frame = samples + static_cast<std::size_t>(i) * static_cast<std::size_t>(channels);
        for (int c = 0; c < channels; ++c) {
            const float v = frame[c];
            window_[static_cast<std::size_t>(c) * n + windowAt_] = v;
            hopSquares_ += static_cast<double>(v) * v;
            hopPeak_ = std::max(hopPeak_, static_cast<double>(std::abs(v)));
        }
        windowAt_ = windowAt_ + 1 == n ? 0 : windowAt_ + 1;
        if (++inHop_ == hop_) {
            AnalyseFrame(hopStartMs_);
            inHop_ = 0;
            hopSquares_ = 0;
            hopPeak_ = 0;
            Judge(heard);
        }
    }
}

void SplashDetector::AnalyseFrame(std::int64_t startMs) {
    const std::size_t n = static_cast<std::size_t>(fftSize_);
    std::fill(power_.begin(), power_.end(), 0.0);
    // Two channels at once: one in the real part, the other in the imaginary part of one transform.
    // The sum of their two power spectra at bin k is then (|Z[k]|^2 + |Z[n-k]|^2) / 2, which holds
    // for a lone channel too.
    for (int c = 0; c < channels_; c += 2) {
        const float* first = window_.data() + static_cast<std::size_t>(c) * n;
        const float* second = c + 1 < channels_ ? first + n : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            // Oldest sample first.
            std::size_t at = windowAt_ + i;
            if (at >= n)
                at -= n;
            re_[bitReverse_[i]] = first[at] * hann_[i];
            im_[bitReverse_[i]] = second ? second[at] * hann_[i] : 0.0;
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
        for (std::size_t k = 0; k < power_.size(); ++k) {
            const std::size_t m = k == 0 ? 0 : n - k;
            power_[k] += (re_[k] * re_[k] + im_[k] * im_[k] + re_[m] * re_[m] + im_[m] * im_[m]) / 2;
        }
    }
    const double scale = channelScale_ / (static_cast<double>(n) * static_cast<double>(n));
    for (double& p : power_)
        p *= scale;

    Frame& f = frames_[static_cast<std::size_t>(analysed_ % kHistory)];
    f = Frame{};
    f.startMs = startMs;
    f.total = hopSquares_ * channelScale_ / hop_;
    f.peak = hopPeak_;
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
    f.flatness = LocalFlatness(power_, binOf(kFlatLowHz), binOf(kFlatHighHz));
    for (int band = kHighBand; band < HeardSound::kProfileBands; ++band)
        f.high += f.bands[static_cast<std::size_t>(band)];
    f.highFlatness = LocalFlatness(power_, binOf(kFlatHighFromHz), binOf(kFlatHighToHz));
    // The least of the last kOpenFrames frames here, and the most of those leasts over the frames
    // from kOpenFrames - 1 back: a burst shorter than that span is gone from it, a longer sound
    // keeps its shape.
    f.highEroded = f.high;
    for (int back = 1; back < kOpenFrames && back <= analysed_; ++back)
        f.highEroded = std::min(f.highEroded, At(analysed_ - back).high);
    if (analysed_ >= kOpenFrames - 1) {
        Frame& opened = frames_[static_cast<std::size_t>((analysed_ - (kOpenFrames - 1)) % kHistory)];
        opened.highOpened = f.highEroded;
        for (int back = 1; back < kOpenFrames; ++back)
            opened.highOpened = std::max(opened.highOpened, At(analysed_ - back).highEroded);
    }
    recentLevels_[static_cast<std::size_t>(analysed_ % kLongFrames)] = Db(f.total);
    ++analysed_;
    FollowBackground();
}

void SplashDetector::FollowBackground() {
    if (analysed_ % kLongEvery != 0 || analysed_ < kLongEvery * 2)
        return;
    const auto held = static_cast<std::size_t>(std::min<std::int64_t>(analysed_, kLongFrames));
    longScratch_.assign(recentLevels_.begin(), recentLevels_.begin() + static_cast<std::ptrdiff_t>(held));
    const auto q = static_cast<std::ptrdiff_t>(static_cast<double>(held) * kLongQuantile);
    std::nth_element(longScratch_.begin(), longScratch_.begin() + q, longScratch_.end());
    backgroundDb_ = longScratch_[static_cast<std::size_t>(q)];
}

std::optional<double> SplashDetector::RecentPowerDb() const {
    if (analysed_ < 5)
        return std::nullopt;
    double power = 0;
    for (std::int64_t i = analysed_ - 5; i < analysed_; ++i)
        power += At(i).total / 5;
    return Db(power);
}

std::optional<double> SplashDetector::BackgroundPowerDb() const {
    return backgroundDb_;
}

double SplashDetector::LevelDb(std::int64_t index) const {
    return Db(At(index).below4k);
}

double SplashDetector::LevelDb(Path path, std::int64_t index) const {
    return path == Path::Whole ? Db(At(index).below4k) : Db(At(index).highOpened);
}

void SplashDetector::Judge(std::vector<HeardSound>& heard) {
    JudgeOn(Path::Whole, heard);
    if (rate_ >= kHighBandFromRate)
        JudgeOn(Path::High, heard);
}

void SplashDetector::JudgeOn(Path path, std::vector<HeardSound>& heard) {
    const bool high = path == Path::High;
    const auto LevelDb = [&](std::int64_t index) { return this->LevelDb(path, index); };
    const auto levelPower = [&](std::int64_t index) { return high ? At(index).highOpened : At(index).below4k; };
    const std::int64_t newest = analysed_ - 1;
    const std::int64_t onset = newest - (kJudgeFrames - 1) - (high ? kOpenFrames - 1 : 0);
    const std::int64_t oldest = std::max<std::int64_t>(0, analysed_ - kHistory);
    if (onset - kBackgroundGap - 10 < oldest)
        return;
    if (high && onset >= highQuietFrom_ && onset < highQuietUntil_)
        return;

    // The level steps up here and the sound soon stands out.
    const double first = LevelDb(onset);
    const double previous = LevelDb(onset - 1);
    if (first < previous + kRiseStepDb)
        return;
    double peakSoon = first;
    for (int i = 1; i < kRiseFrames; ++i)
        peakSoon = std::max(peakSoon, LevelDb(onset + i));
    if (peakSoon < kFloorDb)
        return;
    // While a sound recognised just before still sounds, only a clearly louder one is another.
    if (!high && onset < quietUntil_ && peakSoon < quietPeakDb_ + kLouderDb)
        return;

    // What played before the onset.
    scratch_.clear();
    const std::int64_t from = std::max(oldest, onset - kBackgroundGap - kBackgroundFrames);
    for (std::int64_t j = from; j < onset - kBackgroundGap; ++j)
        scratch_.push_back(LevelDb(j));
    const auto q = static_cast<std::ptrdiff_t>(static_cast<double>(scratch_.size()) * kBackgroundQuantile);
    std::nth_element(scratch_.begin(), scratch_.begin() + q, scratch_.end());
    const double background = scratch_[static_cast<std::size_t>(q)];
    if (high) {
        // A voice reaches up there now and then (a hiss, a high formant) out of pauses of silence:
        // a splash heard there stands over the loudest of what played before, not only over its
        // middle.
        const auto upper = static_cast<std::ptrdiff_t>(static_cast<double>(scratch_.size()) * kHighUpperQuantile);
        std::nth_element(scratch_.begin(), scratch_.begin() + upper, scratch_.end());
        if (peakSoon < scratch_[static_cast<std::size_t>(upper)] + kHighOverUpperDb)
            return;
    }
    const double justBefore = Db((levelPower(onset - 1) + levelPower(onset - 2) + levelPower(onset - 3)) / 3);
    if (first < background + kStartDb || peakSoon < background + kOnsetDb || peakSoon < justBefore + kStepOverDb)
        return;
    for (std::int64_t j = from; j < onset - kBackgroundGap; ++j)
        scratch_[static_cast<std::size_t>(j - from)] = At(j).total;
    std::nth_element(scratch_.begin(), scratch_.begin() + q, scratch_.end());
    const double backgroundTotal = scratch_[static_cast<std::size_t>(q)];
    for (std::int64_t j = from; j < onset - kBackgroundGap; ++j)
        scratch_[static_cast<std::size_t>(j - from)] = At(j).highOpened;
    std::nth_element(scratch_.begin(), scratch_.begin() + q, scratch_.end());
    const double backgroundHigh = scratch_[static_cast<std::size_t>(q)];

    // Its loudest moment, where a splash's is.
    int peakAt = 0;
    for (int i = 1; i < kPeakWithinFrames; ++i) {
        if (LevelDb(onset + i) > LevelDb(onset + peakAt))
            peakAt = i;
    }
    const double peak = LevelDb(onset + peakAt);
    // Where it first stands out: a sound loudest within a few frames of there came at once.
    int riseAt = 0;
    while (riseAt < peakAt && LevelDb(onset + riseAt) < background + kOnsetDb)
        ++riseAt;
    const bool atOnce = peakAt - riseAt < kPlopPeakFrames;

    // The sound lasts while it stands over what played before, a short dip aside; what comes after
    // a longer silence is another sound. It has ended, too, once far below its peak: a background
    // that swells meanwhile does not lengthen it.
    const double sustain = std::max(background + kSustainDb, peak - kEndBelowPeakDb);
    int sounding = 0, quiet = 0;
    for (int i = 0; i < kJudgeFrames && quiet <= kLongestDip; ++i) {
        if (LevelDb(onset + i) < sustain) {
            ++quiet;
            continue;
        }
        sounding = i + 1;
        quiet = 0;
    }
    // Mean powers, so that one frame counts as little as it lasts.
    const auto meanLevel = [&](int begin, int end) {
        double sum = 0;
        for (int i = begin; i < end; ++i)
            sum += levelPower(onset + i);
        return Db(sum / std::max(1, end - begin));
    };
    const double top = meanLevel(std::max(0, peakAt - 2), peakAt + 3);
    // (one loud at once, as a plop is, must last as long as a splash heard from its start)
    const int splashFrames = atOnce ? kPlopMaxFrames + kSplashAfterPeakFrames : kSplashSustainFrames;
    const bool splashLong = sounding >= splashFrames && sounding >= peakAt + kSplashAfterPeakFrames &&
                            peakAt < kPeakWithinFrames - 1 &&
                            meanLevel(kTailFrom, kJudgeFrames) <= top - kTailBelowTopDb;
    const bool plopShort = !high && sounding >= kPlopMinFrames && sounding <= kPlopMaxFrames && atOnce &&
                           meanLevel(sounding - 4, sounding) <= top - kTailBelowTopDb;
    if (!splashLong && !plopShort)
        return;
    double below4k = 0, below2k = 0, spectral = 0, flatness = 0, lateFlatness = 0;
    int counted = 0, lateCounted = 0;
    double above430 = 0, lowBands = 0;
    const double dominates = std::max(sustain, std::min(background + kDominatesDb, peak - kDominatesDb));
    for (int i = 0; i < sounding; ++i) {
        const Frame& f = At(onset + i);
        if (LevelDb(onset + i) < sustain)
            continue;
        below4k += f.below4k;
        below2k += f.below2k;
        spectral += f.spectral;
        for (int b = 0; b < 10; ++b)
            (b >= 4 ? above430 : lowBands) += f.bands[static_cast<std::size_t>(b)];
        if (LevelDb(onset + i) < dominates)
            continue;
        flatness += high ? f.highFlatness : f.flatness;
        ++counted;
        if (i >= kSplashSustainFrames) {
            lateFlatness += high ? f.highFlatness : f.flatness;
            ++lateCounted;
        }
    }
    const double minFlatness = high ? kMinHighFlatness : kMinFlatness;
    if (flatness / std::max(1, counted) < minFlatness)
        return;
    if (!high && (below4k < kMinShareBelow4k * spectral || below2k < kMinShareBelow2k * spectral ||
                  (splashLong && above430 < kMinShareAbove430 * (above430 + lowBands))))
        return;
    // A splash is noise to its end: a short noise with a word or a note after it is no splash.
    if (splashLong && lateCounted > 0 && lateFlatness / lateCounted < minFlatness)
        return;

    HeardSound sound;
    sound.kind = splashLong ? HeardSound::Kind::Splash : HeardSound::Kind::Plop;
    sound.onsetMs = At(onset).startMs;
    // A splash's level over the 0.3 s up to its loudest moment, so that where in its swell the onset
    // was heard changes little; a plop's, that of its loud start.
    const int levelFrom = splashLong ? peakAt + kLevelAfterPeak - kLevelFrames : 0;
    const int levelTo = splashLong ? peakAt + kLevelAfterPeak : kPlopMinFrames;
    double power = 0, highPower = 0, peakSample = 0;
    std::array<double, HeardSound::kProfileBands> bands{};
    for (int i = levelFrom; i < levelTo; ++i) {
        const Frame& f = At(std::max(oldest, onset + i));
        power += std::max(0.0, f.total - backgroundTotal) / (levelTo - levelFrom);
        for (int b = 0; b < HeardSound::kProfileBands; ++b)
            bands[static_cast<std::size_t>(b)] += f.bands[static_cast<std::size_t>(b)];
    }
    // The same up to the loudest moment of the high band (drums' hits taken out): a drum's hit
    // over the splash may be the loudest moment of the whole. Taking the hits out leaves the top
    // flat where one fell on it: its last moment counts.
    int highPeakAt = 0;
    for (int i = 1; i < kPeakWithinFrames; ++i) {
        if (At(onset + i).highOpened >= At(onset + highPeakAt).highOpened)
            highPeakAt = i;
    }
    for (int i = highPeakAt + kLevelAfterPeak - kLevelFrames; i < highPeakAt + kLevelAfterPeak; ++i)
        highPower += std::max(0.0, At(std::max(oldest, onset + i)).highOpened - backgroundHigh) / kLevelFrames;
    for (int i = 0; i < std::max(sounding, levelTo); ++i)
        peakSample = std::max(peakSample, At(onset + i).peak);
    // A splash's level is told by the whole, unless it stands little over what played before
    // there and farther in its high band: over music, a voice or drums (what it is heard over
    // adds to the whole, or takes off it where a loud beat made the middle of what played before
    // loud), but not over rain's hiss. Heard on the high band alone, by that band.
    const bool byHigh = high || (splashLong && rate_ >= kHighBandFromRate && power < kWholeStandsOver * backgroundTotal &&
                                 highPower * std::max(backgroundTotal, kTiny) > power * std::max(backgroundHigh, kTiny));
    sound.meanPowerDb = byHigh ? Db(highPower) + kHighShareDb : Db(power);
    // Far under what it is heard over, what the high band tells is no longer a splash's own: a
    // voice's hiss and its high formants are as loud there as a splash that much quieter would be.
    if (high && sound.meanPowerDb < Db(backgroundTotal) - kMostUnderWholeDb)
        return;
    // A splash's hiss falls gently above 2 kHz; a voice's falls steeply past its high formant.
    if (high && Db(bands[10] + bands[11]) < Db(bands[8] + bands[9]) - kMostHighFallDb)
        return;
    sound.peakDb = Db(peakSample * peakSample);
    sound.profileFromBand = byHigh ? kHighBand : 0;
    const double loudest = *std::max_element(bands.begin(), bands.end());
    for (int b = 0; b < HeardSound::kProfileBands; ++b)
        sound.profileDb[static_cast<std::size_t>(b)] = Db(bands[static_cast<std::size_t>(b)]) - Db(loudest);
    heard.push_back(sound);
    // Its loudest moment over all that was judged: a louder onset meanwhile is another sound.
    double loudestDb = this->LevelDb(onset);
    for (int i = 0; i < kJudgeFrames; ++i)
        loudestDb = std::max(loudestDb, this->LevelDb(onset + i));
    if (!high) {
        quietUntil_ = onset + (splashLong ? kJudgeFrames + 10 : kPlopMaxFrames + 3);
        quietPeakDb_ = loudestDb;
        // (the high band's path has judged onsets up to kOpenFrames - 1 before this one)
        if (splashLong) {
            highQuietFrom_ = onset - kOpenFrames;
            highQuietUntil_ = quietUntil_;
        }
    } else {
        highQuietFrom_ = onset;
        highQuietUntil_ = onset + kJudgeFrames + 10;
        if (quietUntil_ < highQuietUntil_) {
            quietUntil_ = highQuietUntil_;
            quietPeakDb_ = loudestDb;
        }
    }
}

}  // namespace fishing
