// Hotkeys read from the keyboard's state, whichever program is in front: each press acts once,
// when its key goes down, and never while Alt, Ctrl or a Windows key is held (Alt+F4 closes the
// program in front, Ctrl+F5 reloads a browser page: neither is meant for us).
//
// The keys are looked at in passes a few milliseconds apart. A press that begins and ends between
// two looks still counts: the system remembers that the key went down since the last look (Wine
// answers from a cache for up to 50 ms, longer than a quick tap).
#pragma once

#include <functional>
#include <vector>

#include "platform/platform.h"

namespace input {

class HotkeyPresses {
  public:
    using Look = std::function<platform::KeyLook(int virtualKey)>;

    explicit HotkeyPresses(std::vector<int> keys, Look look = platform::LookAtKey);

    // Looks at every key once and returns the keys pressed since the last pass, in the order they
    // were given. The first pass only learns which keys are held (a key held while the program
    // starts, F4 that restarted it for one, is not a new press).
    std::vector<int> Pass();

    // True while a hotkey was held at the last pass.
    bool AnyHeld() const;

  private:
    std::vector<int> keys_;
    Look look_;
    std::vector<bool> wasDown_;
    bool modifierWasDown_ = false;
    bool firstPass_ = true;
};

}  // namespace input
