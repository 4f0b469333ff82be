// What the log says when the sound listened to changes: a device that comes and goes, a new
// default output, a source that gives nothing, sound dropped for want of time.
#pragma once

#include <string>

#include "platform/sound.h"

namespace fishing {

// One line, with its line feed.
std::string SoundChangeLine(const platform::SoundChange& change);

}  // namespace fishing
