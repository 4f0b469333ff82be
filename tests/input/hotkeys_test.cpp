// Hotkey presses from passes over the key state: once per press, never with a modifier held.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "input/hotkeys.h"

namespace {

constexpr int kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF5 = 0x74;
constexpr int kShift = 0x10, kCtrl = 0x11, kAlt = 0x12, kLeftAlt = 0xA4, kRightCtrl = 0xA3, kWin = 0x5B;

// What one pass sees: for each key it names, 'D' held now, 'T' tapped since the last look (pressed
// and already released), 'H' held now and also pressed again since; keys not named are up.
using PassLooks = std::map<int, char>;

struct Case {
    std::string name;
    std::vector<PassLooks> passes;
    std::vector<std::vector<int>> expected;  // the presses after each pass
};

TEST(HotkeyPresses, ActOncePerPressAndNeverWithAModifier) {
    const std::vector<Case> cases = {
        {"held over many passes acts once", {{}, {{kF3, 'D'}}, {{kF3, 'D'}}, {{kF3, 'D'}}, {}}, {{}, {kF3}, {}, {}, {}}},
        {"a held key that repeats acts once", {{}, {{kF5, 'D'}}, {{kF5, 'H'}}, {{kF5, 'H'}}, {{kF5, 'T'}}}, {{}, {kF5}, {}, {}, {}}},
        {"a tap between two looks acts", {{}, {{kF2, 'T'}}, {}}, {{}, {kF2}, {}}},
        {"press, release, press acts twice", {{}, {{kF3, 'D'}}, {}, {{kF3, 'D'}}}, {{}, {kF3}, {}, {kF3}}},
        {"held at the first pass is not a press", {{{kF4, 'D'}}, {{kF4, 'D'}}, {}, {{kF4, 'D'}}}, {{}, {}, {}, {kF4}}},
        {"tapped before the first pass is not a press", {{{kF2, 'T'}}, {}}, {{}, {}}},
        {"Alt+F4", {{}, {{kAlt, 'D'}}, {{kAlt, 'D'}, {kF4, 'D'}}, {{kF4, 'D'}}, {}}, {{}, {}, {}, {}, {}}},
        {"Alt and F4 both tapped between looks", {{}, {{kAlt, 'T'}, {kF4, 'T'}}}, {{}, {}}},
        // Wine keeps the press since the last look for the left or right key alone.
        {"left Alt and F4 tapped between looks", {{}, {{kLeftAlt, 'T'}, {kF4, 'T'}}}, {{}, {}}},
        {"right Ctrl held with F5", {{}, {{kRightCtrl, 'D'}, {kF5, 'D'}}}, {{}, {}}},
        {"Ctrl released right after F5 went down", {{}, {{kCtrl, 'D'}}, {{kF5, 'D'}}}, {{}, {}, {}}},
        {"a Windows key", {{}, {{kWin, 'D'}, {kF2, 'D'}}}, {{}, {}}},
        {"Shift does not hold a hotkey back", {{}, {{kShift, 'D'}, {kF5, 'D'}}}, {{}, {kF5}}},
        {"after the modifier is gone keys act again",
         {{}, {{kCtrl, 'D'}, {kF5, 'D'}}, {}, {}, {{kF5, 'D'}}},
         {{}, {}, {}, {}, {kF5}}},
        {"two keys in one pass act in order", {{}, {{kF5, 'D'}, {kF2, 'T'}}}, {{}, {kF2, kF5}}},
    };
    for (const Case& c : cases) {
        size_t pass = 0;
        const auto look = [&](int key) {
            const auto it = c.passes[pass].find(key);
            const char state = it == c.passes[pass].end() ? 'U' : it->second;
            return platform::KeyLook{state == 'D' || state == 'H', state == 'T' || state == 'H' || state == 'D'};
        };
        input::HotkeyPresses hotkeys({kF2, kF3, kF4, kF5}, look);
        for (pass = 0; pass < c.passes.size(); ++pass)
            EXPECT_EQ(hotkeys.Pass(), c.expected[pass]) << c.name << ", pass " << pass;
    }
}

TEST(HotkeyPresses, HeldTellsWhetherAHotkeyIsDown) {
    bool down = false;
    input::HotkeyPresses hotkeys({kF2}, [&](int key) { return platform::KeyLook{key == kF2 && down, false}; });
    hotkeys.Pass();
    EXPECT_FALSE(hotkeys.AnyHeld());
    down = true;
    hotkeys.Pass();
    EXPECT_TRUE(hotkeys.AnyHeld());
}

}  // namespace
