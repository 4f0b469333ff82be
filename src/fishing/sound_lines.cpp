#include "fishing/sound_lines.h"

#include <cstdio>

namespace fishing {
namespace {

using platform::SoundChange;
using platform::SoundSource;

std::string Seconds(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

constexpr const char* kTurnTheSoundOn =
    "turn the game's sound on, and its \"Sound in Background\" option too, so that it plays while another window "
    "is in front";

std::string NothingLine(const SoundChange& change) {
    const std::string seconds = std::to_string(platform::kNothingForMs / 1000);
    if (change.from == SoundSource::GameProcess) {
        if (change.source == SoundSource::GameProcess)
            return "Nothing heard from the game for " + seconds + " s: " + kTurnTheSoundOn +
                   ". Until a sound comes, bites are watched for by sight.\n";
        return "Nothing heard from the game for " + seconds + " s: listening to everything the default output (" +
               change.device + ") plays instead. If the game is muted, " + kTurnTheSoundOn + ".\n";
    }
    return "Nothing heard for " + seconds + " s on " + change.device + ": " + kTurnTheSoundOn +
           ", and let it play on the default output. Until a sound comes, bites are watched for by sight.\n";
}

}  // namespace

std::string SoundChangeLine(const SoundChange& change) {
    switch (change.kind) {
        case SoundChange::Kind::Gone:
            return "The sound device went away: fishing by sight until it comes back.\n";
        case SoundChange::Kind::Back:
            return "The sound device is back: listening for the splash again.\n";
        case SoundChange::Kind::NewDefault:
            switch (change.source) {
                case SoundSource::GameProcess:
                    return "The default output is now " + change.output +
                           ": still listening to the game's own sound, wherever it plays.\n";
                case SoundSource::DefaultOutput:
                    return "The default output is now " + change.output + ": listening to what it plays.\n";
                case SoundSource::OutputMonitor:
                    return "The default output is now " + change.output + ": listening to " + change.device + ".\n";
                case SoundSource::None:
                    break;
            }
            return "The default output is now " + change.output + ", and it cannot be listened to: " + change.device +
                   ". Fishing by sight.\n";
        case SoundChange::Kind::Nothing:
            return NothingLine(change);
        case SoundChange::Kind::Dropped:
            return Seconds(change.droppedMs) + " of sound was dropped before it could be listened to (" +
                   Seconds(change.totalDroppedMs) +
                   " in all since listening began): the computer is too busy; close what you can.\n";
    }
    return "";
}

}  // namespace fishing
