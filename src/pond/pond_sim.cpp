#include "pond/pond_sim.h"

#include <algorithm>

namespace pond {
namespace {

constexpr int kVirtualShift = 16;

// The model's colours on a simulated window, limited to its client area so the frame stays.
class SurfaceCanvas : public Canvas {
  public:
    SurfaceCanvas(sim::Surface& surface, const Rect& client) : surface_(surface), client_(client) {}
    void Fill(const Rect& r, Color c) override {
        const Rect clipped{std::max(r.left, client_.left), std::max(r.top, client_.top),
                           std::min(r.right, client_.right), std::min(r.bottom, client_.bottom)};
        if (!clipped.Empty())
            surface_.FillRect(clipped, sim::Rgb(c.r, c.g, c.b));
    }
    void Plot(int x, int y, Color c) override {
        if (x >= client_.left && x < client_.right && y >= client_.top && y < client_.bottom) {
            surface_.Set(x, y, sim::Rgb(c.r, c.g, c.b));
        }
    }

  private:
    sim::Surface& surface_;
    Rect client_;
};

// Another program's sound on the same output.
class OtherProgram : public sim::SoundMaker {
  public:
    OtherProgram(Noise noise, std::uint64_t seed, const GameSound& game) : noise_(noise), seed_(seed), game_(game) {}
    void MixSound(float* out, int frames, int rate, int channels, std::int64_t firstFrame) override {
        if (!mix_ || mix_->Rate() != rate || mix_->Channels() != channels)
            mix_ = OtherProgramSound(rate, channels, noise_, seed_, game_);
        mix_->SkipTo(firstFrame);
        mix_->Render(out, frames);
    }

  private:
    Noise noise_;
    std::uint64_t seed_;
    GameSound game_;
    std::optional<SoundMix> mix_;
};

}  // namespace

void SimPondContent::MixSound(float* out, int frames, int rate, int channels, std::int64_t firstFrame) {
    std::lock_guard lock(mutex_);
    // The model is where the clock is; the cues it has are all that can be heard up to now.
    pond_.Advance(sim::Desktop::Get().Now());
    if (!sound_ || sound_->Rate() != rate || sound_->Channels() != channels)
        sound_ = PondSound(rate, channels, pond_.options().noise, pond_.options().seed, pond_.options().sound);
    for (const SoundCue& cue : pond_.TakeSoundCues()) {
        if (cue.kind != SoundKind::Plop || pond_.options().sound.landingPlop)
            sound_->Play(cue.kind, cue.atMs, CueLevelDb(cue.kind, cue.belowDb));
    }
    sound_->SkipTo(firstFrame);
    sound_->Render(out, frames);
}

void SimPondContent::Follow(const sim::WindowState& state) {
    pond_.Advance(state.now);
    pond_.SetPointer(state.pointer);
}

void SimPondContent::Paint(sim::Surface& surface, const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    // The frame is as wide at the bottom as at the sides.
    const Rect client{state.clientOffset.x, state.clientOffset.y, surface.Width() - state.clientOffset.x,
                      surface.Height() - state.clientOffset.x};
    SurfaceCanvas canvas(surface, client);
    pond_.Paint(canvas);
}

void SimPondContent::OnKey(std::uint16_t virtualKey, bool release, const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    if (!release)
        pond_.KeyDown(virtualKey, state.now);
}

void SimPondContent::OnCharacter(wchar_t character, const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    pond_.Character(character, state.now);
}

void SimPondContent::OnMouseButton(platform::MouseButtonAction action, const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    if (action == platform::MouseButtonAction::RightDown) {
        const bool shift = sim::Desktop::Get().IsKeyDown(kVirtualShift);
        pond_.RightClick(state.pointer, shift, state.now);
    }
}

void SimPondContent::OnTime(const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    if (pond_.Closed())
        sim::Desktop::Get().RemoveWindow(state.handle);
}

std::optional<std::uint64_t> SimPondContent::LookVersion(const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    const Pond::Look look = pond_.CurrentLook();
    if (look != versionedLook_) {
        versionedLook_ = look;
        ++lookVersion_;
    }
    return lookVersion_;
}

std::int64_t SimPondContent::NextLookChange(const sim::WindowState& state) {
    std::lock_guard lock(mutex_);
    Follow(state);
    const std::int64_t next = pond_.NextLookChange();
    return next < 0 ? kLookNeverChanges : next;
}

Counters SimPondContent::counters() const {
    std::lock_guard lock(mutex_);
    return pond_.counters();
}

std::vector<int> SimPondContent::catchDelaysMs() const {
    std::lock_guard lock(mutex_);
    return pond_.catchDelaysMs();
}

std::optional<Rect> SimPondContent::HotArea() const {
    std::lock_guard lock(mutex_);
    return pond_.HotArea();
}

Pond::BobberState SimPondContent::bobberState() const {
    std::lock_guard lock(mutex_);
    return pond_.bobberState();
}

std::int64_t SimPondContent::biteTime() const {
    std::lock_guard lock(mutex_);
    return pond_.biteTime();
}

std::optional<Rect> SimPond::HotAreaOnScreen() const {
    auto hot = HotArea();
    if (!hot)
        return std::nullopt;
    const Rect outer = sim::Desktop::Get().WindowRect(handle);
    return Rect{hot->left + outer.left, hot->top + outer.top, hot->right + outer.left, hot->bottom + outer.top};
}

SimPond AddSimPond(const Options& options, const Rect& outer, Point clientOffset) {
    SimPond pond;
    pond.content = std::make_shared<SimPondContent>(options);
    pond.handle = sim::Desktop::Get().AddWindow(kWindowTitle, outer, clientOffset, pond.content);
    sim::Desktop::Get().AddSoundMaker(pond.handle, pond.content);
    if (options.noise == Noise::Music || options.noise == Noise::Voice || options.noise == Noise::Drums)
        sim::Desktop::Get().AddSoundMaker(platform::kNoWindow,
                                          std::make_shared<OtherProgram>(options.noise, options.seed, options.sound));
    return pond;
}

}  // namespace pond
