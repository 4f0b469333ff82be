// The frame files as the fishing cycle uses them: a frame that could not be written or read back
// whole shows nothing, and what went wrong is kept for the session's log.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bmp/bmp.h"
#include "platform/platform.h"

namespace fishing {

// Captures the game window into the frame file and reads it back into `image`; true only when the
// file was written and read back whole.
bool CaptureAndReadFrame(platform::WindowHandle hwnd, BMP& image);

// Shown every frame that CaptureAndReadFrame reads back whole on the calling thread, while set
// (a session's whisper alert); none: no one.
using FrameWatcher = std::function<void(const BMP& frame)>;

// Sets the calling thread's frame watcher for as long as it lives.
class FrameWatchScope {
  public:
    explicit FrameWatchScope(FrameWatcher watcher);
    ~FrameWatchScope();
    FrameWatchScope(const FrameWatchScope&) = delete;
    FrameWatchScope& operator=(const FrameWatchScope&) = delete;
};

// Reads `file` into `image`; true only when the read gave the whole image.
bool ReadWholeFrame(BMP& image, const char* file);

// Writes `image` to `file`; true only when it was written whole.
bool WriteWholeFrame(const BMP& image, const char* file);

// The first problem with a frame file noted since the last call (a line without its ending),
// for the session's log; nothing when there was none. Safe from any thread.
std::optional<std::string> TakeFrameProblem();

}  // namespace fishing
