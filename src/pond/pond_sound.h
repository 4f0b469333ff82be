// The pond's sounds, made here from noise and tones (no recording of any game is used):
//   - its splash, the same sound every time, modelled on the game's: about 0.7 s of noise, nearly
//     all of it below 4 kHz and the most below 2 kHz, a swash that swells for 0.3 s to its loudest
//     moment and dies away;
//   - the bobber's landing plop: a short, low thud of noise, over within 0.2 s;
//   - clicks and steps: bursts of broadband noise of a few tens of milliseconds;
//   - the game's ambience all the time: quiet lapping water, or waves, rain, a storm's rain and
//     thunder;
//   - what a player may have playing besides: another player's splash farther off (the same sound,
//     10 dB quieter) every few seconds, music, speech-like sound, or drums;
//   - the game's volume, and a drop in it mid-session (a voice call ducking the game).
// Levels are in dBFS as the hearing measures them: the mean power of a sound's first 0.3 s (of a
// plop's first 80 ms), full scale being 1.0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pond {

enum class Noise { None, Other, Music, Voice, Drums };
const char* NoiseName(Noise noise);
std::optional<Noise> NoiseFromName(const std::string& name);

enum class SoundKind { Splash, Plop, Click, Thunder };

enum class Ambience { Lapping, Waves, Rain, Storm };
const char* AmbienceName(Ambience ambience);
std::optional<Ambience> AmbienceFromName(const std::string& name);

// The game's volume falling by `db` from `atMs` on (the pond's clock), over `fadeMs`.
struct VolumeDrop {
    std::int64_t atMs = 0;
    double db = 14.0;
    std::int64_t fadeMs = 1000;
    friend bool operator==(const VolumeDrop&, const VolumeDrop&) = default;
};

// How the game sounds: its volume (every sound of the pond this many dB from its own level), its
// ambience, a drop in its volume, and the level of the noise played beside it.
struct GameSound {
    double volumeDb = 0;
    Ambience ambience = Ambience::Lapping;
    std::optional<VolumeDrop> drop;
    std::optional<double> noiseDb;  // dBFS of mean power; none: the noise's own level
    bool landingPlop = true;        // false: the bobber lands without a sound
    friend bool operator==(const GameSound&, const GameSound&) = default;
};

// The pond's own splash level, and the others' beside it.
inline constexpr double kSplashDb = -18.0;
inline constexpr double kPlopBelowSplashDb = 3.0;
inline constexpr double kOtherSplashBelowDb = 10.0;
inline constexpr double kLappingDb = -50.0;
inline constexpr double kMusicDb = -34.0;
inline constexpr double kVoiceDb = -32.0;
inline constexpr double kClickDb = -20.0;
inline constexpr double kDrumsDb = -30.0;
inline constexpr double kWavesDb = -42.0;
inline constexpr double kRainDb = -40.0;
// A storm's thunder, this much louder (mean power) than the splash, every 8 to 20 s.
inline constexpr double kThunderOverSplashDb = 6.0;

// The level (dBFS of mean power) at which the pond plays a sound of `kind` cued `belowDb` under its
// own, before the game's volume.
double CueLevelDb(SoundKind kind, double belowDb);

// Sounds mixed into blocks of samples, one block after the other: the same samples whatever the
// blocks' sizes. Times are milliseconds from the first sample rendered.
class SoundMix {
  public:
    SoundMix(int rate, int channels, std::uint64_t seed = 1);

    // One sound starting at `atMs` (one whose time has passed starts with the next sample).
    void Play(SoundKind kind, std::int64_t atMs, double levelDb);
    // Sounds that play on and on; `levelDb` is their mean power.
    void SetLapping(std::optional<double> levelDb);
    void SetNoise(Noise noise, double splashDb = kSplashDb, std::optional<double> noiseDb = std::nullopt);
    void SetAmbience(Ambience ambience);
    // Everything this mix plays is `volumeDb` louder, and from the drop on, quieter by its figure
    // (times in the mix's own milliseconds).
    void SetVolume(double volumeDb, std::optional<VolumeDrop> drop = std::nullopt);

    // Mixes the next `frames` frames into `out` (interleaved, added to what it holds).
    void Render(float* out, int frames);
    // Moves on to `frame` without rendering what lies before it (nobody listened).
    void SkipTo(std::int64_t frame);
    std::int64_t RenderedMs() const { return rendered_ * 1000 / rate_; }
    std::int64_t RenderedFrames() const { return rendered_; }
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }

  private:
    // One sound under way: its filters and its own noise.
    struct Voice {
        SoundKind kind;
        std::int64_t startFrame;
        double gain;
        std::uint64_t noise;
        double low1 = 0, low2 = 0, wide1 = 0, wide2 = 0;
        // The unscaled sample `i` frames after the start, or none once the sound is over.
        std::optional<double> Next(std::int64_t i, int rate);
    };
    float NextNoiseSample();
    double MusicSample();
    double SpeechSample();
    double DrumsSample();
    double AmbienceSample();
    double GainAt(std::int64_t frame) const;

    int rate_;
    int channels_;
    std::uint64_t noiseState_;
    std::int64_t rendered_ = 0;
    std::vector<Voice> voices_;
    std::optional<double> lappingGain_;
    double lapLow_ = 0, lapLow2_ = 0;
    Noise noise_ = Noise::None;
    double noiseGain_ = 0;
    double otherSplashDb_ = 0;
    std::int64_t nextOtherMs_ = 0;
    Ambience ambience_ = Ambience::Lapping;
    double ambienceGain_ = 0;
    double ambLow_ = 0, ambLow2_ = 0, ambHigh_ = 0;
    std::int64_t nextThunderMs_ = 0;
    double volumeGain_ = 1.0;
    std::optional<VolumeDrop> drop_;
    double drumLow_ = 0;
    // Music: its phases.
    double phases_[8] = {};
    // Speech: the syllable under way and the formant filters' state.
    std::int64_t syllableEnd_ = 0;
    std::int64_t syllableStart_ = 0;
    double pitch_ = 120, pitchEnd_ = 120, glottal_ = 0;
    double formantHz_[3] = {500, 1500, 2500};
    double formantState_[3][2] = {};
    bool voiced_ = false;
    bool fricative_ = false;
    double fricLow_ = 0;
};

// What a pond plays beside the sounds its model cues: lapping water and, with Noise::Other, another
// player's splashes. Music and speech come from another program: OtherProgramSound makes them
// (none for the other noises).
// `originMs` is the pond's clock at the mix's first sample (for the drop's time).
SoundMix PondSound(int rate,
                   int channels,
                   Noise noise,
                   std::uint64_t seed,
                   const GameSound& game = {},
                   std::int64_t originMs = 0);
std::optional<SoundMix> OtherProgramSound(int rate,
                                          int channels,
                                          Noise noise,
                                          std::uint64_t seed,
                                          const GameSound& game = {});

// Renders sounds into a fresh buffer: `durationMs` of silence with `sounds` (kind, start, level)
// mixed in, plus lapping and noise when given. For tests and benchmarks.
struct PlacedSound {
    SoundKind kind;
    std::int64_t atMs;
    double levelDb;
};
std::vector<float> RenderSounds(int rate,
                                int channels,
                                std::int64_t durationMs,
                                const std::vector<PlacedSound>& sounds,
                                std::optional<double> lappingDb = kLappingDb,
                                Noise noise = Noise::None,
                                std::uint64_t seed = 1,
                                const GameSound& game = {});

}  // namespace pond
