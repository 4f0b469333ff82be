// The bags, the loot window and the game's error line: what a catch leaves when the bags are full.
#include <algorithm>

#include "pond/pond.h"

namespace pond {

void Pond::LootCatch(bool shiftDown) {
    // Without Shift the fish is only hooked; the pond keeps no loot window for it.
    if (!shiftDown)
        return;
    if (options_.bags && fishInBags_ >= *options_.bags) {
        ++counters_.notTaken;
        lootOpen_ = true;
        ShowError(kInventoryFullText);
        return;
    }
    ++fishInBags_;
    ++counters_.looted;
}

void Pond::ShowError(const char* text) {
    errorText_ = text;
    errorAt_ = now_;
}

int Pond::ErrorPhase() const {
    if (errorAt_ < 0 || now_ < errorAt_)
        return -1;
    const std::int64_t age = now_ - errorAt_;
    if (age < kErrorShowsMs)
        return 0;
    const std::int64_t step = 1 + (age - kErrorShowsMs) / kErrorFadeStepMs;
    return step <= kErrorFadeSteps ? static_cast<int>(step) : -1;
}

std::int64_t Pond::NextErrorChange() const {
    if (ErrorPhase() < 0)
        return -1;
    const std::int64_t fadeStart = errorAt_ + kErrorShowsMs;
    if (now_ < fadeStart)
        return fadeStart;
    return fadeStart + ((now_ - fadeStart) / kErrorFadeStepMs + 1) * kErrorFadeStepMs;
}

}  // namespace pond
