#include "fishing/frame_files.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "capture/game_frame.h"

namespace fishing {
namespace {

thread_local FrameWatcher t_frameWatcher;

std::mutex g_problemMutex;
std::optional<std::string> g_problem;

void NoteProblem(const std::string& text) {
    std::lock_guard lock(g_problemMutex);
    if (!g_problem)
        g_problem = text;
}

}  // namespace

bool CaptureAndReadFrame(platform::WindowHandle hwnd, BMP& image) {
    const platform::CaptureResult captured = capture::CaptureFrame(hwnd, platform::ClipboardOffer::None);
    if (!captured.written) {
        NoteProblem(std::string("Could not write ") + capture::kFrameFile + ": " + captured.error);
        return false;
    }
    if (!ReadWholeFrame(image, capture::kFrameFile))
        return false;
    if (t_frameWatcher)
        t_frameWatcher(image);
    return true;
}

FrameWatchScope::FrameWatchScope(FrameWatcher watcher) {
    t_frameWatcher = std::move(watcher);
}

FrameWatchScope::~FrameWatchScope() {
    t_frameWatcher = nullptr;
}

bool ReadWholeFrame(BMP& image, const char* file) {
    errno = 0;
    if (!image.ReadFromFile(file)) {
        const int error = errno;
        NoteProblem(std::string("Could not read ") + file + ": " +
                    (error ? std::strerror(error) : "it is not a whole BMP file"));
        return false;
    }
    if (!BMPlastReadWasWhole()) {
        NoteProblem(std::string("Could not read ") + file + ": it ends early (another program may have changed it)");
        return false;
    }
    return true;
}

bool WriteWholeFrame(const BMP& image, const char* file) {
    errno = 0;
    if (image.WriteToFile(file))
        return true;
    const int error = errno;
    NoteProblem(std::string("Could not write ") + file + ": " +
                (error ? std::strerror(error) : "not all of it was written"));
    return false;
}

std::optional<std::string> TakeFrameProblem() {
    std::lock_guard lock(g_problemMutex);
    return std::exchange(g_problem, std::nullopt);
}

}  // namespace fishing
