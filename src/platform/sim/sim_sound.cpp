// The simulated desktop's sound: what its programs play on the default output, and a listener
// that hears it on the virtual clock through the source the simulated system offers.
#include <algorithm>

#include "platform/sim/sim.h"
#include "platform/sound.h"
#include "platform/sound_capture.h"

namespace sim {

void Desktop::AddSoundMaker(WindowHandle owner, std::shared_ptr<SoundMaker> maker) {
    std::lock_guard lock(mutex_);
    soundMakers_.push_back({owner, std::move(maker)});
}

void Desktop::SetSoundSystem(platform::SoundSource best) {
    std::lock_guard lock(mutex_);
    soundSystem_ = best;
}

platform::SoundSource Desktop::SoundSystem() const {
    std::lock_guard lock(mutex_);
    return soundSystem_;
}

void Desktop::SetSoundFormat(int rate, int channels) {
    std::lock_guard lock(mutex_);
    soundRate_ = rate;
    soundChannels_ = channels;
}

int Desktop::SoundRate() const {
    std::lock_guard lock(mutex_);
    return soundRate_;
}

int Desktop::SoundChannels() const {
    std::lock_guard lock(mutex_);
    return soundChannels_;
}

void Desktop::SetSoundDeviceGone(bool gone) {
    std::lock_guard lock(mutex_);
    soundDeviceGone_ = gone;
}

bool Desktop::SoundDeviceGone() const {
    std::lock_guard lock(mutex_);
    return soundDeviceGone_;
}

void Desktop::SetDefaultOutputName(const std::string& name) {
    std::lock_guard lock(mutex_);
    defaultOutputName_ = name;
}

std::string Desktop::DefaultOutputName() const {
    std::lock_guard lock(mutex_);
    return defaultOutputName_;
}

void Desktop::SetSoundMuted(WindowHandle owner, bool muted) {
    std::lock_guard lock(mutex_);
    std::erase(soundMuted_, owner);
    if (muted)
        soundMuted_.push_back(owner);
}

void Desktop::SetProcessLoopbackDeaf(bool deaf) {
    std::lock_guard lock(mutex_);
    processLoopbackDeaf_ = deaf;
}

void Desktop::MixSound(platform::SoundSource source,
                       WindowHandle game,
                       std::int64_t firstFrame,
                       int frames,
                       float* out) {
    std::lock_guard lock(mutex_);
    const std::size_t size = static_cast<std::size_t>(frames) * soundChannels_;
    for (const PlacedMaker& placed : soundMakers_) {
        const bool muted = std::find(soundMuted_.begin(), soundMuted_.end(), placed.owner) != soundMuted_.end();
        const bool heard =
            !soundDeviceGone_ && !muted &&
            (source == platform::SoundSource::DefaultOutput || source == platform::SoundSource::OutputMonitor ||
             (source == platform::SoundSource::GameProcess && placed.owner == game && !processLoopbackDeaf_));
        float* target = out;
        if (!heard) {
            soundScratch_.assign(size, 0.0f);
            target = soundScratch_.data();
        }
        placed.maker->MixSound(target, frames, soundRate_, soundChannels_, firstFrame);
    }
}

namespace {

class SimSoundListener : public platform::SoundListener {
  public:
    SimSoundListener(platform::SoundSource source, platform::WindowHandle game)
        : source_(source),
          game_(game),
          rate_(Desktop::Get().SoundRate()),
          channels_(Desktop::Get().SoundChannels()),
          next_(Desktop::Get().Now() * rate_ / 1000),
          block_(static_cast<std::size_t>(rate_ / 100) * channels_),
          output_(Desktop::Get().DefaultOutputName()) {
        silence_.Restart(Desktop::Get().Now());
    }

    platform::SoundSource Source() const override { return source_; }
    std::string DeviceName() const override {
        switch (source_) {
            case platform::SoundSource::GameProcess:
                return "the game";
            case platform::SoundSource::DefaultOutput:
                return output_;
            case platform::SoundSource::OutputMonitor:
                return "Monitor of " + output_;
            case platform::SoundSource::None:
                return "the system offers no way to listen to what it plays";
        }
        return "";
    }

    void Drain(const std::function<void(const platform::SoundBlock&)>& take) override {
        if (source_ == platform::SoundSource::None)
            return;
        Desktop& desktop = Desktop::Get();
        const std::string output = desktop.DefaultOutputName();
        if (output != output_) {
            output_ = output;
            changes_.push_back(Change(platform::SoundChange::Kind::NewDefault));
            // Endpoint loopback is opened anew on the new output.
            fresh_ = fresh_ || source_ != platform::SoundSource::GameProcess;
        }
        const std::int64_t until = desktop.Now() * rate_ / 1000;
        const int perBlock = rate_ / 100;
        while (next_ + perBlock <= until) {
            std::fill(block_.begin(), block_.end(), 0.0f);
            desktop.MixSound(source_, game_, next_, perBlock, block_.data());
            const bool gone = desktop.SoundDeviceGone();
            const std::int64_t atMs = next_ * 1000 / rate_;
            if (gone != gone_) {
                gone_ = gone;
                changes_.push_back(
                    Change(gone ? platform::SoundChange::Kind::Gone : platform::SoundChange::Kind::Back));
                silence_.Restart(atMs);
                fresh_ = true;
            }
            if (!gone) {
                silence_.Heard(block_.data(), block_.size(), atMs);
                take({atMs, rate_, channels_, perBlock, block_.data(), fresh_});
                fresh_ = false;
            }
            next_ += perBlock;
        }
        if (!gone_ && !nothingSaid_ && silence_.GaveNothing(desktop.Now())) {
            nothingSaid_ = true;
            const platform::SoundSource from = source_;
            // The simulated system offers the whole output wherever it offers the game's own sound.
            if (source_ == platform::SoundSource::GameProcess) {
                source_ = platform::SoundSource::DefaultOutput;
                fresh_ = true;
            }
            platform::SoundChange change = Change(platform::SoundChange::Kind::Nothing);
            change.from = from;
            changes_.push_back(change);
        }
    }

    std::optional<platform::SoundChange> TakeChange() override {
        if (changes_.empty())
            return std::nullopt;
        platform::SoundChange change = changes_.front();
        changes_.erase(changes_.begin());
        return change;
    }

  private:
    platform::SoundChange Change(platform::SoundChange::Kind kind) const {
        platform::SoundChange change;
        change.kind = kind;
        change.source = source_;
        change.device = DeviceName();
        change.output = output_;
        return change;
    }

    platform::SoundSource source_;
    platform::WindowHandle game_;
    int rate_;
    int channels_;
    std::int64_t next_;
    std::vector<float> block_;
    std::string output_;
    platform::SilenceWatch silence_;
    bool nothingSaid_ = false;
    bool fresh_ = true;  // the next block starts a stream
    bool gone_ = false;
    std::vector<platform::SoundChange> changes_;
};

}  // namespace
}  // namespace sim

namespace platform {

std::unique_ptr<SoundListener> ListenToGame(WindowHandle game) {
    SoundSource source = sim::Desktop::Get().SoundSystem();
    // Without the game's window there is no process to listen to: the whole output it is.
    if (source == SoundSource::GameProcess && game == kNoWindow)
        source = SoundSource::DefaultOutput;
    return std::make_unique<sim::SimSoundListener>(source, game);
}

}  // namespace platform
