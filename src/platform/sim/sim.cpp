// The simulated desktop: its windows, its clock, and the commands and downloads it stands in for.
// The pointer, keys and injected events live in sim_input.cpp; surfaces, the screen and captures
// in sim_screen.cpp.
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/rand_state.h"

namespace sim {

// One desktop for the whole process, built on first use. Its state lasts from one use to the next
// until Reset is called.
Desktop& Desktop::Get() {
    static Desktop desktop;
    return desktop;
}

void Desktop::Reset(int screenWidth, int screenHeight) {
    std::lock_guard lock(mutex_);
    monitors_ = {Monitor{{0, 0, screenWidth, screenHeight}}};
    windows_.clear();
    foreground_ = 0;
    foregroundLocked_ = false;
    frameWriteFault_ = FrameWriteFault::kNone;
    inputBlocked_ = false;
    now_ = 0;
    pointer_ = {};
    pointerClip_.reset();
    pointerHook_ = nullptr;
    pointerReadHook_ = nullptr;
    std::memset(keyInjected_, 0, sizeof keyInjected_);
    std::memset(keyUser_, 0, sizeof keyUser_);
    std::memset(keyPressedSinceLook_, 0, sizeof keyPressedSinceLook_);
    releaseBatches_ = 0;
    keptAwake_ = false;
    soundsPlayed_ = 0;
    soundMakers_.clear();
    soundSystem_ = platform::SoundSource::GameProcess;
    soundRate_ = 48000;
    soundChannels_ = 2;
    soundDeviceGone_ = false;
    defaultOutputName_ = "Speakers";
    soundMuted_.clear();
    processLoopbackDeaf_ = false;
    keyboardLayout_ = Layout::Us;
    events_.clear();
    clipboard_.reset();
    lastFrameImage_.reset();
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

// The caller must hold mutex_. The result points into windows_, so look the window up again after
// anything that may add, remove or restack windows.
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
    s.scalePercent = MonitorOfLocked(w.outer).scalePercent;
    return s;
}

// --- Monitors ------------------------------------------------------------------------------------

namespace {

std::int64_t OverlapArea(const Rect& a, const Rect& b) {
    const std::int64_t width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// How far `r` lies from `area` (0 when they touch or overlap), squared.
std::int64_t DistanceSquared(const Rect& r, const Rect& area) {
    const std::int64_t dx = std::max({area.left - r.right, r.left - area.right, 0});
    const std::int64_t dy = std::max({area.top - r.bottom, r.top - area.bottom, 0});
    return dx * dx + dy * dy;
}

}  // namespace

void Desktop::SetMonitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    if (monitors.empty() || monitors.front().area.left != 0 || monitors.front().area.top != 0)
        throw std::invalid_argument("the main monitor comes first, its top-left corner at (0, 0)");
    monitors_ = std::move(monitors);
    pointer_ = ConfinePointerLocked(pointer_);
    ++activity_;
    ++layout_;
}

std::vector<Monitor> Desktop::Monitors() const {
    std::lock_guard lock(mutex_);
    return monitors_;
}

Rect Desktop::VirtualScreen() const {
    std::lock_guard lock(mutex_);
    Rect all = monitors_.front().area;
    for (const Monitor& m : monitors_) {
        all.left = std::min(all.left, m.area.left);
        all.top = std::min(all.top, m.area.top);
        all.right = std::max(all.right, m.area.right);
        all.bottom = std::max(all.bottom, m.area.bottom);
    }
    return all;
}

const Monitor& Desktop::MonitorOfLocked(const Rect& r) const {
    const Monitor* best = &monitors_.front();
    std::int64_t most = OverlapArea(r, best->area), nearest = DistanceSquared(r, best->area);
    for (const Monitor& m : monitors_) {
        const std::int64_t overlap = OverlapArea(r, m.area), distance = DistanceSquared(r, m.area);
        if (overlap > most || (most == 0 && overlap == 0 && distance < nearest)) {
            best = &m;
            most = overlap;
            nearest = distance;
        }
    }
    return *best;
}

bool Desktop::OnAMonitorLocked(int x, int y) const {
    for (const Monitor& m : monitors_) {
        if (x >= m.area.left && x < m.area.right && y >= m.area.top && y < m.area.bottom) return true;
    }
    return false;
}

WindowHandle Desktop::AddWindow(const std::wstring& title, const Rect& outer, Point clientOffset,
                                std::shared_ptr<WindowContent> content) {
    std::lock_guard lock(mutex_);
    const WindowHandle h = nextHandle_++;
    // The back of windows_ is the top of the z-order, so a new window starts above the others. It
    // does not become the foreground window.
    windows_.push_back({h, title, L"", outer, clientOffset, std::move(content), std::nullopt, false});
    ++activity_;
    ++layout_;
    return h;
}

void Desktop::RemoveWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const Window& w) { return w.handle == window; });
    // No other window is put in front in its place.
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

// SetTopmost, BringToForeground and UserActivate call this with mutex_ already held, so mutex_
// must be one that the same thread can lock again.
void Desktop::RaiseWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.handle == window; });
    if (it == windows_.end()) return;
    ++activity_;
    // A window goes to the top of its band: topmost windows stay above all others.
    const auto bandEnd = [this](bool topmost) {
        // Windows are kept bottom to top with the topmost band last, so an ordinary window goes
        // just before the first topmost one. Raising A in {A, B, T}, where T is topmost, gives {B,
        // A, T}.
        return topmost ? windows_.end()
                       : std::find_if(windows_.begin(), windows_.end(), [](const Window& w) { return w.topmost; });
    };
    const bool topmost = it->topmost;
    if (std::next(it) == bandEnd(topmost)) return;  // already on top of its band
    ++layout_;
    Window moved = std::move(*it);
    // Erasing can invalidate iterators, which is why the flag was copied earlier and bandEnd is
    // asked again for the insertion.
    windows_.erase(it);
    windows_.insert(bandEnd(topmost), std::move(moved));
}

void Desktop::SetTopmost(WindowHandle window, bool topmost) {
    std::lock_guard lock(mutex_);
    // The flag changes before the raise because RaiseWindow picks the band by it. Clearing it for
    // T2 in {A, T1, T2} gives {A, T2, T1}: above the ordinary windows, below the topmost one.
    if (auto* w = FindWindowLocked(window)) w->topmost = topmost;
    RaiseWindow(window);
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
    // The whole step is taken at once: each content gets a single OnTime with the final time, not
    // one for every millisecond in between.
    now_ += milliseconds;
    // Contents may add or remove windows while reacting; walk a snapshot of handles.
    std::vector<WindowHandle> handles;
    for (const auto& w : windows_) handles.push_back(w.handle);
    for (WindowHandle h : handles) {
        // Looked up again for each handle, since an earlier content may have removed this window.
        // A window added during the walk is not in the snapshot and first hears of time at the
        // next advance.
        if (const auto* w = FindWindowLocked(h)) {
            // The copied pointer keeps the content alive even if it removes its own window inside
            // OnTime.
            auto content = w->content;
            if (content) content->OnTime(StateLocked(*w));
        }
    }
}

std::vector<std::string> Desktop::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void Desktop::SetDownloadHandler(std::function<bool(const std::wstring&, const std::wstring&)> handler) {
    std::lock_guard lock(mutex_);
    downloadHandler_ = std::move(handler);
}

std::vector<WindowHandle> Desktop::Find(const std::wstring& title) const {
    std::lock_guard lock(mutex_);
    // Top of the z-order first, as the window manager enumerates.
    std::vector<WindowHandle> found;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if (it->title == title) found.push_back(it->handle);
    }
    return found;
}

WindowHandle Desktop::WindowUnderPointer() const {
    std::lock_guard lock(mutex_);
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        const Rect& r = it->outer;
        // Right and bottom are exclusive: a window from 0 to 100 holds x = 99 but not x = 100.
        if (pointer_.x >= r.left && pointer_.x < r.right && pointer_.y >= r.top && pointer_.y < r.bottom)
            return it->handle;
    }
    return 0;
}

std::wstring Desktop::ClassName(WindowHandle window) const {
    std::lock_guard lock(mutex_);
    const Window* w = FindWindowLocked(window);
    // An unknown handle and a window whose class was not set both give "".
    return w ? w->className : L"";
}

void Desktop::SetClassName(WindowHandle window, const std::wstring& className) {
    std::lock_guard lock(mutex_);
    if (Window* w = FindWindowLocked(window)) w->className = className;
}

void Desktop::SetTitle(WindowHandle window, const std::wstring& title) {
    std::lock_guard lock(mutex_);
    if (Window* w = FindWindowLocked(window)) w->title = title;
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
    // Reports success although the size stays as it was, so a caller has to read the rectangle
    // back to learn the real size.
    if (w->fixedSize) return true;
    w->outer.right = w->outer.left + width;
    w->outer.bottom = w->outer.top + height;
    ++activity_;
    ++layout_;
    return true;
}

bool Desktop::Restore(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto* w = FindWindowLocked(window);
    // `normal` holds a rectangle only while the window is minimised or maximised; without one
    // there is nothing to restore and the result is false.
    if (!w || !w->normal) return false;
    w->outer = *w->normal;
    w->normal.reset();
    ++activity_;
    ++layout_;
    return true;
}

void Desktop::MinimizeWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto* w = FindWindowLocked(window);
    if (!w) return;
    // Saved only the first time, so a window maximised and then minimised still returns to its
    // original rectangle, not to the full screen.
    if (!w->normal) w->normal = w->outer;
    // Far above and to the left of the screen, ending at (-31840, -31972), so a pointer on the
    // screen is not over it.
    w->outer = {-32000, -32000, -32000 + 160, -32000 + 28};
    ++activity_;
    ++layout_;
}

void Desktop::MaximizeWindow(WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto* w = FindWindowLocked(window);
    if (!w) return;
    if (!w->normal) w->normal = w->outer;
    w->outer = MonitorOfLocked(w->outer).area;
    ++activity_;
    ++layout_;
}

void Desktop::SetFixedSize(WindowHandle window, bool fixed) {
    std::lock_guard lock(mutex_);
    if (auto* w = FindWindowLocked(window)) w->fixedSize = fixed;
}

bool Desktop::BringToForeground(WindowHandle window) {
    std::lock_guard lock(mutex_);
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::Foreground;
    e.target = window;
    // Recorded before the checks, so requests that fail or are refused are on record too.
    Record(e);
    ++activity_;
    if (!FindWindowLocked(window)) return false;
    // Under the lock nothing is raised or switched; the answer is true only for the window already
    // in front.
    if (foregroundLocked_) return foreground_ == window;
    if (foreground_ != window) ++layout_;  // a window may draw itself differently in front
    foreground_ = window;
    RaiseWindow(window);
    return true;
}

// Stands for the user switching windows: the foreground lock does not apply and no event is
// recorded. Window 0 leaves nothing in front, while an unknown handle changes nothing.
void Desktop::UserActivate(WindowHandle window) {
    std::lock_guard lock(mutex_);
    if (window != 0 && !FindWindowLocked(window)) return;
    if (foreground_ != window) ++layout_;
    foreground_ = window;
    if (window != 0) RaiseWindow(window);
    ++activity_;
}

void Desktop::SetFrameWriteFault(FrameWriteFault fault) {
    std::lock_guard lock(mutex_);
    frameWriteFault_ = fault;
}

void Desktop::SetForegroundLock(bool locked) {
    std::lock_guard lock(mutex_);
    foregroundLocked_ = locked;
}

void Desktop::SetInputBlocked(bool blocked) {
    std::lock_guard lock(mutex_);
    inputBlocked_ = blocked;
}

bool Desktop::Download(const std::wstring& url, const std::wstring& path) {
    std::function<bool(const std::wstring&, const std::wstring&)> handler;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so a slow handler does not hold up other
        // threads, and replacing the handler meanwhile does not destroy the one that is running.
        handler = downloadHandler_;
    }
    return handler ? handler(url, path) : false;
}

int Desktop::Run(const std::string& command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
    return 0;
}

// Writes the path as UTF-8, taking each wchar_t as one code point. The ranges give one to four
// bytes: U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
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
