#include "pond/pond_speaker_win.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "pond/pond_sound.h"

namespace pond {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBufferFrames = kRate / 40;  // 25 ms
// Wine hands waveOut to PulseAudio late now and then: a short queue runs dry and the sound skips.
constexpr int kBuffers = 8;

// waveOut's device, closed (after every buffer came back) on destruction.
class WaveOut {
  public:
    WaveOut() {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = kChannels;
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = kChannels * 2;
        format.nAvgBytesPerSec = kRate * format.nBlockAlign;
        if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
            device_ = nullptr;
        for (std::size_t i = 0; i < headers_.size(); ++i) {
            samples_[i].assign(static_cast<std::size_t>(kBufferFrames) * kChannels, 0);
            headers_[i] = WAVEHDR{};
            headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
            headers_[i].dwBufferLength = static_cast<DWORD>(samples_[i].size() * sizeof(std::int16_t));
            if (device_)
                waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        }
    }
    ~WaveOut() {
        if (!device_)
            return;
        waveOutReset(device_);
        for (WAVEHDR& header : headers_)
            waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
        waveOutClose(device_);
    }
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    bool Open() const { return device_ != nullptr; }
    // A buffer that has played and may be filled again, or none.
    std::optional<std::size_t> FreeBuffer() const {
        // Preparing a header may clear its done flag: one never queued is free as well.
        for (std::size_t i = 0; i < headers_.size(); ++i) {
            if (!queued_[i] || (headers_[i].dwFlags & WHDR_DONE))
                return i;
        }
        return std::nullopt;
    }
    void Play(std::size_t buffer, const std::vector<float>& mixed) {
        std::vector<std::int16_t>& out = samples_[buffer];
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::lround(std::clamp(mixed[i], -1.0f, 1.0f) * 32767.0f));
        headers_[buffer].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        queued_[buffer] = waveOutWrite(device_, &headers_[buffer], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }

  private:
    HWAVEOUT device_ = nullptr;
    std::array<WAVEHDR, kBuffers> headers_{};
    std::array<std::vector<std::int16_t>, kBuffers> samples_;
    std::array<bool, kBuffers> queued_{};
};

}  // namespace

Speaker::Speaker(const Options& options, std::function<std::int64_t()> now)
    : options_(options), now_(std::move(now)), thread_([this] { Run(); }) {}

Speaker::~Speaker() {
    stop_ = true;
    thread_.join();
}

void Speaker::Cue(const std::vector<SoundCue>& cues) {
    if (cues.empty())
        return;
    std::lock_guard lock(mutex_);
    cues_.insert(cues_.end(), cues.begin(), cues.end());
}

void Speaker::Run() {
    WaveOut output;
    if (!output.Open())
        return;  // no sound device: the pond is silent
    // The stream's time 0 is this moment of the pond's clock.
    const std::int64_t startMs = now_();
    SoundMix pond = PondSound(kRate, kChannels, options_.noise, options_.seed, options_.sound, startMs);
    std::optional<SoundMix> other =
        OtherProgramSound(kRate, kChannels, options_.noise, options_.seed, options_.sound);
    std::vector<float> mixed(static_cast<std::size_t>(kBufferFrames) * kChannels);
    std::vector<SoundCue> cues;
    while (!stop_) {
        {
            std::lock_guard lock(mutex_);
            cues.swap(cues_);
        }
        for (const SoundCue& cue : cues) {
            if (cue.kind != SoundKind::Plop || options_.sound.landingPlop)
                pond.Play(cue.kind, cue.atMs - startMs, CueLevelDb(cue.kind, cue.belowDb));
        }
        cues.clear();
        if (const std::optional<std::size_t> buffer = output.FreeBuffer()) {
            std::fill(mixed.begin(), mixed.end(), 0.0f);
            pond.Render(mixed.data(), kBufferFrames);
            if (other)
                other->Render(mixed.data(), kBufferFrames);
            output.Play(*buffer, mixed);
            continue;
        }
        Sleep(5);
    }
}

}  // namespace pond
