#include "fishing/frame_files.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "capture/game_frame.h"

namespace fishing {
namespace {

// A plain pointer: a thread_local object with a destructor would be destroyed after the runtime has
// already freed its storage when the thread ends (MinGW's emulated TLS), which crashes.
thread_local const FrameWatcher* t_frameWatcher = nullptr;

std::mutex g_problemMutex;
std::optional<std::string> g_problem;

void NoteProblem(const std::string& text) {
    std::lock_guard lock(g_problemMutex);
    if (!g_problem)
        g_problem = text;
}

// Captures the game window into the frame file; false, with the problem noted, when the file does
// not hold this frame.
bool CaptureFrameFile(platform::WindowHandle hwnd) {
    const platform::CaptureResult captured = capture::CaptureFrame(hwnd, platform::ClipboardOffer::None);
    if (!captured.written)
        NoteProblem(std::string("Could not write ") + capture::kFrameFile + ": " + captured.error);
    return captured.written;
}

// Notes why `file` could not be read whole, from errno as the read left it.
void NoteReadProblem(const char* file, int error, const char* otherwise) {
    NoteProblem(std::string("Could not read ") + file + ": " + (error ? std::strerror(error) : otherwise));
}

void NoteWriteProblem(const char* file, int error) {
    NoteProblem(std::string("Could not write ") + file + ": " +
                (error ? std::strerror(error) : "not all of it was written"));
}

constexpr char kNotWhole[] = "it is not a whole BMP file (another program may have changed it)";

}  // namespace

bool CaptureAndReadFrame(platform::WindowHandle hwnd, BMP& image) {
    if (!CaptureFrameFile(hwnd) || !ReadWholeFrame(image, capture::kFrameFile))
        return false;
    if (t_frameWatcher && *t_frameWatcher)
        (*t_frameWatcher)(image);
    return true;
}

bool CaptureAndReadFrame(platform::WindowHandle hwnd, BMPFileCopy& frame) {
    if (!CaptureFrameFile(hwnd))
        return false;
    errno = 0;
    if (!frame.ReadFromFile(capture::kFrameFile)) {
        NoteReadProblem(capture::kFrameFile, errno, kNotWhole);
        return false;
    }
    if (t_frameWatcher && *t_frameWatcher)
        (*t_frameWatcher)(frame.Image());
    return true;
}

bool CaptureAndReadFrameRows(platform::WindowHandle hwnd, BMP& band, int top, int bottom, int& firstRow) {
    if (t_frameWatcher && *t_frameWatcher) {
        firstRow = 0;
        return CaptureAndReadFrame(hwnd, band);
    }
    return CaptureFrameFile(hwnd) && ReadFrameRows(band, capture::kFrameFile, top, bottom, firstRow);
}

FrameWatchScope::FrameWatchScope(FrameWatcher watcher) : watcher_(std::move(watcher)), outer_(t_frameWatcher) {
    t_frameWatcher = &watcher_;
}

FrameWatchScope::~FrameWatchScope() {
    t_frameWatcher = outer_;
}

bool ReadWholeFrame(BMP& image, const char* file) {
    errno = 0;
    if (!image.ReadFromFile(file)) {
        NoteReadProblem(file, errno, "it is not a whole BMP file");
        return false;
    }
    if (!BMPlastReadWasWhole()) {
        NoteProblem(std::string("Could not read ") + file + ": it ends early (another program may have changed it)");
        return false;
    }
    return true;
}

bool ReadFrameRows(BMP& band, const char* file, int top, int bottom, int& firstRow) {
    errno = 0;
    if (ReadBMPRows(file, top, bottom, band, firstRow))
        return true;
    NoteReadProblem(file, errno, kNotWhole);
    return false;
}

bool WriteWholeFrame(const BMP& image, const char* file) {
    errno = 0;
    if (image.WriteToFile(file))
        return true;
    NoteWriteProblem(file, errno);
    return false;
}

bool WriteWholeFrame(const BMPFileCopy& image, const char* file) {
    errno = 0;
    if (image.WriteToFile(file))
        return true;
    NoteWriteProblem(file, errno);
    return false;
}

std::optional<std::string> TakeFrameProblem() {
    std::lock_guard lock(g_problemMutex);
    return std::exchange(g_problem, std::nullopt);
}

}  // namespace fishing
