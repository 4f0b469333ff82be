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
        case SessionStep::Biting:
            return L"Bite! Clicking";
        case SessionStep::Clicked:
            return L"Clicked";
        case SessionStep::Jumping:
            return L"Jumping";
        case SessionStep::WaitingForGame:
            return L"Waiting for the game";
        case SessionStep::Ended:
            return L"Session ended";
    }
    return L"";
}

constexpr SessionStep kSteps[] = {SessionStep::Casting,        SessionStep::Searching, SessionStep::Watching,
                                  SessionStep::Biting,         SessionStep::Clicked,   SessionStep::Jumping,
                                  SessionStep::WaitingForGame, SessionStep::Ended};

bool Contains(const platform::Rect& r, platform::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A started second counts whole.
long long WholeSeconds(std::int64_t milliseconds) {
    return (std::max<std::int64_t>(milliseconds, 0) + 999) / 1000;
}

// "12:05" or "1:02:05".
std::wstring Duration(std::int64_t milliseconds) {
    const long long seconds = WholeSeconds(milliseconds);
    wchar_t text[32];
    if (seconds >= 3600)
        std::swprintf(text, std::size(text), L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::swprintf(text, std::size(text), L"%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// "0:01:02", as the log's summary line gives a session's length.
std::wstring SessionLength(std::int64_t milliseconds) {
    const long long seconds = std::max<std::int64_t>(milliseconds, 0) / 1000;
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::wstring Count(int n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

}  // namespace

long long ClicksAnHour(const SessionView& view, std::int64_t now) {
    const std::int64_t elapsed = (view.step == SessionStep::Ended ? view.endedAt : now) - view.startedAt;
    return elapsed > 0 ? std::llround(view.clicks * 3600000.0 / static_cast<double>(elapsed)) : 0;
}

std::vector<std::wstring> SessionViewLines(const SessionView& view, std::int64_t now) {
    const std::wstring rate = std::to_wstring(ClicksAnHour(view, now)) + L" clicks an hour";
    if (view.step == SessionStep::Ended) {
        return {L"Session ended after " + SessionLength(view.endedAt - view.startedAt),
                Count(view.casts, L"cast", L"casts") + L", " + Count(view.bobbers, L"bobber", L"bobbers") + L" found",
                Count(view.splashes, L"splash", L"splashes") + L" seen, " + Count(view.clicks, L"click", L"clicks"),
                rate};
    }
    std::vector<std::wstring> lines;
    if (view.stopping)
        lines.push_back(L"Stopping");
    lines.push_back(StepName(view.step));
    lines.push_back(Count(view.casts, L"cast", L"casts") + L", " + Count(view.clicks, L"click", L"clicks"));
    lines.push_back(rate);
    if (view.logoutAt)
        lines.push_back(L"Logout in " + Duration(*view.logoutAt - now));
    return lines;
}

WidestViews WidestSessionViews() {
    // Four digits of casts and clicks are about 20 hours of fishing; a logout comes within a day.
    WidestViews widest;
    widest.now = 100LL * 3600 * 1000;
    SessionView view;
    view.casts = view.clicks = view.bobbers = view.splashes = 9999;
    view.startedAt = widest.now - 3600 * 1000;
    view.endedAt = widest.now - 1000;
    view.logoutAt = widest.now + 24LL * 3600 * 1000;
    view.stopping = true;
    view.listening = true;
    for (const SessionStep step : kSteps) {
        view.step = step;
        for (const bool heard : {false, true}) {
            view.heard = heard;
            widest.views.push_back(view);
        }
    }
    view.step = SessionStep::Ended;
    view.startedAt = 0;  // 99:59:59
    widest.views.push_back(view);
    return widest;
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

std::vector<platform::Rect> SquareOutline(const platform::Rect& square,
                                          int gap,
                                          int thickness,
                                          const platform::Rect& client) {
    const int l = square.left - gap - thickness, t = square.top - gap - thickness;
    const int r = square.right + gap + thickness, b = square.bottom + gap + thickness;
    std::vector<platform::Rect> bars{{l, t, r, t + thickness},
                                     {l, b - thickness, r, b},
                                     {l, t + thickness, l + thickness, b - thickness},
                                     {r - thickness, t + thickness, r, b - thickness}};
    for (platform::Rect& bar : bars) {
        bar = {std::max(bar.left, client.left), std::max(bar.top, client.top), std::min(bar.right, client.right),
               std::min(bar.bottom, client.bottom)};
        if (bar.left >= bar.right || bar.top >= bar.bottom)
            bar = {};
    }
    return bars;
}

}  // namespace fishing
