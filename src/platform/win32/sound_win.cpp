// Listening on Windows. The WASAPI listener (process loopback, endpoint loopback, a monitor
// capture endpoint) is not in this build yet: the session says so and fishes by sight.
#include "platform/sound.h"

namespace platform {
namespace {

class NoSound : public SoundListener {
  public:
    SoundSource Source() const override { return SoundSource::None; }
    std::string DeviceName() const override { return "this build of Quorvel does not listen to sound yet"; }
    void Drain(const std::function<void(const SoundBlock&)>&) override {}
    std::optional<bool> TakeDeviceChange() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<SoundListener> ListenToGame(WindowHandle) {
    return std::make_unique<NoSound>();
}

}  // namespace platform
