// The simulated desktop's pixels: surfaces, the composed screen and window captures (with the frame
// reuse and the polling warp that keep long waits cheap), and the frame files they write.
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/frame_file.h"

namespace sim {
namespace {

// Whether a window's outer rectangle shows anything of `area`.
bool Overlaps(const Rect& window, const Rect& area) {
    return !window.Empty() && window.right > area.left && window.left < area.right && window.bottom > area.top &&
           window.top < area.bottom;
}

}  // namespace

// --- Surface -------------------------------------------------------------------------------------

Surface::Surface(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

void Surface::Fill(std::uint32_t c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

void Surface::Reset(int width, int height, std::uint32_t fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_, fill);
}

void Surface::FillRect(const Rect& r, std::uint32_t c) {
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, width_);
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, height_);
    for (int y = y0; y < y1; ++y) {
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0, std::max(x1 - x0, 0), c);
    }
}

void Surface::Blit(const Surface& src, int x, int y) {
    const int x0 = std::max(x, 0), x1 = std::min(x + src.width_, width_);
    const int y0 = std::max(y, 0), y1 = std::min(y + src.height_, height_);
    if (x1 <= x0) return;
    for (int row = y0; row < y1; ++row) {
        const auto* from = src.pixels_.data() + static_cast<size_t>(row - y) * src.width_ + (x0 - x);
        std::copy_n(from, x1 - x0, pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + x0);
    }
}

// --- Screen and captures -------------------------------------------------------------------------

std::optional<ClipboardBitmap> Desktop::Clipboard() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

int Desktop::CaptureCount() const {
    std::lock_guard lock(mutex_);
    return captureCount_;
}

void Desktop::SetCaptureCost(std::uint32_t milliseconds) {
    std::lock_guard lock(mutex_);
    captureCost_ = milliseconds;
    ++activity_;
}

void Desktop::SetPollingWarp(std::optional<std::uint32_t> givesUpAfterMs) {
    std::lock_guard lock(mutex_);
    pollingGivesUpAfter_ = givesUpAfterMs;
    ++activity_;
}

void Desktop::SetBackToBackCaptureCost(std::optional<std::uint32_t> milliseconds) {
    std::lock_guard lock(mutex_);
    backToBackCost_ = milliseconds;
    ++activity_;
}

int Desktop::ReusedFrameCount() const {
    std::lock_guard lock(mutex_);
    return reusedFrames_;
}

int Desktop::ScreenWidth() const {
    std::lock_guard lock(mutex_);
    return monitors_.front().area.Width();
}

int Desktop::ScreenHeight() const {
    std::lock_guard lock(mutex_);
    return monitors_.front().area.Height();
}

Surface Desktop::Compose(const Rect& area) const {
    std::lock_guard lock(mutex_);
    return ComposeLocked(area);
}

Surface Desktop::ComposeLocked(const Rect& area, Surface out) const {
    out.Reset(area.Width(), area.Height(), 0);
    // The desktop background covers every monitor; off them (gaps, beyond the edges) the copy
    // stays black.
    for (const Monitor& m : monitors_) {
        out.FillRect({m.area.left - area.left, m.area.top - area.top, m.area.right - area.left, m.area.bottom - area.top},
                     kBackground);
    }
    for (const auto& w : windows_) {
        const Rect& r = w.outer;
        if (!Overlaps(r, area)) continue;
        Surface& win = paintScratch_;
        win.Reset(r.Width(), r.Height(), kFrameColor);
        win.FillRect({w.clientOffset.x, 1, r.Width() - w.clientOffset.x, w.clientOffset.y - 1}, kTitleColor);
        if (w.content) w.content->Paint(win, StateLocked(w));
        // Only the parts of the window that lie on a monitor are visible.
        for (const Monitor& m : monitors_) {
            const int x0 = std::max({r.left, m.area.left, area.left}), x1 = std::min({r.right, m.area.right, area.right});
            const int y0 = std::max({r.top, m.area.top, area.top}), y1 = std::min({r.bottom, m.area.bottom, area.bottom});
            for (int y = y0; x0 < x1 && y < y1; ++y) {
                std::copy_n(win.Row(y - r.top) + (x0 - r.left), x1 - x0, out.Row(y - area.top) + (x0 - area.left));
            }
        }
    }
    return out;
}

std::uint32_t Desktop::ScreenPixel(int x, int y) const {
    std::lock_guard lock(mutex_);
    if (!OnAMonitorLocked(x, y)) return platform::kInvalidColor;
    return ComposeLocked({x, y, x + 1, y + 1}).Get(0, 0);
}

Desktop::FrameKey Desktop::FrameKeyLocked(WindowHandle window, const Rect& area) const {
    FrameKey key{window, area, layout_, {}, true};
    for (const auto& w : windows_) {
        if (!Overlaps(w.outer, area)) continue;
        std::optional<std::uint64_t> look = 0;  // a window without content shows its plain frame
        if (w.content) look = w.content->LookVersion(StateLocked(w));
        if (!look) return {};
        key.looks.emplace_back(w.handle, *look);
    }
    return key;
}

std::int64_t Desktop::NextChangeLocked(const Rect& area) const {
    std::int64_t next = WindowContent::kLookNeverChanges;
    for (const auto& w : windows_) {
        if (!w.content || !Overlaps(w.outer, area)) continue;
        next = std::min(next, w.content->NextLookChange(StateLocked(w)));
    }
    return next;
}

Desktop::Warp Desktop::PollingWarpLocked(const Rect& area, std::uint32_t captureCost) const {
    const std::int64_t giveUp = backToBackFrom_ + *pollingGivesUpAfter_;
    const std::int64_t change = NextChangeLocked(area);
    const std::int64_t cost = captureCost;
    if (cost == 0) {
        // Captures that cost nothing see every change at once: straight to it, or to the moment the
        // caller gives up. A caller that polls on past that would never see time move; let it.
        const std::int64_t to = std::min(change, giveUp);
        return {0, to > now_ ? to - now_ : 1};
    }
    // The captures the caller would make at now + k * cost: skip to the first one at or after the
    // change, but never past the last one before it gives up (so it still looks at the clock).
    const std::int64_t toChange = change == WindowContent::kLookNeverChanges
                                      ? std::numeric_limits<std::int64_t>::max()
                                      : (change - now_ + cost - 1) / cost;
    const std::int64_t beforeGivingUp = giveUp - 1 >= now_ ? (giveUp - 1 - now_) / cost : 0;
    const std::int64_t skipped = std::max<std::int64_t>(0, std::min(toChange, beforeGivingUp));
    return {static_cast<int>(std::min<std::int64_t>(skipped, INT_MAX)), skipped * cost};
}

platform::CaptureResult Desktop::Capture(WindowHandle window, const std::wstring& path, bool offerOnClipboard) {
    std::lock_guard lock(mutex_);
    const auto* w = FindWindowLocked(window);
    // Nothing to copy: the file and the clipboard stay as they were.
    if (!w || w->outer.Empty()) return {false, "the game window could not be copied from the screen"};
    const Rect area = w->outer;
    if (activity_ == activityAfterCapture_ && captureCount_ > 0 && lastFrame_.window == window) {
        if (backToBack_++ == 0) backToBackFrom_ = now_;
    } else {
        backToBack_ = 0;
    }
    const std::uint32_t cost = backToBack_ > 0 && backToBackCost_ ? *backToBackCost_ : captureCost_;
    FrameKey key = FrameKeyLocked(window, area);
    // The first capture right after another may still be a different check (a confirmation before
    // polling starts): only from the third on has the caller looked at this frame as it polls.
    if (pollingGivesUpAfter_ && !pointerReadHook_ && backToBack_ >= 3 && key.known && key == lastFrame_) {
        const Warp warp = PollingWarpLocked(area, cost);
        if (warp.milliseconds > 0) {
            captureCount_ += warp.captures;
            if (offerOnClipboard)
                clipboardSequence_ += warp.captures;
            AdvanceLocked(static_cast<std::uint32_t>(warp.milliseconds));
            key = FrameKeyLocked(window, area);
        }
    }
    const std::string file = NarrowPath(path);
    platform::CaptureResult result{true, {}};
    if (key.known && lastFrameImage_ && key == lastFrame_) {
        // The same frame again: nothing to paint, and the file need not be written while it is
        // still the one written for it.
        ++reusedFrames_;
        std::error_code e1, e2;
        const bool fileUnchanged = file == lastFramePath_ && std::filesystem::file_size(file, e1) == lastFrameSize_ &&
                                   std::filesystem::last_write_time(file, e2) == lastFrameWritten_ && !e1 && !e2;
        if (!fileUnchanged || frameWriteFault_ != FrameWriteFault::kNone)
            result = WriteFrameLocked(*lastFrameImage_, file);
    } else {
        // The last frame lends its storage to the new one.
        Surface frame = ComposeLocked(area, lastFrameImage_ ? std::move(*lastFrameImage_) : Surface{});
        result = WriteFrameLocked(frame, file);
        lastFrameImage_ = std::move(frame);
    }
    if (offerOnClipboard)
        clipboard_ = ClipboardBitmap{*lastFrameImage_, ++clipboardSequence_};
    ++captureCount_;
    lastFrame_ = std::move(key);
    // The capture takes time on a real machine; let the simulated windows live through it.
    if (cost > 0) AdvanceLocked(cost);
    activityAfterCapture_ = activity_;
    return result;
}

platform::CaptureResult Desktop::WriteFrameLocked(const Surface& frame, const std::string& file) {
    lastFramePath_.clear();
    if (frameWriteFault_ == FrameWriteFault::kRefused) return {false, "Access is denied."};
    if (!WriteBmp32(frame, file)) return {false, "the frame file could not be written"};
    if (frameWriteFault_ != FrameWriteFault::kNone) {
        std::error_code ignored;
        std::filesystem::resize_file(file, std::filesystem::file_size(file, ignored) / 2, ignored);
        if (frameWriteFault_ == FrameWriteFault::kPartial) return {false, "There is not enough space on the disk."};
        return {true, {}};
    }
    std::error_code e1, e2;
    lastFrameSize_ = std::filesystem::file_size(file, e1);
    lastFrameWritten_ = std::filesystem::last_write_time(file, e2);
    if (!e1 && !e2) lastFramePath_ = file;
    return {true, {}};
}

bool WriteBmp32(const Surface& image, const std::string& path) {
    const int w = image.Width(), h = image.Height();
    const auto header = platform::FrameFileHeader(w, h);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
    for (int y = h - 1; ok && y >= 0; --y) {  // bottom-up
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = image.Get(x, y);
            row[x * 4 + 0] = static_cast<unsigned char>(BlueOf(c));
            row[x * 4 + 1] = static_cast<unsigned char>(GreenOf(c));
            row[x * 4 + 2] = static_cast<unsigned char>(RedOf(c));
            row[x * 4 + 3] = 0;
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace sim
