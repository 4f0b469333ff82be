#include "fishing/hearing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fishing/sound_lines.h"
#include "platform/platform.h"

namespace fishing {
namespace {

// Splashes taken are learnt from once this many agree; a sound's spectrum may then differ from
// theirs by this much on average over the bands.
constexpr int kLearnedToCompare = 2;
constexpr double kMostProfileDifferenceDb = 6.0;
constexpr int kLeastBandsToCompare = 3;
// A splash heard this near the moment the pixels saw one is that one.
constexpr std::int64_t kSeenBeforeHeardMs = 300;
constexpr std::int64_t kHeardBeforeSeenMs = 1500;
// The level taken as ours moves half-way to each splash taken, and up by at most this much at a
// time: one loud outlier (thunder, a door) moves it little, and a lower volume is followed within
// two casts.
constexpr double kLearnRate = 0.5;
constexpr double kMostRiseDb = 6.0;
// What plays on and on falling by more than this since ours was learnt lowers ours as much (the
// game turned down, a call ducking it); its rising (rain, music) never raises it.
constexpr double kBackgroundSlackDb = 2.0;
// A fall counts once it has held for kSteadyBackgrounds looks this far apart: the game turned down
// stays down, a voice's pause or a break in the music is soon over.
constexpr std::int64_t kBackgroundEveryMs = 500;
// Without a reference, a later splash this much louder than the one held is ours; closer than
// this, the two cannot be told apart.
constexpr double kClearlyLouderDb = 3.0;
// A plop-shaped sound heard outside a landing window this recently makes plops untrustworthy.
constexpr std::int64_t kStrayPlopMemoryMs = 10000;
// This many casts in a row that took nothing and heard one splash only, judged too quiet, all within
// this much of each other: the game was turned down (with nothing playing on to show it), and that is ours now.
constexpr std::size_t kQuietCastsToFollow = 2;
constexpr double kQuietCastsAgreeDb = 3.0;

std::string Dbfs(double db) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", db);
    return text;
}

std::string Describe(const HeardSound& splash) {
    return "A splash (" + Dbfs(splash.meanPowerDb) + " dBFS mean power, peak " + Dbfs(splash.peakDb) + " dBFS)";
}

}  // namespace

void ShowOnView(const HearingMeter& meter, SessionView& view) {
    constexpr double kUnderOursDb = 30, kOverOursDb = 10, kLowestDb = -80, kHighestDb = -10;
    const double low = meter.oursDb ? *meter.oursDb - kUnderOursDb : kLowestDb;
    const double high = meter.oursDb ? *meter.oursDb + kOverOursDb : kHighestDb;
    view.listening = true;
    view.level = meter.levelDb ? std::clamp((*meter.levelDb - low) / (high - low), 0.0, 1.0) : 0.0;
    view.oursLevel = meter.oursDb ? kUnderOursDb / (kUnderOursDb + kOverOursDb) : 0.0;
    view.heard = meter.heard;
    view.rejected = meter.rejected;
}

Hearing::Hearing(std::unique_ptr<platform::SoundListener> listener) : listener_(std::move(listener)) {
    fresh_.reserve(16);
    waiting_.reserve(16);
    castSplashes_.reserve(32);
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
    if (castAt_ >= 0) {
        // (a cast with more splashes than that one may have heard only farther ones)
        if (!bite_ && castQuietestRejectDb_ && castJudged_ == 1)
            quietCasts_.push_back(*castQuietestRejectDb_);
        else
            quietCasts_.clear();
        if (quietCasts_.size() >= kQuietCastsToFollow) {
            const auto [low, high] = std::minmax_element(quietCasts_.begin(), quietCasts_.end());
            if (*high - *low <= kQuietCastsAgreeDb) {
                oursDb_ = *high;
                oursBackgroundDb_ = detector_.BackgroundPowerDb();
                changes_.push_back("The last " + std::to_string(quietCasts_.size()) +
                                   " casts heard only quieter splashes than before: the game's sound was turned down? "
                                   "Splashes of " + Dbfs(*high) + " dBFS mean power are taken as ours from now on.\n");
            }
            quietCasts_.erase(quietCasts_.begin());
        }
    }
    castQuietestRejectDb_.reset();
    castJudged_ = 0;
    castAt_ = atMs;
    castPlop_.reset();
    castPlops_ = 0;
    waiting_.clear();
    held_.reset();
    castSplashes_.clear();
    bite_.reset();
    rejected_ = false;
}

bool Hearing::PlopTrusted() const {
    return castPlop_ && castPlops_ == 1 && castAt_ - strayPlopMs_ > kStrayPlopMemoryMs;
}

void Hearing::FollowBackground() {
    const std::optional<double> background = detector_.BackgroundPowerDb();
    if (!background || lastHeardMs_ - backgroundSeenMs_ < kBackgroundEveryMs)
        return;
    backgroundSeenMs_ = lastHeardMs_;
    backgrounds_[static_cast<std::size_t>(backgroundsSeen_ % kSteadyBackgrounds)] = *background;
    ++backgroundsSeen_;
}

std::optional<double> Hearing::SteadyBackgroundDb() const {
    if (backgroundsSeen_ < kSteadyBackgrounds)
        return detector_.BackgroundPowerDb();
    return *std::max_element(backgrounds_.begin(), backgrounds_.end());
}

std::optional<double> Hearing::ExpectedDb(const HeardSound* splash) const {
    std::optional<double> expected = oursDb_;
    const std::optional<double> background = SteadyBackgroundDb();
    if (expected && oursBackgroundDb_ && background && *oursBackgroundDb_ - *background > kBackgroundSlackDb)
        *expected -= *oursBackgroundDb_ - *background - kBackgroundSlackDb;
    // (not for a splash heard only on its high band, over music, a voice or drums: a plop-shaped
    // sound among them may be theirs, and a quiet hiss of a voice would then pass for ours)
    if (PlopTrusted() && !(expected && splash && splash->profileFromBand > 0)) {
        // Our own plop tells the volume of this very cast: trusted over a reference it contradicts.
        const double fromPlop = castPlop_->meanPowerDb + kSplashOverPlopDb;
        if (!expected || std::abs(fromPlop - *expected) > kOwnSplashToleranceDb)
            expected = fromPlop;
    }
    return expected;
}

bool Hearing::ProfileDiffers(const HeardSound& splash) const {
    // Compared on the bands that tell both this sound and the splashes taken, by their shape (a
    // profile is relative to its loudest band, which may be one the other does not count).
    std::array<double, HeardSound::kProfileBands> difference{};
    int compared = 0;
    double mean = 0;
    for (int b = std::max(0, splash.profileFromBand); b < HeardSound::kProfileBands; ++b) {
        const auto band = static_cast<std::size_t>(b);
        if (learnedBands_[band] < kLearnedToCompare)
            continue;
        difference[band] = splash.profileDb[band] - learnedProfile_[band];
        mean += difference[band];
        ++compared;
    }
    if (compared < kLeastBandsToCompare)
        return false;
    // (a sound heard on the whole is relative to its own loudest band, as the splashes taken are
    // while none was heard on its high band alone)
    mean = splash.profileFromBand > 0 || learnedOnHigh_ ? mean / compared : 0;
    double apart = 0;
    for (int b = std::max(0, splash.profileFromBand); b < HeardSound::kProfileBands; ++b) {
        const auto band = static_cast<std::size_t>(b);
        if (learnedBands_[band] >= kLearnedToCompare)
            apart += std::abs(difference[band] - mean) / compared;
    }
    return apart > kMostProfileDifferenceDb;
}

void Hearing::NotTaken(const HeardSound& splash, const std::string& why) {
    rejected_ = true;
    changes_.push_back(Describe(splash) + " was not taken: " + why + ".\n");
}

void Hearing::Learn(const HeardSound& splash) {
    std::optional<double> expected = ExpectedDb(&splash);
    // What plays on and on fell, but ours did not with it: that was another program's sound
    // pausing (a voice between words), not the game turned down, and ours stays where it was.
    if (expected && oursDb_ && *expected < *oursDb_ &&
        std::abs(splash.meanPowerDb - *oursDb_) < std::abs(splash.meanPowerDb - *expected))
        expected = oursDb_;
    if (!expected) {
        oursDb_ = splash.meanPowerDb;
    } else {
        oursDb_ = *expected + kLearnRate * std::min(splash.meanPowerDb - *expected, kMostRiseDb);
    }
    oursBackgroundDb_ = detector_.BackgroundPowerDb();
    // (each band by its own splashes; one heard on its high band alone, relative to the learnt
    // profile's level on the bands both count)
    double offset = 0;
    int shared = 0;
    for (int b = std::max(0, splash.profileFromBand); b < HeardSound::kProfileBands; ++b) {
        const auto band = static_cast<std::size_t>(b);
        if (learnedBands_[band] > 0) {
            offset += learnedProfile_[band] - splash.profileDb[band];
            ++shared;
        }
    }
    offset = shared > 0 && splash.profileFromBand > 0 ? offset / shared : 0;
    learnedOnHigh_ = learnedOnHigh_ || splash.profileFromBand > 0;
    for (int b = std::max(0, splash.profileFromBand); b < HeardSound::kProfileBands; ++b) {
        const auto band = static_cast<std::size_t>(b);
        ++learnedBands_[band];
        const double weight = 1.0 / std::min(learnedBands_[band], 4);
        learnedProfile_[band] += (splash.profileDb[band] + offset - learnedProfile_[band]) * weight;
    }
}

void Hearing::Take(const HeardSound& splash) {
    bite_ = splash.onsetMs;
    Learn(splash);
}

void Hearing::Judge(const HeardSound& splash) {
    ++castJudged_;
    if (ProfileDiffers(splash)) {
        NotTaken(splash, "its sound differs from that of the splashes taken before");
        return;
    }
    if (const std::optional<double> expected = ExpectedDb(&splash)) {
        if (splash.meanPowerDb >= *expected - kOwnSplashToleranceDb) {
            Take(splash);
        } else {
            NotTaken(splash, Dbfs(*expected - splash.meanPowerDb) + " dB quieter than ours (" + Dbfs(*expected) +
                                 " dBFS): another player's, farther off");
            castQuietestRejectDb_ = std::max(castQuietestRejectDb_.value_or(splash.meanPowerDb), splash.meanPowerDb);
        }
        return;
    }
    // Nothing to compare with: ours is the loudest splash of the cast. The first is held a moment
    // for a louder one after it.
    if (!held_) {
        held_ = splash;
        return;
    }
    if (splash.meanPowerDb >= held_->meanPowerDb + kClearlyLouderDb) {
        NotTaken(*held_, "a louder one came after it, which was ours");
        held_.reset();
        Take(splash);
    } else if (splash.meanPowerDb > held_->meanPowerDb - kClearlyLouderDb) {
        NotTaken(*held_, "another as loud came after it; which one was ours cannot be told");
        NotTaken(splash, "another as loud came before it; which one was ours cannot be told");
        held_.reset();
        bite_ = -1;  // nothing more this cast: ours was one of them
    } else {
        NotTaken(splash, "quieter than the one heard before it: another player's, farther off");
    }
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
    FollowBackground();
    for (const HeardSound& sound : fresh_) {
        const bool inLanding = castAt_ >= 0 && sound.onsetMs >= castAt_ && sound.onsetMs - castAt_ <= kPlopWithinMs;
        if (sound.kind == HeardSound::Kind::Plop) {
            // Our plop is the landing's: one plop-shaped sound in the landing window. Any other
            // (a drum, a step) says that plops here tell nothing.
            if (inLanding) {
                ++castPlops_;
                if (!castPlop_ || sound.meanPowerDb > castPlop_->meanPowerDb)
                    castPlop_ = sound;
            } else {
                strayPlopMs_ = sound.onsetMs;
            }
            continue;
        }
        if (castAt_ < 0 || sound.onsetMs < castAt_)
            continue;
        castSplashes_.push_back(sound);
        if (bite_)
            continue;
        if (sound.onsetMs < castAt_ + kNoBiteWithinMs) {
            NotTaken(sound, "it came before the line could bite");
            continue;
        }
        waiting_.push_back(sound);
    }
    // A splash is judged once the plop's window has passed (the plop tells how loud ours is).
    if (castAt_ >= 0 && !bite_ && lastHeardMs_ - castAt_ >= kPlopWithinMs) {
        for (const HeardSound& splash : waiting_) {
            if (bite_)
                break;
            Judge(splash);
        }
        waiting_.clear();
        // One held alone long enough with nothing louder after it is ours.
        if (!bite_ && held_ && lastHeardMs_ - held_->onsetMs >= kHoldAloneMs) {
            const HeardSound splash = *held_;
            held_.reset();
            Take(splash);
        }
    }
    if (onMeter_ && lastHeardMs_ >= 0 && (meterShownMs_ < 0 || lastHeardMs_ - meterShownMs_ >= 100)) {
        meterShownMs_ = lastHeardMs_;
        onMeter_(Meter());
    }
    if (bite_ && *bite_ < 0)
        return std::nullopt;
    return bite_;
}

HearingMeter Hearing::Meter() const {
    return {detector_.RecentPowerDb(), ExpectedDb(), bite_ && *bite_ >= 0, rejected_};
}

bool Hearing::ConfirmSeen(std::int64_t atMs) {
    Listen();
    const HeardSound* match = nullptr;
    for (const HeardSound& sound : castSplashes_) {
        if (sound.onsetMs >= atMs - kHeardBeforeSeenMs && sound.onsetMs <= atMs + kSeenBeforeHeardMs &&
            (!match || sound.meanPowerDb > match->meanPowerDb))
            match = &sound;
    }
    if (!match)
        return false;
    // Learnt from only when it passes for ours: the splash heard there may be a farther one that
    // ours was lost under, or what the pixels took for a bite a glint (a change of volume is
    // followed otherwise).
    const std::optional<double> expected = ExpectedDb(match);
    if (bite_ && *bite_ == match->onsetMs)
        return true;  // learnt when it was taken
    if (!expected || match->meanPowerDb >= *expected - kOwnSplashToleranceDb)
        Learn(*match);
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
