#include "pond/pond_sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pond {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Evenly in [-1, 1).
float Uniform(std::uint64_t& state) {
    return static_cast<float>(static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53 * 2.0 - 1.0);
}

double Between(std::uint64_t& state, double low, double high) {
    return low + (high - low) * (Uniform(state) + 1.0) / 2.0;
}

// The coefficient of a one-pole low-pass at `hz`.
double OnePole(double hz, int rate) {
    return 1.0 - std::exp(-kTwoPi * hz / rate);
}

double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// Every splash is made from the same noise: it is one sound, heard again and again.
constexpr std::uint64_t kSplashNoiseSeed = 0x5EA5EA5Eull;
constexpr double kSplashSwellS = 0.3;

struct Shape {
    double lengthS;
    double levelS;  // the part its level is measured over
};
Shape ShapeOf(SoundKind kind) {
    switch (kind) {
        case SoundKind::Splash:
            return {0.7, 0.3};
        case SoundKind::Plop:
            return {0.2, 0.08};
        case SoundKind::Click:
            return {0.025, 0.01};
        case SoundKind::Thunder:
            return {4.0, 0.3};
    }
    return {0.1, 0.1};
}

}  // namespace

const char* NoiseName(Noise noise) {
    switch (noise) {
        case Noise::None:
            return "none";
        case Noise::Other:
            return "other";
        case Noise::Music:
            return "music";
        case Noise::Voice:
            return "voice";
        case Noise::Drums:
            return "drums";
    }
    return "none";
}

const char* AmbienceName(Ambience ambience) {
    switch (ambience) {
        case Ambience::Lapping:
            return "lapping";
        case Ambience::Waves:
            return "waves";
        case Ambience::Rain:
            return "rain";
        case Ambience::Storm:
            return "storm";
    }
    return "lapping";
}

std::optional<Ambience> AmbienceFromName(const std::string& name) {
    for (Ambience a : {Ambience::Lapping, Ambience::Waves, Ambience::Rain, Ambience::Storm}) {
        if (name == AmbienceName(a))
            return a;
    }
    return std::nullopt;
}

double CueLevelDb(SoundKind kind, double belowDb) {
    switch (kind) {
        case SoundKind::Splash:
            return kSplashDb - belowDb;
        case SoundKind::Plop:
            return kSplashDb - kPlopBelowSplashDb - belowDb;
        case SoundKind::Click:
            return kClickDb - belowDb;
        case SoundKind::Thunder:
            return kSplashDb + kThunderOverSplashDb - belowDb;
    }
    return kSplashDb - belowDb;
}

std::optional<Noise> NoiseFromName(const std::string& name) {
    for (Noise n : {Noise::None, Noise::Other, Noise::Music, Noise::Voice, Noise::Drums}) {
        if (name == NoiseName(n))
            return n;
    }
    return std::nullopt;
}

std::optional<double> SoundMix::Voice::Next(std::int64_t i, int rate) {
    const double t = static_cast<double>(i) / rate;
    const Shape shape = ShapeOf(kind);
    if (t >= shape.lengthS)
        return std::nullopt;
    const double white = Uniform(noise);
    switch (kind) {
        case SoundKind::Splash: {
            const double a = OnePole(1400, rate), b = OnePole(3600, rate);
            low1 += a * (white - low1);
            low2 += a * (low1 - low2);
            wide1 += b * (white - wide1);
            wide2 += b * (wide1 - wide2);
            // The game's: a swash that swells for 0.3 s from a fifth of its loudest, then dies away
            // and is over at 0.7 s.
            const double u = std::min(1.0, t / kSplashSwellS);
            const double swell = std::min(1.0, t / 0.01) * (0.18 + 0.82 * u * u);
            const double envelope =
                swell * std::exp(-std::max(0.0, t - kSplashSwellS) / 0.15) * std::min(1.0, (0.7 - t) / 0.1);
            return envelope * (low2 + 0.35 * (wide2 - low2));
        }
        case SoundKind::Plop: {
            const double a = OnePole(700, rate);
            low1 += a * (white - low1);
            low2 += a * (low1 - low2);
            const double thud = 0.02 * std::sin(kTwoPi * (170.0 - 150.0 * t) * t);
            const double envelope = std::min(1.0, t / 0.004) * std::exp(-t / 0.05) * std::min(1.0, (0.2 - t) / 0.03);
            return envelope * (low2 + thud);
        }
        case SoundKind::Click: {
            const double a = OnePole(2000, rate);
            low1 += a * (white - low1);
            return std::exp(-t / 0.006) * (white - low1);
        }
        case SoundKind::Thunder: {
            // A crack, then a low rumble that rolls on for seconds.
            const double a = OnePole(180, rate), b = OnePole(3000, rate);
            low1 += a * (white - low1);
            low2 += a * (low1 - low2);
            wide1 += b * (white - wide1);
            const double crack = std::exp(-t / 0.04) * 0.3 * wide1;
            const double rumble = std::min(1.0, t / 0.12) * std::exp(-t / 1.8) * (0.75 + 0.25 * std::sin(kTwoPi * 1.3 * t)) *
                                  std::min(1.0, (4.0 - t) / 0.5);
            return crack + rumble * low2;
        }
    }
    return std::nullopt;
}

SoundMix::SoundMix(int rate, int channels, std::uint64_t seed)
    : rate_(std::max(1000, rate)), channels_(std::max(1, channels)), noiseState_(seed * 0x2545F4914F6CDD1Dull + 7) {}

void SoundMix::Play(SoundKind kind, std::int64_t atMs, double levelDb) {
    // The unscaled sound's power over its level part tells the gain that gives it `levelDb`.
    const Shape shape = ShapeOf(kind);
    Voice probe{kind, 0, 1.0, kind == SoundKind::Splash ? kSplashNoiseSeed : 99};
    const auto measured = static_cast<std::int64_t>(shape.levelS * rate_);
    double power = 0;
    for (std::int64_t i = 0; i < measured; ++i) {
        const double v = probe.Next(i, rate_).value_or(0);
        power += v * v / static_cast<double>(measured);
    }
    const double gain = FromDb(levelDb) / std::sqrt(std::max(power, 1e-20));
    const std::int64_t start = std::max(rendered_, atMs * rate_ / 1000);
    voices_.push_back({kind, start, gain, kind == SoundKind::Splash ? kSplashNoiseSeed : SplitMix(noiseState_)});
}

void SoundMix::SetLapping(std::optional<double> levelDb) {
    // Two one-pole low-passes at 500 Hz keep about a sixtieth of white noise's power, modulated by
    // half on average.
    lappingGain_ =
        levelDb ? std::optional(FromDb(*levelDb) / std::sqrt(OnePole(500, rate_) / 4.0 * 0.6)) : std::nullopt;
}

void SoundMix::SetNoise(Noise noise, double splashDb, std::optional<double> noiseDb) {
    noise_ = noise;
    otherSplashDb_ = splashDb - kOtherSplashBelowDb;
    nextOtherMs_ = RenderedMs() + 2000;
    if (noise != Noise::Music && noise != Noise::Voice && noise != Noise::Drums)
        return;
    // Measures a few seconds of the unscaled sound to scale it to its level.
    SoundMix probe(rate_, 1, 12345);
    probe.noise_ = noise;
    probe.noiseGain_ = 1.0;
    double power = 0;
    const int frames = rate_ * 4;
    for (int i = 0; i < frames; ++i) {
        const double v = noise == Noise::Music   ? probe.MusicSample()
                         : noise == Noise::Voice ? probe.SpeechSample()
                                                 : probe.DrumsSample();
        ++probe.rendered_;
        power += v * v / frames;
    }
    const double own = noise == Noise::Music ? kMusicDb : noise == Noise::Voice ? kVoiceDb : kDrumsDb;
    noiseGain_ = FromDb(noiseDb.value_or(own)) / std::sqrt(std::max(power, 1e-20));
}

void SoundMix::SetAmbience(Ambience ambience) {
    ambience_ = ambience;
    nextThunderMs_ = RenderedMs() + 3000;
    if (ambience == Ambience::Lapping)
        return;
    // Measured as the noise is, to play at its level.
    SoundMix probe(rate_, 1, 4321);
    probe.ambience_ = ambience == Ambience::Storm ? Ambience::Rain : ambience;
    probe.ambienceGain_ = 1.0;
    double power = 0;
    const int frames = rate_ * 8;
    for (int i = 0; i < frames; ++i) {
        const double v = probe.AmbienceSample();
        ++probe.rendered_;
        power += v * v / frames;
    }
    ambienceGain_ = FromDb(ambience == Ambience::Waves ? kWavesDb : kRainDb) / std::sqrt(std::max(power, 1e-20));
}

void SoundMix::SetVolume(double volumeDb, std::optional<VolumeDrop> drop) {
    volumeGain_ = FromDb(volumeDb);
    drop_ = drop;
}

double SoundMix::GainAt(std::int64_t frame) const {
    if (!drop_)
        return volumeGain_;
    const double t = static_cast<double>(frame) * 1000.0 / rate_ - static_cast<double>(drop_->atMs);
    if (t <= 0)
        return volumeGain_;
    const double share = drop_->fadeMs > 0 ? std::min(1.0, t / static_cast<double>(drop_->fadeMs)) : 1.0;
    return volumeGain_ * FromDb(-drop_->db * share);
}

double SoundMix::DrumsSample() {
    // A kick on every beat of half a second and a snare between them: short, noise-like thuds.
    const double t = static_cast<double>(rendered_) / rate_;
    const double inBeat = std::fmod(t, 0.5);
    double v = 1.2 * std::sin(kTwoPi * (50.0 + 70.0 * std::exp(-inBeat / 0.03)) * inBeat) * std::exp(-inBeat / 0.1);
    const double sinceSnare = std::fmod(t + 0.25, 0.5);
    const double white = NextNoiseSample();
    drumLow_ += OnePole(900, rate_) * (white - drumLow_);
    v += (0.8 * (white - drumLow_) + 1.5 * drumLow_ + 0.5 * std::sin(kTwoPi * 190 * sinceSnare)) *
         std::exp(-sinceSnare / 0.05) * (sinceSnare < 0.18 ? 1.0 : 0.0);
    return v;
}

double SoundMix::AmbienceSample() {
    const double white = NextNoiseSample();
    const double t = static_cast<double>(rendered_) / rate_;
    if (ambience_ == Ambience::Waves) {
        // Low surf that swells and falls over several seconds.
        const double a = OnePole(350, rate_);
        ambLow_ += a * (white - ambLow_);
        ambLow2_ += a * (ambLow_ - ambLow2_);
        const double swell = 0.55 + 0.45 * std::sin(kTwoPi * t / 6.5) * std::sin(kTwoPi * t / 17.0 + 1.0);
        return swell * ambLow2_;
    }
    // Rain: a steady hiss, most of it above 2 kHz, with a soft low patter.
    const double a = OnePole(2500, rate_);
    ambHigh_ += a * (white - ambHigh_);
    ambLow_ += OnePole(600, rate_) * (white - ambLow_);
    return (white - ambHigh_) + 0.8 * ambLow_;
}

float SoundMix::NextNoiseSample() {
    return Uniform(noiseState_);
}

double SoundMix::MusicSample() {
    // Four chords of half a second each, a bass under them and a melody of quarter seconds over
    // them, with a kick drum and a hi-hat: harmonic tones and short beats.
    static constexpr double kChords[4][3] = {
        {261.6, 329.6, 392.0}, {220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7}};
    static constexpr double kMelody[8] = {523.3, 587.3, 659.3, 784.0, 659.3, 587.3, 523.3, 440.0};
    const double t = static_cast<double>(rendered_) / rate_;
    const auto beat = static_cast<std::int64_t>(t / 0.5);
    const double inBeat = t - static_cast<double>(beat) * 0.5;
    const double* chord = kChords[beat % 4];
    const auto note = [&](double hz, double since) {
        double v = 0;
        for (int k = 1; k <= 5; ++k)
            v += std::sin(kTwoPi * hz * k * t) / k;
        return v * std::min(1.0, since / 0.01) * std::exp(-since / 0.6);
    };
    double v = 0;
    for (int i = 0; i < 3; ++i)
        v += 0.5 * note(chord[i], inBeat);
    v += 0.7 * note(chord[0] / 2, inBeat);
    const auto step = static_cast<std::int64_t>(t / 0.25);
    v += 0.6 * note(kMelody[(step * 3 + step / 8) % 8], t - static_cast<double>(step) * 0.25);
    v += 1.2 * std::sin(kTwoPi * (55.0 + 60.0 * std::exp(-inBeat / 0.03)) * inBeat) * std::exp(-inBeat / 0.08);
    const double sinceHat = std::fmod(t + 0.125, 0.25);
    v += 0.3 * NextNoiseSample() * std::exp(-sinceHat / 0.01);
    return v;
}

double SoundMix::SpeechSample() {
    // Syllables of voiced sound (a pulse train through three formants, its pitch gliding), some
    // with a hiss before them, and pauses between words and phrases.
    const std::int64_t nowMs = rendered_ * 1000 / rate_;
    if (nowMs >= syllableEnd_) {
        syllableStart_ = nowMs;
        if (Between(noiseState_, 0, 1) < 0.18) {
            voiced_ = false;
            syllableEnd_ = nowMs + static_cast<std::int64_t>(Between(noiseState_, 80, 600));
        } else {
            voiced_ = true;
            fricative_ = Between(noiseState_, 0, 1) < 0.4;
            syllableEnd_ = nowMs + static_cast<std::int64_t>(Between(noiseState_, 120, 340));
            pitch_ = Between(noiseState_, 100, 210);
            pitchEnd_ = pitch_ * Between(noiseState_, 0.8, 1.2);
            formantHz_[0] = Between(noiseState_, 300, 800);
            formantHz_[1] = Between(noiseState_, 900, 2300);
            formantHz_[2] = Between(noiseState_, 2400, 3000);
        }
    }
    const double white = NextNoiseSample();
    if (!voiced_)
        return 0;
    const double span = static_cast<double>(syllableEnd_ - syllableStart_);
    const double tau = static_cast<double>(nowMs - syllableStart_) / span;
    const double hz = pitch_ + (pitchEnd_ - pitch_) * tau;
    glottal_ += hz / rate_;
    double source = 0;
    if (glottal_ >= 1.0) {
        glottal_ -= 1.0;
        source = 1.0;
    }
    double v = 0;
    static constexpr double kBandwidths[3] = {80, 120, 160};
    static constexpr double kGains[3] = {1.0, 0.6, 0.3};
    for (int f = 0; f < 3; ++f) {
        const double r = std::exp(-std::numbers::pi * kBandwidths[f] / rate_);
        const double y = source + 2 * r * std::cos(kTwoPi * formantHz_[f] / rate_) * formantState_[f][0] -
                         r * r * formantState_[f][1];
        formantState_[f][1] = formantState_[f][0];
        formantState_[f][0] = y;
        v += kGains[f] * y;
    }
    v *= std::sin(std::numbers::pi * tau);
    if (fricative_ && nowMs - syllableStart_ < 60) {
        fricLow_ += OnePole(3000, rate_) * (white - fricLow_);
        v += 3.0 * (white - fricLow_);
    }
    return v;
}

void SoundMix::Render(float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        double v = 0;
        if (lappingGain_) {
            const double a = OnePole(500, rate_);
            lapLow_ += a * (NextNoiseSample() - lapLow_);
            lapLow2_ += a * (lapLow_ - lapLow2_);
            const double t = static_cast<double>(rendered_) / rate_;
            v += *lappingGain_ * lapLow2_ * (0.75 + 0.25 * std::sin(kTwoPi * 0.35 * t));
        }
        if (ambience_ != Ambience::Lapping)
            v += ambienceGain_ * AmbienceSample();
        if (ambience_ == Ambience::Storm && rendered_ * 1000 / rate_ >= nextThunderMs_) {
            Play(SoundKind::Thunder, nextThunderMs_, CueLevelDb(SoundKind::Thunder, 0));
            nextThunderMs_ += static_cast<std::int64_t>(Between(noiseState_, 8000, 20000));
        }
        if (noise_ == Noise::Other && rendered_ * 1000 / rate_ >= nextOtherMs_) {
            Play(SoundKind::Splash, nextOtherMs_, otherSplashDb_);
            nextOtherMs_ += static_cast<std::int64_t>(Between(noiseState_, 3000, 7000));
        } else if (noise_ == Noise::Music) {
            v += noiseGain_ * MusicSample();
        } else if (noise_ == Noise::Voice) {
            v += noiseGain_ * SpeechSample();
        } else if (noise_ == Noise::Drums) {
            v += noiseGain_ * DrumsSample();
        }
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (rendered_ < it->startFrame) {
                ++it;
                continue;
            }
            const std::optional<double> s = it->Next(rendered_ - it->startFrame, rate_);
            if (!s) {
                it = voices_.erase(it);
                continue;
            }
            v += it->gain * *s;
            ++it;
        }
        const auto sample = static_cast<float>(std::clamp(v * GainAt(rendered_), -1.0, 1.0));
        for (int c = 0; c < channels_; ++c)
            out[static_cast<std::size_t>(i) * channels_ + c] += sample;
        ++rendered_;
    }
}

void SoundMix::SkipTo(std::int64_t frame) {
    if (frame <= rendered_)
        return;
    rendered_ = frame;
    std::erase_if(voices_, [&](const Voice& v) {
        return static_cast<double>(rendered_ - v.startFrame) / rate_ >= ShapeOf(v.kind).lengthS;
    });
    while (noise_ == Noise::Other && nextOtherMs_ < RenderedMs())
        nextOtherMs_ += static_cast<std::int64_t>(Between(noiseState_, 3000, 7000));
    while (ambience_ == Ambience::Storm && nextThunderMs_ < RenderedMs())
        nextThunderMs_ += static_cast<std::int64_t>(Between(noiseState_, 8000, 20000));
}

SoundMix PondSound(int rate,
                   int channels,
                   Noise noise,
                   std::uint64_t seed,
                   const GameSound& game,
                   std::int64_t originMs) {
    SoundMix mix(rate, channels, seed);
    mix.SetLapping(kLappingDb);
    mix.SetAmbience(game.ambience);
    if (noise == Noise::Other)
        mix.SetNoise(Noise::Other);
    std::optional<VolumeDrop> drop = game.drop;
    if (drop)
        drop->atMs -= originMs;
    mix.SetVolume(game.volumeDb, drop);
    return mix;
}

std::optional<SoundMix> OtherProgramSound(int rate,
                                          int channels,
                                          Noise noise,
                                          std::uint64_t seed,
                                          const GameSound& game) {
    if (noise != Noise::Music && noise != Noise::Voice && noise != Noise::Drums)
        return std::nullopt;
    SoundMix mix(rate, channels, seed + 1);
    mix.SetNoise(noise, kSplashDb, game.noiseDb);
    return mix;
}

std::vector<float> RenderSounds(int rate,
                                int channels,
                                std::int64_t durationMs,
                                const std::vector<PlacedSound>& sounds,
                                std::optional<double> lappingDb,
                                Noise noise,
                                std::uint64_t seed,
                                const GameSound& game) {
    SoundMix mix(rate, channels, seed);
    mix.SetLapping(lappingDb);
    mix.SetAmbience(game.ambience);
    mix.SetNoise(noise, kSplashDb, game.noiseDb);
    mix.SetVolume(game.volumeDb, game.drop);
    for (const PlacedSound& s : sounds)
        mix.Play(s.kind, s.atMs, s.levelDb);
    const auto frames = static_cast<int>(durationMs * rate / 1000);
    std::vector<float> out(static_cast<std::size_t>(frames) * channels, 0.0f);
    mix.Render(out.data(), frames);
    return out;
}

}  // namespace pond
