// The frame files as the fishing cycle uses them: a frame that could not be written or read back
// whole shows nothing, and what went wrong is kept for the session's log.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bmp/bmp.h"
#include "bmp/bmp_rows.h"
#include "platform/platform.h"

namespace fishing {

// Captures the game window into the frame file and reads it back into `image`; true only when the
// file was written and read back whole.
bool CaptureAndReadFrame(platform::WindowHandle hwnd, BMP& image);

// The same, the frame read back as the file holds it, for passing it on to another file.
bool CaptureAndReadFrame(platform::WindowHandle hwnd, BMPFileCopy& frame);

// The same for a caller that looks only at frame rows top..bottom (moved into the frame): `band`
// gets at least those rows, its row 0 being frame row `firstRow`. Only they are read back unless
// a frame watcher wants the whole frame.
bool CaptureAndReadFrameRows(platform::WindowHandle hwnd, BMP& band, int top, int bottom, int& firstRow);

// Shown every frame that a capture above reads back whole on the calling thread, while set
// (a session's whisper alert); none: no one.
using FrameWatcher = std::function<void(const BMP& frame)>;

// Sets the calling thread's frame watcher for as long as it lives. The scope owns the watcher: the
// thread only keeps a plain pointer to it, so nothing of the thread's own storage needs destroying
// when the thread ends.
class FrameWatchScope {
  public:
    explicit FrameWatchScope(FrameWatcher watcher);
    ~FrameWatchScope();
    FrameWatchScope(const FrameWatchScope&) = delete;
    FrameWatchScope& operator=(const FrameWatchScope&) = delete;

  private:
    FrameWatcher watcher_;
    const FrameWatcher* outer_;
};

// Reads `file` into `image`; true only when the read gave the whole image.
bool ReadWholeFrame(BMP& image, const char* file);

// Reads rows top..bottom of `file` into `band` (see ReadBMPRows); true only when the file could be
// read whole.
bool ReadFrameRows(BMP& band, const char* file, int top, int bottom, int& firstRow);

// Writes `image` to `file`; true only when it was written whole.
bool WriteWholeFrame(const BMP& image, const char* file);
bool WriteWholeFrame(const BMPFileCopy& image, const char* file);

// The first problem with a frame file noted since the last call (a line without its ending),
// for the session's log; nothing when there was none. Safe from any thread.
std::optional<std::string> TakeFrameProblem();

}  // namespace fishing
