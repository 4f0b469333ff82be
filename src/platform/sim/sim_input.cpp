// The simulated desktop's pointer, keys and injected input, and the record of every injected event.
#include "platform/sim/sim.h"

#include <algorithm>

namespace sim {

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
    // Off every monitor, the pointer stops at the nearest point of one (as Windows keeps it out of
    // the gaps between monitors and off the desktop's edges).
    if (!OnAMonitorLocked(p.x, p.y)) {
        std::optional<Point> nearest;
        std::int64_t nearestDistance = 0;
        for (const Monitor& m : monitors_) {
            if (m.area.Empty()) continue;
            const Point q{std::clamp(p.x, m.area.left, m.area.right - 1), std::clamp(p.y, m.area.top, m.area.bottom - 1)};
            const std::int64_t dx = q.x - p.x, dy = q.y - p.y, distance = dx * dx + dy * dy;
            if (!nearest || distance < nearestDistance) {
                nearest = q;
                nearestDistance = distance;
            }
        }
        p = nearest.value_or(Point{0, 0});
    }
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
    if (virtualKey >= 0 && virtualKey < 256) {
        keyUser_[virtualKey] = down;
        keyPressedSinceLook_[virtualKey] |= down;
    }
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

bool Desktop::InjectKey(std::uint16_t virtualKey, bool release) {
    std::lock_guard lock(mutex_);
    if (inputBlocked_) return false;
    if (virtualKey < 256) {
        keyInjected_[virtualKey] = !release;
        keyPressedSinceLook_[virtualKey] |= !release;
    }
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::Key;
    e.virtualKey = virtualKey;
    e.release = release;
    DeliverKeyboardEventLocked(e, [&](WindowContent& content, const WindowState& state) {
        content.OnKey(virtualKey, release, state);
        // As the system translates it, a key going down also types its character.
        if (const auto typed = release ? std::nullopt : CharacterForKeyLocked(virtualKey))
            content.OnCharacter(*typed, state);
    });
    return true;
}

void Desktop::DeliverKeyboardEventLocked(InjectedEvent e,
                                         const std::function<void(WindowContent&, const WindowState&)>& deliver) {
    ++activity_;
    e.target = foreground_;
    Record(e);
    if (const auto* w = FindWindowLocked(foreground_)) {
        // Held while the content reacts: it may remove its own window.
        const std::shared_ptr<WindowContent> content = w->content;
        if (content) deliver(*content, StateLocked(*w));
    }
}

std::optional<wchar_t> Desktop::CharacterForKeyLocked(std::uint16_t virtualKey) const {
    const bool shift = IsKeyDown(0x10) || IsKeyDown(0xA0) || IsKeyDown(0xA1);
    const bool ctrl = IsKeyDown(0x11) || IsKeyDown(0xA2) || IsKeyDown(0xA3);
    const bool alt = IsKeyDown(0x12) || IsKeyDown(0xA4) || IsKeyDown(0xA5);
    const platform::KeyStroke pressed{virtualKey, shift, ctrl, alt};
    static const std::vector<wchar_t> characters = [] {
        std::vector<wchar_t> all{L'\r', 0x00DF};
        for (wchar_t c = 0x20; c < 0x7F; ++c) all.push_back(c);
        return all;
    }();
    for (const wchar_t c : characters) {
        if (KeyStrokeFor(c) == pressed) return c;
    }
    return std::nullopt;
}

bool Desktop::InjectMouseButton(platform::MouseButtonAction action, int dx, int dy) {
    std::lock_guard lock(mutex_);
    if (inputBlocked_) return false;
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
    return true;
}

void Desktop::InjectReleasesAtOnce(const std::uint16_t* keys, int count) {
    {
        std::lock_guard lock(mutex_);
        ++releaseBatches_;
    }
    for (int i = 0; i < count; ++i) {
        if (keys[i] == kLeftButtonKey)
            InjectMouseButton(platform::MouseButtonAction::LeftUp, 0, 0);
        else if (keys[i] == kRightButtonKey)
            InjectMouseButton(platform::MouseButtonAction::RightUp, 0, 0);
        else
            InjectKey(keys[i], true);
    }
}

void Desktop::SetKeyboardLayout(Layout layout) {
    std::lock_guard lock(mutex_);
    keyboardLayout_ = layout;
}

std::optional<platform::KeyStroke> Desktop::KeyStrokeFor(wchar_t c) const {
    std::lock_guard lock(mutex_);
    using platform::KeyStroke;
    const auto key = [](int vk, bool shift = false, bool ctrl = false, bool alt = false) {
        return KeyStroke{static_cast<std::uint16_t>(vk), shift, ctrl, alt};
    };
    if (c >= L'a' && c <= L'z')
        return key(c - L'a' + 'A');
    if (c >= L'A' && c <= L'Z')
        return key(c, true);
    if (c >= L'0' && c <= L'9')
        return key(c);
    switch (c) {
        case L' ':
            return key(0x20);
        case L'\r':
            return key(0x0D);
        case L'.':
            return key(0xBE);
        case L'-':
            return key(0xBD);
    }
    if (keyboardLayout_ == Layout::Us) {
        switch (c) {
            case L'/':
                return key(0xBF);
            case L'?':
                return key(0xBF, true);
            case L'!':
                return key('1', true);
        }
    } else {
        switch (c) {
            case L'/':
                return key('7', true);
            case L'?':
                return key(0xDB, true);
            case L'!':
                return key('1', true);
            case L'@':
                return key('Q', false, true, true);  // AltGr
            case 0x00DF:  // sharp s
                return key(0xDB);
        }
    }
    return std::nullopt;
}

bool Desktop::InjectCharacter(wchar_t character, bool release) {
    std::lock_guard lock(mutex_);
    if (inputBlocked_) return false;
    InjectedEvent e;
    e.kind = InjectedEvent::Kind::Character;
    e.character = character;
    e.release = release;
    DeliverKeyboardEventLocked(e, [&](WindowContent& content, const WindowState& state) {
        if (!release) content.OnCharacter(character, state);
    });
    return true;
}

void Desktop::SetKeptAwake(bool awake) {
    std::lock_guard lock(mutex_);
    keptAwake_ = awake;
}

void Desktop::PlaySound() {
    std::lock_guard lock(mutex_);
    ++soundsPlayed_;
}

int Desktop::SoundsPlayed() const {
    std::lock_guard lock(mutex_);
    return soundsPlayed_;
}

bool Desktop::KeptAwake() const {
    std::lock_guard lock(mutex_);
    return keptAwake_;
}

int Desktop::ReleaseBatches() const {
    std::lock_guard lock(mutex_);
    return releaseBatches_;
}

bool Desktop::IsKeyDown(int virtualKey) const {
    std::lock_guard lock(mutex_);
    if (virtualKey < 0 || virtualKey >= 256) return false;
    return keyInjected_[virtualKey] || keyUser_[virtualKey];
}

platform::KeyLook Desktop::LookAtKey(int virtualKey) {
    std::lock_guard lock(mutex_);
    if (virtualKey < 0 || virtualKey >= 256) return {};
    const platform::KeyLook look{keyInjected_[virtualKey] || keyUser_[virtualKey], keyPressedSinceLook_[virtualKey]};
    keyPressedSinceLook_[virtualKey] = false;
    return look;
}

}  // namespace sim
