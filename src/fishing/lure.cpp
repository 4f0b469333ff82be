#include "fishing/lure.h"

#include <algorithm>

#include "fishing/frame_files.h"
#include "input/input.h"

namespace fishing {
namespace {

// The bar's colours, with room for its shading and for the fade that ends it: casting orange
// (1.0, 0.7, 0.0 in the game's interface), green (finished, and the fishing channel), red
// (stopped).
bool IsCastingOrange(const RGBApixel& p) {
    return p.Red >= 200 && p.Green >= 110 && p.Green <= 215 && p.Blue <= 90 && p.Red - p.Green >= 35;
}
bool IsBarGreen(const RGBApixel& p) {
    return p.Green >= 150 && p.Red <= 120 && p.Blue <= 120;
}
bool IsStoppedRed(const RGBApixel& p) {
    return p.Red >= 170 && p.Green <= 80 && p.Blue <= 80;
}

// A bar is a flat band: this many pixels of its colour at least (a bar just begun fills a few
// columns), all within this many rows (grass or a robe of the same colour spreads wider).
constexpr int kMinBarPixels = 24;
constexpr int kMostBarRows = 32;

// How long the session waits, in milliseconds: for the fishing channel of a bobber still out to
// end (the game's channel lasts 20 s), for the lure's cast bar to show after the key, and for it
// to end; and between two looks.
constexpr int kChannelWaitMs = 25000;
constexpr int kChannelLookMs = 250;
constexpr int kCastShowsWithinMs = 2000;
constexpr int kCastEndsWithinMs = 15000;
constexpr int kCastLookMs = 30;

bool ReadBand(platform::WindowHandle hwnd, BMP& band, int& firstRow) {
    return CaptureAndReadFrameRows(hwnd, band, kCastBarArea.top, kCastBarArea.bottom - 1, firstRow);
}

std::string MinutesText(int minutes) {
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

std::optional<std::uint16_t> LureKeyFromText(const std::wstring& text) {
    if (text.size() != 1)
        return std::nullopt;
    wchar_t c = text[0];
    if (c >= L'a' && c <= L'z')
        c = static_cast<wchar_t>(c - L'a' + L'A');
    if ((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z'))
        return static_cast<std::uint16_t>(c);
    return std::nullopt;
}

CastBar ReadCastBar(const BMP& band, int firstRow, const BMP* baseline, int baselineFirstRow) {
    struct Seen {
        int pixels = 0;
        int top = std::numeric_limits<int>::max();
        int bottom = -1;
        bool Bar() const { return pixels >= kMinBarPixels && bottom - top < kMostBarRows; }
    };
    Seen orange, green, red;
    const auto note = [](Seen& seen, int y) {
        ++seen.pixels;
        seen.top = std::min(seen.top, y);
        seen.bottom = std::max(seen.bottom, y);
    };
    const int bandRows = band.TellHeight();
    for (int y = kCastBarArea.top; y < kCastBarArea.bottom; ++y) {
        if (y - firstRow < 0 || y - firstRow >= bandRows)
            continue;
        for (int x = kCastBarArea.left; x < kCastBarArea.right && x < band.TellWidth(); ++x) {
            const RGBApixel p = band.GetPixel(x, y - firstRow);
            RGBApixel before{};
            const bool hasBefore =
                baseline && y - baselineFirstRow >= 0 && y - baselineFirstRow < baseline->TellHeight();
            if (hasBefore)
                before = baseline->GetPixel(x, y - baselineFirstRow);
            if (IsCastingOrange(p) && !(hasBefore && IsCastingOrange(before)))
                note(orange, y);
            else if (IsBarGreen(p) && !(hasBefore && IsBarGreen(before)))
                note(green, y);
            else if (IsStoppedRed(p) && !(hasBefore && IsStoppedRed(before)))
                note(red, y);
        }
    }
    if (red.Bar())
        return CastBar::Stopped;
    if (orange.Bar())
        return CastBar::Casting;
    if (green.Bar())
        return CastBar::Green;
    return CastBar::Nothing;
}

LureKeeper::Outcome LureKeeper::PutOn(platform::WindowHandle hwnd,
                                      const BMP& scratch,
                                      const std::function<bool()>& stillWanted) {
    const std::int64_t minuteMs = settings_.minuteMs;
    BMP baseline = scratch, band = scratch;
    int baselineRow = 0, bandRow = 0;

    // A bobber still out (a fish that got away, a watch that gave up) shows the fishing channel:
    // the lure would end it, so the session waits for it to end.
    const std::int64_t waitStart = platform::Clock();
    bool channelling = true;
    while (channelling) {
        const bool read = ReadBand(hwnd, baseline, baselineRow);
        channelling = !read || ReadCastBar(baseline, baselineRow, nullptr, 0) == CastBar::Green;
        if (!channelling)
            break;
        if (!stillWanted())
            return {"", true};
        if (platform::Clock() - waitStart >= kChannelWaitMs) {
            // Looked at again after the next cycle: nothing was pressed.
            nextAt_ = platform::Clock();
            return {read ? "The lure waits: the game still shows a cast in its cast bar.\n" : ""};
        }
        platform::Sleep(kChannelLookMs);
    }

    const HeldBackInput before = HeldBackInputSoFar();
    PressKey(settings_.key, 0, hwnd);
    const std::int64_t pressedAt = platform::Clock();
    if (HeldBackInputSoFar() != before) {
        nextAt_ = pressedAt;  // the key never reached the game: at the next cycle
        return {};
    }
    const std::string key(1, static_cast<char>(settings_.key));
    const auto notOn = [&](const std::string& why) {
        nextAt_ = pressedAt + minuteMs;
        return Outcome{"The lure did not go on: " + why + " Trying again in a minute.\n"};
    };

    bool castSeen = false;
    while (true) {
        const std::int64_t now = platform::Clock();
        if (ReadBand(hwnd, band, bandRow)) {
            const CastBar bar = ReadCastBar(band, bandRow, &baseline, baselineRow);
            if (bar == CastBar::Stopped)
                return notOn("the game stopped its cast (is the lure in the bags, and the character standing still?).");
            if (bar == CastBar::Casting) {
                castSeen = true;
            } else if (castSeen) {
                // The bar ended, green or faded, without the game's red.
                nextAt_ = now + settings_.minutes * minuteMs;
                return {"Lure on: the next one in " + MinutesText(settings_.minutes) + ".\n"};
            }
        }
        if (!castSeen && now - pressedAt >= kCastShowsWithinMs)
            return notOn("nothing was cast after its key " + key +
                         " (is the lure on that key, or does an old one still hold?).");
        if (castSeen && now - pressedAt >= kCastEndsWithinMs)
            return notOn("its cast did not end.");
        platform::Sleep(kCastLookMs);
    }
}

}  // namespace fishing
