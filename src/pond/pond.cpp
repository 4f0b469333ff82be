#include "pond/pond.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "pond/pond_look.h"
#include "pond/pond_text.h"

namespace pond {
namespace {

// Keys that put nothing into a field: the modifiers, which only change what the others type, and
// the function keys (a player's hotkeys). The login screen does not count them.
bool TypesNothing(std::uint16_t virtualKey) {
    return virtualKey == 0x10 || virtualKey == 0x11 || virtualKey == 0x12 || (virtualKey >= 0xA0 && virtualKey <= 0xA5) ||
           (virtualKey >= 0x70 && virtualKey <= 0x87);
}

constexpr std::uint16_t kEnterKey = 0x0D;
constexpr char kLogoutCommand[] = "/logout";

}  // namespace

const char* SceneName(Scene scene) {
    switch (scene) {
        case Scene::Dark:
            return "dark";
        case Scene::Bright:
            return "bright";
        case Scene::Dusk:
            return "dusk";
        case Scene::Sunlit:
            return "sunlit";
        case Scene::Pale:
            return "pale";
    }
    return "dark";
}

std::optional<Scene> SceneFromName(const std::string& name) {
    for (Scene scene : {Scene::Dark, Scene::Bright, Scene::Dusk, Scene::Sunlit, Scene::Pale}) {
        if (name == SceneName(scene))
            return scene;
    }
    return std::nullopt;
}

bool IsGameLike(Scene scene) {
    return scene == Scene::Dusk || scene == Scene::Sunlit || scene == Scene::Pale;
}

bool ReachesDarkThreshold(Color c) {
    return c.r >= 180 && c.g >= 180 && c.b >= 180;
}
bool ReachesBrightThreshold(Color c) {
    return c.r >= 230 && c.g >= 230 && c.b >= 235;
}

std::string FormatCounters(const Counters& c) {
    const std::pair<const char*, int> lines[] = {
        {"casts", c.casts},   {"landed", c.landed},   {"bites", c.bites},       {"caught", c.caught},
        {"looted", c.looted}, {"early", c.early},     {"escaped", c.escaped},   {"missed", c.missed},
        {"jumps", c.jumps},   {"whispers", c.whispers}, {"logout", c.logouts}, {"login_keys", c.loginKeys},
        {"not_taken", c.notTaken}};
    std::string out;
    for (const auto& [key, value] : lines)
        out += std::string(key) + "=" + std::to_string(value) + "\n";
    for (const std::string& text : c.chats)
        out += "chat=" + text + "\n";
    return out + FormatLureCounters(c.lure);
}

void BufferCanvas::Fill(const Rect& area, Color c) {
    const int x0 = std::max(area.left, 0), x1 = std::min(area.right, width_);
    const int y0 = std::max(area.top, 0), y1 = std::min(area.bottom, height_);
    for (int y = y0; y < y1; ++y) {
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0, std::max(0, x1 - x0), c);
    }
}

void BufferCanvas::Plot(int x, int y, Color c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

// splitmix64: small, fast and the same on every compiler.
std::uint64_t PondRandom::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int PondRandom::Between(int low, int high) {
    if (high <= low)
        return low;
    return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
}

Pond::Pond(const Options& options) : options_(options), random_(options.seed), lure_(options.lure) {
    // The ripples belong to the scene, not to the seed: every pond looks the same until a cast.
    PondRandom scenery(0x51CE5EEDull);
    for (int i = 0; i < 160; ++i) {
        ripples_.push_back({scenery.Between(0, 1023), scenery.Between(kShoreBottom + 4, 767), scenery.Between(8, 40)});
    }
}

void Pond::Advance(std::int64_t now) {
    now_ = std::max(now_, now);
    lure_.Advance(now_);
    counters_.lure = lure_.counters();
    if (options_.disconnectAtMs && now_ >= *options_.disconnectAtMs && !loginScreen_)
        ShowLoginScreen();
    if (!whisperCounted_ && WhisperPhase() >= 0) {
        whisperCounted_ = true;
        ++counters_.whispers;
    }
    if (loginScreen_)
        return;
    if (state_ == BobberState::Flying && now_ >= landAt_) {
        state_ = BobberState::Floating;
        ++counters_.landed;
        soundCues_.push_back({SoundKind::Plop, landAt_});
    }
    if (state_ == BobberState::Floating && now_ >= biteAt_) {
        state_ = BobberState::Splashing;
        ++counters_.bites;
        soundCues_.push_back({SoundKind::Splash, biteAt_});
    }
    if (state_ == BobberState::Splashing && now_ >= escapeTime()) {
        state_ = BobberState::None;
        ++counters_.escaped;
        ShowError(kFishGotAwayText);
    }
}

void Pond::ShowLoginScreen() {
    // The world is gone: no bobber, no fish, no chat; only the account-name field takes keys.
    if (state_ == BobberState::Splashing)
        ++counters_.escaped;
    state_ = BobberState::None;
    chatOpen_ = false;
    chatText_.clear();
    lootOpen_ = false;
    errorAt_ = -1;
    loginScreen_ = true;
}

void Pond::KeyDown(std::uint16_t virtualKey, std::int64_t now) {
    Advance(now);
    if (loginScreen_) {
        counters_.loginKeys += !TypesNothing(virtualKey);
        return;
    }
    if (virtualKey == kEnterKey) {
        // Enter opens the chat entry line, and sends what it holds.
        if (!chatOpen_) {
            chatOpen_ = true;
            return;
        }
        chatOpen_ = false;
        if (chatText_ == kLogoutCommand) {
            ++counters_.logouts;
            ShowLoginScreen();
        } else if (!chatText_.empty()) {
            counters_.chats.push_back(chatText_);
        }
        chatText_.clear();
        return;
    }
    // While the chat entry line is open, keys type into it and act on nothing else.
    if (chatOpen_)
        return;
    constexpr std::uint16_t kEscapeKey = 0x1B;
    if (virtualKey == kJumpKey || virtualKey == kEscapeKey)
        lootOpen_ = false;  // moving closes the loot window, as Escape does
    if (LureKeyDown(virtualKey))
        return;
    if (virtualKey == kJumpKey) {
        ++counters_.jumps;
    } else if (virtualKey == kCastKey) {
        // A new cast reels the old line in; a fish that was on it gets away.
        if (state_ == BobberState::Splashing)
            ++counters_.escaped;
        ++counters_.casts;
        ++castIndex_;
        const int left = random_.Between(kLandingArea.left, kLandingArea.right - kHotWidth);
        const int top = options_.firstRowLanding
                            ? kLandingArea.top
                            : random_.Between(kLandingArea.top, kLandingArea.bottom - kHotHeight);
        hot_ = {left, top, left + kHotWidth, top + kHotHeight};
        landAt_ = now_ + options_.landMs;
        biteAt_ = DrawBiteTime(now_);
        if (options_.rival)
            soundCues_.push_back({SoundKind::Splash, biteAt_ + options_.rival->gapMs, options_.rival->belowDb});
        state_ = BobberState::Flying;
        Advance(now_);
    }
}

void Pond::Character(wchar_t character, std::int64_t now) {
    Advance(now);
    if (character < 0x20 || character == 0x7F)
        return;
    // The pond's font has no letters beyond ASCII; such a character shows as a block.
    const char typed = character < 0x80 ? static_cast<char>(character) : '\x7F';
    std::string* line = loginScreen_ ? &accountText_ : chatOpen_ ? &chatText_ : nullptr;
    if (line && line->size() < kMostTypedCharacters)
        *line += typed;
}

int Pond::WhisperPhase() const {
    if (!options_.whisperAtMs || now_ < *options_.whisperAtMs)
        return -1;
    const std::int64_t age = now_ - *options_.whisperAtMs;
    if (age < kWhisperShowsMs)
        return 0;
    const std::int64_t step = 1 + (age - kWhisperShowsMs) / kWhisperFadeStepMs;
    return step <= kWhisperFadeSteps ? static_cast<int>(step) : -1;
}

std::int64_t Pond::DrawBiteTime(std::int64_t castAt) {
    if (const auto& range = options_.biteRange)
        return landAt_ + random_.Between(range->minMs, range->maxMs);
    constexpr int kChoices = static_cast<int>(std::size(kGameBiteMs));
    // A landing slower than the bite lets the fish bite as the bobber lands.
    return std::max(landAt_, castAt + kGameBiteMs[random_.Between(0, kChoices - 1)]);
}

std::int64_t Pond::escapeTime() const {
    if (const auto& range = options_.biteRange)
        return biteAt_ + SplashShowsMs() + range->graceMs;
    return biteAt_ + kGameCatchWindowMs;
}

void Pond::RightClick(Point windowPosition, bool shiftDown, std::int64_t now) {
    Advance(now);
    pointer_ = windowPosition;
    const auto hot = HotArea();
    if (!hot || !Contains(*hot, windowPosition)) {
        ++counters_.missed;
        return;
    }
    if (state_ == BobberState::Floating) {
        ++counters_.early;
        ShowError(kNoFishHookedText);
    } else {
        ++counters_.caught;
        catchDelaysMs_.push_back(static_cast<int>(now - biteAt_));
        LootCatch(shiftDown);
    }
    state_ = BobberState::None;
}

std::vector<SoundCue> Pond::TakeSoundCues() {
    return std::exchange(soundCues_, {});
}

std::optional<Rect> Pond::HotArea() const {
    if (state_ == BobberState::Floating || state_ == BobberState::Splashing)
        return hot_;
    return std::nullopt;
}

bool Pond::Hovering() const {
    const auto hot = HotArea();
    return hot && Contains(*hot, pointer_);
}

std::int64_t Pond::SplashPhase() const {
    if (state_ != BobberState::Splashing || now_ >= biteAt_ + SplashShowsMs())
        return -1;
    return (now_ - biteAt_) / kSplashPhaseMs;
}

int Pond::SplashShowsMs() const {
    if (options_.splashMs)
        return *options_.splashMs;
    return IsGameLike(options_.scene) ? kGameLikeSplashMs : 3000;
}

std::int64_t Pond::MotionPhase() const {
    // Pale water shimmers all the time; elsewhere only a bobber on the water moves.
    if (loginScreen_ || !IsGameLike(options_.scene) || (options_.scene != Scene::Pale && !HotArea()))
        return -1;
    return now_ / kMotionPhaseMs;
}

int Pond::BobOffset() const {
    const std::int64_t phase = MotionPhase();
    return phase < 0 ? 0 : kBobOffsets[phase % std::size(kBobOffsets)];
}

Pond::Look Pond::CurrentLook() const {
    const int errorPhase = ErrorPhase();
    Look look{state_,     castIndex_,   Hovering(),   SplashPhase(), MotionPhase(), WhisperPhase(),
              chatOpen_,  chatText_,    loginScreen_, accountText_,  lootOpen_,     errorPhase,
              errorPhase >= 0 ? errorText_ : std::string(),          counters_};
    look.lure = lure_.CurrentLook();
    return look;
}

std::int64_t Pond::NextLookChange() const {
    std::int64_t next = -1;
    // Every time below that is still to come; the bobber's are, in the state that names them.
    const auto soonest = [&](std::int64_t at) {
        if (at > now_)
            next = next < 0 ? at : std::min(next, at);
    };
    if (options_.closeAtMs)
        soonest(*options_.closeAtMs);
    if (options_.disconnectAtMs && !loginScreen_)
        soonest(*options_.disconnectAtMs);
    if (options_.whisperAtMs) {
        const std::int64_t at = *options_.whisperAtMs, fadeStart = at + kWhisperShowsMs;
        if (now_ < fadeStart) {
            soonest(now_ < at ? at : fadeStart);
        } else if (WhisperPhase() >= 0) {
            soonest(fadeStart + ((now_ - fadeStart) / kWhisperFadeStepMs + 1) * kWhisperFadeStepMs);
        }
    }
    soonest(lure_.NextLookChange());
    if (loginScreen_)
        return next;
    soonest(NextErrorChange());
    switch (state_) {
        case BobberState::None:
            break;
        case BobberState::Flying:
            soonest(landAt_);
            break;
        case BobberState::Floating:
            soonest(biteAt_);
            break;
        case BobberState::Splashing: {
            const std::int64_t escape = escapeTime(), splashEnd = biteAt_ + SplashShowsMs();
            if (now_ >= splashEnd) {
                soonest(escape);
            } else {
                const std::int64_t nextPhase = biteAt_ + (SplashPhase() + 1) * kSplashPhaseMs;
                soonest(std::min({nextPhase, splashEnd, escape}));
            }
            break;
        }
    }
    if (MotionPhase() >= 0)
        soonest((MotionPhase() + 1) * kMotionPhaseMs);
    return next;
}

}  // namespace pond
