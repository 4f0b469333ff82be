#include "pond/pond_lure.h"

#include <algorithm>
#include <vector>

#include "pond/pond.h"
#include "pond/pond_text.h"

namespace pond {
namespace {

// The game's cast bar colours: casting orange, finished and channelling green, stopped red; each
// drawn a little darker toward its bottom, as the bar's texture shades it.
constexpr Color kCastingTop{255, 178, 0}, kCastingBottom{214, 146, 0};
constexpr Color kGreenTop{0, 255, 0}, kGreenBottom{0, 196, 0};
constexpr Color kStoppedTop{255, 0, 0}, kStoppedBottom{200, 0, 0};
constexpr Color kBarEdge{96, 92, 84};
constexpr Color kBarBack{12, 12, 16};
constexpr Color kQuestionEdge{150, 128, 72};
constexpr Color kQuestionBack{18, 16, 24};
constexpr Color kQuestionText{255, 236, 180};
constexpr Color kQuestionShadow{0, 0, 0};

// The game keeps 10 s of a lure's time for the player to put the next one on without a question
// about the old one; a press earlier than that is early.
constexpr int kEarlyGameMs = 10000;

// A canvas that never shows the indicator's colour (one unit of Blue off it).
class AvoidingCanvas : public Canvas {
  public:
    AvoidingCanvas(Canvas& canvas, Color indicator) : canvas_(canvas), indicator_(indicator) {}
    void Fill(const Rect& r, Color c) override { canvas_.Fill(r, Avoid(c)); }
    void Plot(int x, int y, Color c) override { canvas_.Plot(x, y, Avoid(c)); }

  private:
    Color Avoid(Color c) const {
        if (c == indicator_)
            c.b = c.b > 0 ? static_cast<std::uint8_t>(c.b - 1) : 1;
        return c;
    }
    Canvas& canvas_;
    Color indicator_;
};

Color Shade(Color top, Color bottom, int row, int rows) {
    const auto mix = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(a + (static_cast<int>(b) - a) * row / std::max(1, rows - 1));
    };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
}

// The bar's frame and background, and its fill up to `fillWidth` pixels from the left.
void PaintBar(Canvas& canvas, int fillWidth, Color top, Color bottom) {
    const Rect& r = kCastBarRect;
    canvas.Fill({r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, kBarEdge);
    canvas.Fill(r, kBarBack);
    const int rows = r.Height();
    for (int y = 0; y < rows; ++y)
        canvas.Fill({r.left, r.top + y, r.left + fillWidth, r.top + y + 1}, Shade(top, bottom, y, rows));
}

// A whole decimal number in [low, high], nothing else in the text.
bool ParseWhole(const std::wstring& text, long long low, long long high, long long& value) {
    if (text.empty() || text.size() > 9)
        return false;
    long long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + (c - L'0');
    }
    value = v;
    return v >= low && v <= high;
}

}  // namespace

std::string FormatLureCounters(const LureCounters& c) {
    if (c.keys == 0)
        return {};
    const std::pair<const char*, int> lines[] = {{"lure_keys", c.keys},
                                                 {"lure_on", c.on},
                                                 {"lure_ended_casts", c.endedCasts},
                                                 {"lure_replace_questions", c.replaceQuestions},
                                                 {"lure_early", c.early},
                                                 {"casts_unlured", c.castsUnlured},
                                                 {"most_unlured_in_a_row", c.mostUnluredInARow}};
    std::string out;
    for (const auto& [key, value] : lines)
        out += std::string(key) + "=" + std::to_string(value) + "\n";
    return out;
}

bool IsLureOption(const std::wstring& name) {
    return name == L"--lure" || name == L"--lure-minute" || name == L"--lure-cast";
}

std::optional<std::string> ApplyLureOption(const std::wstring& name, const std::wstring& value, LureOptions& options) {
    long long n = 0;
    if (name == L"--lure") {
        // KEY,MINUTES: the key as the game's key binding names it, one of 0-9 and A-Z.
        const auto comma = value.find(L',');
        const wchar_t key = comma == 1 ? value[0] : 0;
        const bool keyOk = (key >= L'0' && key <= L'9') || (key >= L'A' && key <= L'Z');
        if (!keyOk || !ParseWhole(value.substr(2), 1, 60, n))
            return "expected KEY,MINUTES with KEY one of 0-9 or A-Z and MINUTES 1 to 60";
        options.key = static_cast<std::uint16_t>(key);
        options.minutes = static_cast<int>(n);
        return std::string();
    }
    if (name == L"--lure-minute" || name == L"--lure-cast") {
        if (!ParseWhole(value, 100, 3600000, n))
            return "expected milliseconds from 100";
        (name == L"--lure-minute" ? options.minuteMs : options.castMs) = static_cast<int>(n);
        return std::string();
    }
    return std::nullopt;
}

bool PondLure::KeyDown(std::int64_t now, bool bobberOut) {
    Advance(now);
    ++counters_.keys;
    if (Casting())
        return false;  // the game refuses a second cast while one runs
    if (Holds(now)) {
        // The game asks before it replaces a lure; nothing is cast meanwhile.
        ++counters_.replaceQuestions;
        const std::int64_t earlyMs = static_cast<std::int64_t>(kEarlyGameMs) * options_.minuteMs / 60000;
        counters_.early += heldUntil_ - now > earlyMs;
        question_ = true;
        return false;
    }
    castStart_ = now;
    castEnd_ = now + options_.castMs;
    counters_.endedCasts += bobberOut;
    return bobberOut;
}

void PondLure::CountCast(std::int64_t now) {
    Advance(now);
    // Only a pond where someone put a lure on counts what went without.
    if (counters_.keys == 0 || Holds(now))
        return;
    ++counters_.castsUnlured;
    counters_.mostUnluredInARow = std::max(counters_.mostUnluredInARow, ++unluredInARow_);
}

void PondLure::Interrupt(std::int64_t now) {
    Advance(now);
    if (!Casting())
        return;
    castEnd_ = castStart_ = -1;
    stoppedAt_ = now;
}

void PondLure::Advance(std::int64_t now) {
    now_ = std::max(now_, now);
    if (Casting() && now_ >= castEnd_) {
        heldUntil_ = castEnd_ + static_cast<std::int64_t>(options_.minutes) * options_.minuteMs;
        finishedAt_ = castEnd_;
        castEnd_ = castStart_ = -1;
        ++counters_.on;
        unluredInARow_ = 0;
    }
}

PondLure::Look PondLure::CurrentLook() const {
    Look look;
    if (Casting())
        look.castStep = static_cast<int>((now_ - castStart_) * kCastSteps / std::max(1, options_.castMs));
    look.finishedFlash = finishedAt_ >= 0 && now_ < finishedAt_ + kFlashMs;
    look.stoppedFlash = stoppedAt_ >= 0 && now_ < stoppedAt_ + kFlashMs;
    look.question = question_;
    return look;
}

std::int64_t PondLure::NextLookChange() const {
    std::vector<std::int64_t> times;
    if (Casting()) {
        const std::int64_t step = (now_ - castStart_) * kCastSteps / std::max(1, options_.castMs) + 1;
        times.push_back(castStart_ + (step * options_.castMs + kCastSteps - 1) / kCastSteps);
        times.push_back(castEnd_);
    }
    if (finishedAt_ >= 0)
        times.push_back(finishedAt_ + kFlashMs);
    if (stoppedAt_ >= 0)
        times.push_back(stoppedAt_ + kFlashMs);
    std::int64_t next = -1;
    for (const std::int64_t at : times) {
        if (at > now_)
            next = next < 0 ? at : std::min(next, at);
    }
    return next;
}

void PondLure::Paint(Canvas& target, bool channelling, Color indicator) const {
    AvoidingCanvas canvas(target, indicator);
    const Look look = CurrentLook();
    const int width = kCastBarRect.Width();
    if (look.castStep >= 0) {
        PaintBar(canvas, width * std::min(kCastSteps, look.castStep + 1) / kCastSteps, kCastingTop, kCastingBottom);
    } else if (look.stoppedFlash) {
        PaintBar(canvas, width, kStoppedTop, kStoppedBottom);
    } else if (look.finishedFlash) {
        PaintBar(canvas, width, kGreenTop, kGreenBottom);
    } else if (channelling) {
        PaintBar(canvas, width, kGreenTop, kGreenBottom);
    }
    if (look.question) {
        const Rect& q = kReplaceQuestionRect;
        canvas.Fill(q, kQuestionEdge);
        canvas.Fill({q.left + 2, q.top + 2, q.right - 2, q.bottom - 2}, kQuestionBack);
        DrawText(canvas, q.left + 12, q.top + 12, kReplaceQuestionText, kQuestionText, kQuestionShadow);
        DrawText(canvas, q.left + 100, q.top + 36, "Yes     No", kQuestionText, kQuestionShadow);
    }
}

}  // namespace pond

namespace pond {

bool Pond::LureKeyDown(std::uint16_t virtualKey) {
    constexpr std::uint16_t kEscapeKey = 0x1B;
    if (lure_.IsLureKey(virtualKey)) {
        if (lure_.KeyDown(now_, state_ != BobberState::None)) {
            // The lure's cast ends the fishing cast; a fish on the line gets away.
            if (state_ == BobberState::Splashing)
                ++counters_.escaped;
            state_ = BobberState::None;
        }
    } else if (virtualKey == kEscapeKey) {
        lure_.CloseQuestion();
    } else if (virtualKey == kCastKey && lure_.Casting()) {
        // Refused: another cast runs.
    } else {
        if (virtualKey == kJumpKey)
            lure_.Interrupt(now_);
        else if (virtualKey == kCastKey)
            lure_.CountCast(now_);
        counters_.lure = lure_.counters();
        return false;
    }
    counters_.lure = lure_.counters();
    return true;
}

}  // namespace pond
