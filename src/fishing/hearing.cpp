#include "fishing/hearing.h"

#include <algorithm>
#include <cmath>

#include "fishing/sound_lines.h"
#include "platform/platform.h"

namespace fishing {
namespace {

// Splashes the pixels saw are learnt from once this many agree; a sound's spectrum may then
// differ from theirs by this much on average over the bands.
constexpr int kLearnedToCompare = 2;
constexpr double kMostProfileDifferenceDb = 6.0;
// A splash heard this near the moment the pixels saw one is that one.
constexpr std::int64_t kSeenBeforeHeardMs = 300;
constexpr std::int64_t kHeardBeforeSeenMs = 1500;

}  // namespace

Hearing::Hearing(std::unique_ptr<platform::SoundListener> listener) : listener_(std::move(listener)) {
    heard_.reserve(64);
    fresh_.reserve(16);
}

bool Hearing::Listening() const {
    return listener_ && listener_->Source() != platform::SoundSource::None;
}

std::string Hearing::StartLine() const {
    if (!listener_)
        return "Cannot listen for the splash: no sound device. Fishing by sight alone.\n";
    const std::string device = listener_->DeviceName();
    switch (listener_->Source()) {
        case platform::SoundSource::GameProcess:
            return "Listening for the splash: only the game's own sound.\n";
        case platform::SoundSource::DefaultOutput:
            return "Listening for the splash: everything the default output (" + device +
                   ") plays; other sounds there are told apart.\n";
        case platform::SoundSource::OutputMonitor:
            return "Listening for the splash: " + device + ", everything the default output plays.\n";
        case platform::SoundSource::None:
            break;
    }
    return "Cannot listen for the splash: " + device + ". Fishing by sight alone.\n";
}

void Hearing::WaitForSound() {
    constexpr std::int64_t kEnoughMs = 1000, kLongestWaitMs = 4000;
    const std::int64_t start = platform::Clock();
    while (Listening() && platform::Clock() - start < kLongestWaitMs) {
        Listen();
        if (firstHeardMs_ >= 0 && lastHeardMs_ - firstHeardMs_ >= kEnoughMs)
            return;
        platform::Sleep(20);
    }
}

void Hearing::Cast(std::int64_t atMs) {
    Listen();  // what came before the cast is not this cast's
    castAt_ = atMs;
    heard_.clear();
    castPlop_.reset();
    bite_.reset();
}

bool Hearing::IsOurs(const HeardSound& splash) const {
    if (learned_ >= kLearnedToCompare) {
        double difference = 0;
        for (int b = 0; b < HeardSound::kProfileBands; ++b)
            difference +=
                std::abs(splash.profileDb[static_cast<std::size_t>(b)] - learnedProfile_[static_cast<std::size_t>(b)]) /
                HeardSound::kProfileBands;
        if (difference > kMostProfileDifferenceDb)
            return false;
    }
    if (learned_ > 0)
        return splash.levelDb >= learnedDb_ - kOwnSplashToleranceDb;
    if (plopDb_)
        return splash.levelDb >= *plopDb_ + kSplashOverPlopDb - kOwnSplashToleranceDb;
    // Nothing to compare with but the splashes heard before: ours is the loudest of them.
    return splash.levelDb >= kLoneSplashMinDb &&
           (!loudestSplashDb_ || splash.levelDb >= *loudestSplashDb_ - kOwnSplashToleranceDb);
}

std::optional<std::int64_t> Hearing::Listen() {
    if (!listener_)
        return std::nullopt;
    fresh_.clear();
    listener_->Drain([&](const platform::SoundBlock& block) {
        // Sound before a gap does not lead into what follows it: no onset is measured across one.
        if (block.discontinuous)
            detector_.Reset();
        detector_.Feed(block.samples, block.frames, block.channels, block.rate, block.firstMs, fresh_);
        lastHeardMs_ = block.firstMs + static_cast<std::int64_t>(block.frames) * 1000 / std::max(1, block.rate);
        if (firstHeardMs_ < 0)
            firstHeardMs_ = block.firstMs;
    });
    TakeSoundChanges();
    if (castAt_ < 0)
        return std::nullopt;
    for (const HeardSound& sound : fresh_) {
        if (sound.onsetMs < castAt_) {
            if (sound.kind == HeardSound::Kind::Splash)
                loudestSplashDb_ = std::max(loudestSplashDb_.value_or(sound.levelDb), sound.levelDb);
            continue;
        }
        heard_.push_back(sound);
        // Our plop: the loudest one soon after the cast.
        if (sound.kind == HeardSound::Kind::Plop && sound.onsetMs - castAt_ <= kPlopWithinMs &&
            (!castPlop_ || sound.levelDb > castPlop_->levelDb)) {
            castPlop_ = sound;
            plopDb_ = sound.levelDb;
        }
    }
    if (bite_)
        return bite_;
    // A splash is judged once this cast's plop is known, or the plop's time has passed.
    if (!castPlop_ && lastHeardMs_ - castAt_ < kPlopWithinMs)
        return std::nullopt;
    for (const HeardSound& sound : heard_) {
        if (sound.kind != HeardSound::Kind::Splash || (castPlop_ && sound.onsetMs <= castPlop_->onsetMs) ||
            sound.onsetMs < castAt_ + kNoBiteWithinMs)
            continue;
        const bool ours = IsOurs(sound);
        loudestSplashDb_ = std::max(loudestSplashDb_.value_or(sound.levelDb), sound.levelDb);
        if (ours) {
            bite_ = sound.onsetMs;
            break;
        }
    }
    return bite_;
}

bool Hearing::ConfirmSeen(std::int64_t atMs) {
    Listen();
    const HeardSound* match = nullptr;
    for (const HeardSound& sound : heard_) {
        if (sound.kind == HeardSound::Kind::Splash && sound.onsetMs >= atMs - kHeardBeforeSeenMs &&
            sound.onsetMs <= atMs + kSeenBeforeHeardMs && (!match || sound.levelDb > match->levelDb))
            match = &sound;
    }
    if (!match)
        return false;
    // Learnt only from what passes for ours already: the splash heard there may be a farther one
    // when ours was lost under it.
    if ((learned_ > 0 || plopDb_) && !IsOurs(*match))
        return true;
    // A running mean of what the pixels confirmed.
    ++learned_;
    learnedDb_ += (match->levelDb - learnedDb_) / learned_;
    for (int b = 0; b < HeardSound::kProfileBands; ++b) {
        double& learnt = learnedProfile_[static_cast<std::size_t>(b)];
        learnt += (match->profileDb[static_cast<std::size_t>(b)] - learnt) / learned_;
    }
    return true;
}

void Hearing::TakeSoundChanges() {
    while (const std::optional<platform::SoundChange> change = listener_->TakeChange()) {
        changes_.push_back(SoundChangeLine(*change));
        if (change->kind == platform::SoundChange::Kind::Gone)
            detector_.Reset();
    }
}

std::optional<std::string> Hearing::TakeChangeLine() {
    if (changes_.empty())
        return std::nullopt;
    std::string line = changes_.front();
    changes_.erase(changes_.begin());
    return line;
}

}  // namespace fishing
