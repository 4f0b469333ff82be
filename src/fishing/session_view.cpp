#include "fishing/session_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace fishing {
namespace {

const wchar_t* StepName(SessionStep step) {
    switch (step) {
        case SessionStep::Casting:
            return L"Casting";
        case SessionStep::Searching:
            return L"Searching for the bobber";
        case SessionStep::Watching:
            return L"Watching for a bite";
        case SessionStep::Caught:
            return L"Caught!";
        case SessionStep::Jumping:
            return L"Jumping";
        case SessionStep::WaitingForGame:
            return L"Waiting for the game";
    }
    return L"";
}

bool Contains(const platform::Rect& r, platform::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// "12:05" or "1:02:05".
std::wstring Duration(std::int64_t milliseconds) {
    const long long seconds = (std::max<std::int64_t>(milliseconds, 0) + 999) / 1000;  // a started second counts
    wchar_t text[32];
    if (seconds >= 3600)
        std::swprintf(text, std::size(text), L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::swprintf(text, std::size(text), L"%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

long long FishAnHour(const SessionView& view, std::int64_t now) {
    const std::int64_t elapsed = now - view.startedAt;
    return elapsed > 0 ? std::llround(view.fish * 3600000.0 / static_cast<double>(elapsed)) : 0;
}

std::vector<std::wstring> SessionViewLines(const SessionView& view, std::int64_t now) {
    std::vector<std::wstring> lines{StepName(view.step),
                                    L"Cast " + std::to_wstring(view.casts) + L", fish " + std::to_wstring(view.fish),
                                    std::to_wstring(FishAnHour(view, now)) + L" fish an hour"};
    if (view.logoutAt)
        lines.push_back(L"Logout in " + Duration(*view.logoutAt - now));
    return lines;
}

std::optional<platform::Rect> PlacePanel(platform::Point panel,
                                         const platform::Rect& client,
                                         platform::Point indicator,
                                         const std::optional<platform::Rect>& avoid,
                                         int margin) {
    const int left = client.left + margin, right = client.right - margin - panel.x;
    const int top = client.top + margin, bottom = client.bottom - margin - panel.y;
    const platform::Point corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (const platform::Point& at : corners) {
        const platform::Rect place{at.x, at.y, at.x + panel.x, at.y + panel.y};
        if (place.left < client.left || place.top < client.top || place.right > client.right ||
            place.bottom > client.bottom)
            continue;
        if (Contains(place, indicator) || (avoid && Overlap(place, *avoid)))
            continue;
        return place;
    }
    return std::nullopt;
}

std::vector<platform::Rect> SquareOutline(const platform::Rect& square, int gap, int thickness) {
    const int l = square.left - gap - thickness, t = square.top - gap - thickness;
    const int r = square.right + gap + thickness, b = square.bottom + gap + thickness;
    return {{l, t, r, t + thickness},
            {l, b - thickness, r, b},
            {l, t + thickness, l + thickness, b - thickness},
            {r - thickness, t + thickness, r, b - thickness}};
}

}  // namespace fishing
