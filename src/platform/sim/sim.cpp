#include "platform/sim/sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/frame_file.h"
#include "platform/rand_state.h"

namespace sim {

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

// --- Desktop -------------------------------------------------------------------------------------

Desktop& Desktop::Get() {
    static Desktop desktop;
    return desktop;
}

void Desktop::Reset(int screenWidth, int screenHeight) {
    std::lock_guard lock(mutex_);
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    windows_.clear();
    foreground_ = 0;
    now_ = 0;
    pointer_ = {};
    pointerClip_.reset();
    pointerHook_ = nullptr;
    pointerReadHook_ = nullptr;
    std::memset(keyInjected_, 0, sizeof keyInjected_);
    std::memset(keyUser_, 0, sizeof keyUser_);
    events_.clear();
    clipboard_.reset();
    clipboardSequence_ = 0;
    captureCount_ = 0;
    captureCost_ = 1;
    commands_.clear();
    downloadHandler_ = nullptr;
    ++activity_;
    ++layout_;
    lastFrame_ = {};
    lastFramePath_.clear();
    backToBack_ = 0;
    pollingGivesUpAfter_.reset();
    backToBackCost_.reset();
    reusedFrames_ = 0;
    platform::ResetRandForTesting();
}

const Desktop::Window* Desktop::FindWindowLocked(WindowHandle h) const {
    for (const auto& w : windows_) {
        if (w.handle == h) return &w;
    }
    return nullptr;
}

Desktop::Window* Desktop::FindWindowLocked(WindowHandle h) {
    return const_cast<Window*>(static_cast<const Desktop*>(this)->FindWindowLocked(h));
}

WindowState Desktop::StateLocked(const Window& w) const {
    WindowState s;
    s.handle = w.handle;
    s.outer = w.outer;
    s.clientOffset = w.clientOffset;
    s.pointer = {pointer_.x - w.outer.left, pointer_.y - w.outer.top};
    s.now = now_;
    s.foreground = (foreground_ == w.handle);
    return s;
}

WindowHandle Desktop::AddWindow(const std::wstring& title, const Rect& outer, Point clientOffset,
                                std::shared_ptr<WindowContent> content) {
    std::lock_guard lock(mutex_);
    const WindowHandle h = nextHandle_++;
    windows_.push_back({h, title, outer, clientOffset, std::move(content)});
    ++activity_;
    ++layout_;
    return h;
}

void Desktop::RemoveWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const Window& w) { return w.handle == window; });
    if (foreground_ == window) foreground_ = 0;
    ++activity_;
    ++layout_;
}

void Desktop::MoveWindow(WindowHandle window, const Rect& outer) {
    std::lock_guard lock(mutex_);
    if (auto* w = FindWindowLocked(window)) w->outer = outer;
    ++activity_;
    ++layout_;
}

void Desktop::RaiseWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.handle == window; });
    if (it == windows_.end()) return;
    ++activity_;
    if (std::next(it) == windows_.end()) return;  // already on top
    ++layout_;
    Window moved = std::move(*it);
    windows_.erase(it);
    windows_.push_back(std::move(moved));
}

bool Desktop::IsWindow(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    return FindWindowLocked(window) != nullptr;
}

WindowHandle Desktop::Foreground() const {
    std::lock_guard lock(mutex_);
    return foreground_;
}

std::optional<WindowState> Desktop::StateOf(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    const auto* w = FindWindowLocked(window);
    if (!w) return std::nullopt;
    return StateLocked(*w);
}

std::int64_t Desktop::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void Desktop::Advance(std::uint32_t milliseconds) {
    std::lock_guard lock(mutex_);
    ++activity_;
    AdvanceLocked(milliseconds);
}

void Desktop::AdvanceLocked(std::uint32_t milliseconds) {
    now_ += milliseconds;
    // Contents may add or remove windows while reacting; walk a snapshot of handles.
    std::vector<WindowHandle> handles;
    for (const auto& w : windows_) handles.push_back(w.handle);
    for (WindowHandle h : handles) {
        if (const auto* w = FindWindowLocked(h)) {
            auto content = w->content;
            if (content) content->OnTime(StateLocked(*w));
        }
    }
}

Point Desktop::Pointer() const {
    std::lock_guard lock(mutex_);
    return pointer_;
}

void Desktop::SetPointerClip(std::optional<Rect> clip) {
    std::lock_guard lock(mutex_);
    pointerClip_ = clip;
    ++activity_;
}

void Desktop::SetPointerHook(std::function<Point(Point)> hook) {
    std::lock_guard lock(mutex_);
    pointerHook_ = std::move(hook);
    ++activity_;
}

void Desktop::SetPointerReadHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    pointerReadHook_ = std::move(hook);
    ++activity_;
}

Point Desktop::ConfinePointerLocked(Point p) const {
    p.x = std::clamp(p.x, 0, std::max(screenWidth_ - 1, 0));
    p.y = std::clamp(p.y, 0, std::max(screenHeight_ - 1, 0));
    if (pointerClip_) {
        p.x = std::clamp(p.x, pointerClip_->left, std::max(pointerClip_->right - 1, pointerClip_->left));
        p.y = std::clamp(p.y, pointerClip_->top, std::max(pointerClip_->bottom - 1, pointerClip_->top));
    }
    return p;
}

void Desktop::UserMovePointer(Point p) {
    std::lock_guard lock(mutex_);
    pointer_ = ConfinePointerLocked(p);
    ++activity_;
}

void Desktop::SetUserKeyDown(int virtualKey, bool down) {
    std::lock_guard lock(mutex_);
    if (virtualKey >= 0 && virtualKey < 256) keyUser_[virtualKey] = down;
    ++activity_;
}

std::vector<InjectedEvent> Desktop::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void Desktop::ClearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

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

std::vector<std::string> Desktop::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void Desktop::SetDownloadHandler(std::function<bool(const std::wstring&, const std::wstring&)> handler) {
    std::lock_guard lock(mutex_);
    downloadHandler_ = std::move(handler);
}

int Desktop::ScreenWidth() const {
    std::lock_guard lock(mutex_);
    return screenWidth_;
}

int Desktop::ScreenHeight() const {
    std::lock_guard lock(mutex_);
    return screenHeight_;
}

Surface Desktop::Compose(const Rect& area) const {
    std::lock_guard lock(mutex_);
    return ComposeLocked(area);
}

Surface Desktop::ComposeLocked(const Rect& area, Surface out) const {
    out.Reset(area.Width(), area.Height(), 0);
    // The desktop background covers the screen; beyond it the copy stays black.
    out.FillRect({-area.left, -area.top, screenWidth_ - area.left, screenHeight_ - area.top}, kBackground);
    for (const auto& w : windows_) {
        const Rect& r = w.outer;
        if (r.Empty() || r.right <= area.left || r.left >= area.right || r.bottom <= area.top || r.top >= area.bottom) {
            continue;
        }
        Surface& win = paintScratch_;
        win.Reset(r.Width(), r.Height(), kFrameColor);
        win.FillRect({w.clientOffset.x, 1, r.Width() - w.clientOffset.x, w.clientOffset.y - 1}, kTitleColor);
        if (w.content) w.content->Paint(win, StateLocked(w));
        // Only the part of the window that lies on the screen is visible.
        const int x0 = std::max({r.left, 0, area.left}), x1 = std::min({r.right, screenWidth_, area.right});
        const int y0 = std::max({r.top, 0, area.top}), y1 = std::min({r.bottom, screenHeight_, area.bottom});
        for (int y = y0; x0 < x1 && y < y1; ++y) {
            std::copy_n(win.Row(y - r.top) + (x0 - r.left), x1 - x0, out.Row(y - area.top) + (x0 - area.left));
        }
    }
    return out;
}

WindowHandle Desktop::Find(const std::wstring& title) const {
    std::lock_guard lock(mutex_);
    // Top of the z-order first, as the window manager enumerates.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (it->title == title) return it->handle;
    }
    return 0;
}

Rect Desktop::WindowRect(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    const auto* w = FindWindowLocked(window);
    return w ? w->outer : Rect{};
}

bool Desktop::SetSize(WindowHandle window, int width, int height) {
    std::lock_guard lock(mutex_);
    auto* w = FindWindowLocked(window);
    if (!w) return false;
    w->outer.right = w->outer.left + width;
    w->outer.bottom = w->outer.top + height;
    ++activity_;
    ++layout_;
    return true;
}

bool Desktop::BringToForeground(WindowHandle window) {
    std::lock_guard lock(mutex_);
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::Foreground;
    e.target = window;
    Record(e);
    ++activity_;
    if (!FindWindowLocked(window)) return false;
    if (foreground_ != window) ++layout_;  // a window may draw itself differently in front
    foreground_ = window;
    RaiseWindow(window);
    return true;
}

Point Desktop::ReadPointer() {
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        hook = pointerReadHook_;
    }
    if (hook) hook();
    std::lock_guard lock(mutex_);
    return pointer_;
}

bool Desktop::PlacePointer(int x, int y) {
    std::lock_guard lock(mutex_);
    Point p = ConfinePointerLocked({x, y});
    if (pointerHook_) p = ConfinePointerLocked(pointerHook_(p));
    pointer_ = p;
    ++activity_;
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::PointerSet;
    e.pointer = p;
    Record(e);
    return true;
}

void Desktop::Record(InjectedEvent e) {
    e.time = now_;
    if (e.kind != InjectedEvent::Kind::PointerSet) e.pointer = pointer_;
    events_.push_back(e);
}

void Desktop::InjectKey(std::uint16_t virtualKey, bool release) {
    std::lock_guard lock(mutex_);
    if (virtualKey < 256) keyInjected_[virtualKey] = !release;
    ++activity_;
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::Key;
    e.virtualKey = virtualKey;
    e.release = release;
    e.target = foreground_;
    Record(e);
    if (const auto* w = FindWindowLocked(foreground_)) {
        auto content = w->content;
        if (content) content->OnKey(virtualKey, release, StateLocked(*w));
    }
}

void Desktop::InjectMouseButton(platform::MouseButtonAction action, int dx, int dy) {
    std::lock_guard lock(mutex_);
    using platform::MouseButtonAction;
    switch (action) {
        case MouseButtonAction::LeftDown:
            keyInjected_[kLeftButtonKey] = true;
            break;
        case MouseButtonAction::LeftUp:
            keyInjected_[kLeftButtonKey] = false;
            break;
        case MouseButtonAction::RightDown:
            keyInjected_[kRightButtonKey] = true;
            break;
        case MouseButtonAction::RightUp:
            keyInjected_[kRightButtonKey] = false;
            break;
    }
    ++activity_;
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::MouseButton;
    e.button = action;
    e.dx = dx;
    e.dy = dy;
    e.target = foreground_;
    Record(e);
    if (const auto* w = FindWindowLocked(foreground_)) {
        auto content = w->content;
        if (content) content->OnMouseButton(action, StateLocked(*w));
    }
}

bool Desktop::IsKeyDown(int virtualKey) const {
    std::lock_guard lock(mutex_);
    if (virtualKey < 0 || virtualKey >= 256) return false;
    return keyInjected_[virtualKey] || keyUser_[virtualKey];
}

std::uint32_t Desktop::ScreenPixel(int x, int y) const {
    std::lock_guard lock(mutex_);
    if (x < 0 || y < 0 || x >= screenWidth_ || y >= screenHeight_) return platform::kInvalidColor;
    return ComposeLocked({x, y, x + 1, y + 1}).Get(0, 0);
}

Desktop::FrameKey Desktop::FrameKeyLocked(WindowHandle window, const Rect& area) const {
    FrameKey key{window, area, layout_, {}, true};
    for (const auto& w : windows_) {
        const Rect& r = w.outer;
        if (r.Empty() || r.right <= area.left || r.left >= area.right || r.bottom <= area.top || r.top >= area.bottom) {
            continue;
        }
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
        const Rect& r = w.outer;
        if (!w.content || r.Empty() || r.right <= area.left || r.left >= area.right || r.bottom <= area.top ||
            r.top >= area.bottom) {
            continue;
        }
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

void Desktop::Capture(WindowHandle window, const std::wstring& path) {
    std::lock_guard lock(mutex_);
    const auto* w = FindWindowLocked(window);
    if (!w || w->outer.Empty()) return;  // nothing to copy: the file and the clipboard stay as they were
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
            clipboardSequence_ += warp.captures;
            AdvanceLocked(static_cast<std::uint32_t>(warp.milliseconds));
            key = FrameKeyLocked(window, area);
        }
    }
    const std::string file = NarrowPath(path);
    if (key.known && clipboard_ && key == lastFrame_) {
        // The same frame again: nothing to paint, and the file need not be written while it is
        // still the one written for it.
        ++reusedFrames_;
        std::error_code e1, e2;
        const bool fileUnchanged = file == lastFramePath_ && std::filesystem::file_size(file, e1) == lastFrameSize_ &&
                                   std::filesystem::last_write_time(file, e2) == lastFrameWritten_ && !e1 && !e2;
        if (!fileUnchanged) WriteFrameLocked(clipboard_->image, file);
        clipboard_->sequence = ++clipboardSequence_;
    } else {
        // The frame the clipboard gives up lends its storage to the new one.
        Surface frame = ComposeLocked(area, clipboard_ ? std::move(clipboard_->image) : Surface{});
        WriteFrameLocked(frame, file);
        clipboard_ = ClipboardBitmap{std::move(frame), ++clipboardSequence_};
    }
    ++captureCount_;
    lastFrame_ = std::move(key);
    // The capture takes time on a real machine; let the simulated windows live through it.
    if (cost > 0) AdvanceLocked(cost);
    activityAfterCapture_ = activity_;
}

void Desktop::WriteFrameLocked(const Surface& frame, const std::string& file) {
    lastFramePath_.clear();
    if (!WriteBmp32(frame, file)) return;
    std::error_code e1, e2;
    lastFrameSize_ = std::filesystem::file_size(file, e1);
    lastFrameWritten_ = std::filesystem::last_write_time(file, e2);
    if (!e1 && !e2) lastFramePath_ = file;
}

bool Desktop::Download(const std::wstring& url, const std::wstring& path) {
    std::function<bool(const std::wstring&, const std::wstring&)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = downloadHandler_;
    }
    return handler ? handler(url, path) : false;
}

int Desktop::Run(const std::string& command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
    return 0;
}

// --- BMP output ----------------------------------------------------------------------------------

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

std::string NarrowPath(const std::wstring& path) {
    std::string out;
    for (wchar_t wc : path) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace sim
