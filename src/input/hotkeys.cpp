#include "input/hotkeys.h"

#include <algorithm>
#include <utility>

namespace input {
namespace {

// Ctrl, Alt and the Windows keys, each also by its left and right key: the system (Wine at least)
// remembers a press since the last look only for the left or right key, not for Ctrl or Alt.
constexpr int kModifierKeys[] = {0x11, 0xA2, 0xA3, 0x12, 0xA4, 0xA5, 0x5B, 0x5C};

}  // namespace

HotkeyPresses::HotkeyPresses(std::vector<int> keys, Look look)
    : keys_(std::move(keys)), look_(std::move(look)), wasDown_(keys_.size(), false) {}

std::vector<int> HotkeyPresses::Pass() {
    std::vector<bool> wentDown(keys_.size(), false);
    for (size_t i = 0; i < keys_.size(); ++i) {
        const platform::KeyLook key = look_(keys_[i]);
        wentDown[i] = !wasDown_[i] && (key.down || key.pressedSinceLastLook);
        wasDown_[i] = key.down;
    }
    // The modifiers are looked at after the keys: one held when a key was seen down is still
    // down now, was down at the last pass, or went down since.
    bool modifierDown = false, modifierPressed = false;
    for (int modifier : kModifierKeys) {
        const platform::KeyLook look = look_(modifier);
        modifierDown = modifierDown || look.down;
        modifierPressed = modifierPressed || look.pressedSinceLastLook;
    }
    const bool modifierHeld = modifierDown || modifierPressed || modifierWasDown_;
    modifierWasDown_ = modifierDown;

    std::vector<int> pressed;
    if (!firstPass_ && !modifierHeld) {
        for (size_t i = 0; i < keys_.size(); ++i) {
            if (wentDown[i])
                pressed.push_back(keys_[i]);
        }
    }
    firstPass_ = false;
    return pressed;
}

bool HotkeyPresses::AnyHeld() const {
    return std::find(wasDown_.begin(), wasDown_.end(), true) != wasDown_.end();
}

}  // namespace input
