#include "fishing/session.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "bmp/bmp.h"
#include "fishing/bite.h"
#include "fishing/contract.h"
#include "fishing/frame_files.h"
#include "fishing/hearing.h"
#include "fishing/numbers.h"
#include "fishing/search.h"
#include "fishing/whisper.h"
#include "fishing/world_check.h"
#include "input/input.h"

namespace fishing {
namespace {

bool StillTheGame(platform::WindowHandle hwnd);

// "H:M:S: " for the time since the session began; hours are not reduced to a day.
std::string ElapsedPrefix(std::int64_t sessionStart) {
    const double seconds = static_cast<double>(platform::Clock() - sessionStart) / 1000.0;
    const double minutes = seconds / 60.0;
    const auto hours = static_cast<std::int64_t>(minutes / 60.0);
    const auto wholeMinutes = static_cast<std::int64_t>(minutes) % 60;
    const auto wholeSeconds = static_cast<std::int64_t>(seconds) % 60;
    return std::to_string(hours) + ":" + std::to_string(wholeMinutes) + ":" + std::to_string(wholeSeconds) + ": ";
}

// One line, once per session, for the first frame file that could not be written or read.
void LogFrameProblem(SessionHost& host, std::int64_t sessionStart, bool& logged) {
    const std::optional<std::string> problem = TakeFrameProblem();
    if (!problem || logged)
        return;
    logged = true;
    host.AppendLog(ElapsedPrefix(sessionStart) + *problem + kFrameProblemAdvice);
}

// One line when keys or clicks of this cycle were held back, naming the reason: no window in front
// at all comes first (clicking into the game cannot help then).
void LogHeldBackInput(SessionHost& host, std::int64_t sessionStart, const HeldBackInput& before) {
    const HeldBackInput now = HeldBackInputSoFar();
    if (now.noWindowInFront != before.noWindowInFront) {
        host.AppendLog(ElapsedPrefix(sessionStart) + kNoWindowInFrontLine);
    } else if (now.notInFront != before.notInFront) {
        host.AppendLog(ElapsedPrefix(sessionStart) + kNotInFrontLine);
    } else if (now.refused != before.refused) {
        host.AppendLog(ElapsedPrefix(sessionStart) + kInputRefusedLine);
    }
}

// After a cycle whose input was held back because the game was not in front (the player works in
// another program; Windows shows its lock screen), the session waits for the game to come back
// rather than run empty cycles or pull it forward from under the player: it looks every few
// hundred milliseconds and sends nothing meanwhile. False when stopped while waiting, or when the
// game window closed meanwhile.
bool WaitForTheGameInFront(SessionHost& host, platform::WindowHandle hwnd, const std::function<void()>& waiting) {
    if (!platform::IsInFront(hwnd))
        waiting();
    while (!platform::IsInFront(hwnd)) {
        if (host.CancellationPending() || !StillTheGame(hwnd))
            return false;
        platform::Sleep(kNotInFrontLookMs);
    }
    return true;
}

bool HeldBackForWantOfTheGame(const HeldBackInput& before) {
    const HeldBackInput now = HeldBackInputSoFar();
    return now.notInFront != before.notInFront || now.noWindowInFront != before.noWindowInFront;
}

// The window the session started with is still the game: open, and still titled as the game.
bool StillTheGame(platform::WindowHandle hwnd) {
    for (const platform::WindowHandle window : platform::FindTopLevelWindows(kGameWindowTitle)) {
        if (window == hwnd)
            return true;
    }
    return false;
}

// While a session runs, the computer and the display stay awake, and input goes only to the game
// window it started with; both end with it, however it ends.
class SessionScope {
  public:
    SessionScope() {
        platform::KeepSystemAwake(true);
        SetGameCheck(StillTheGame);
    }
    ~SessionScope() {
        SetGameCheck(nullptr);
        platform::KeepSystemAwake(false);
    }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
};

// Calls the player back to the computer: a sound, and the taskbar button flashing.
void CallThePlayer(SessionHost& host) {
    platform::PlayNotificationSound();
    host.FlashTaskbarButton();
}

// Logs out of the game as a player does: Enter opens the chat line, the command, Enter sends it.
void LogOut(platform::WindowHandle hwnd) {
    constexpr std::uint16_t kEnterKey = 0x0D;
    PressKey(kEnterKey, 0, hwnd);
    TypeText(L"/logout", hwnd);
    PressKey(kEnterKey, 0, hwnd);
}

// The pause after a fishing cycle. After a catch the bags are looked at in its middle, once the
// game has drawn what the catch left (its loot window, its error line), so that the pause keeps
// its length. True when they are full.
bool PauseAndLookAtTheBags(BagWatch& bags, bool caught, platform::WindowHandle hwnd, bool looted,
                           const WorldWatch& world) {
    if (!caught) {
        platform::Sleep(kAfterCycleDelayMs);
        return false;
    }
    const std::int64_t end = platform::Clock() + kAfterCycleDelayMs;
    platform::Sleep(kAfterCycleDelayMs / 2);
    const bool full = bags.BagsFull(hwnd, looted, world.Sight().FirstLootPlace());
    if (const std::int64_t left = end - platform::Clock(); left > 0)
        platform::Sleep(static_cast<std::uint32_t>(left));
    return full;
}

int DrawCycleToJump() {
    return platform::Rand() % kJumpSpan + kJumpMin;
}

// Everything between the start of a session and its end steps. Returns when the host asks to
// stop between two cycles, when the session stops by itself, or at once when a setting cannot be
// read; `counts` keeps what it did.
void RunCycles(SessionHost& host, SessionCounts& counts) {
    BMP scratch;  // stays empty: every search and watch fills a copy of its own
    const platform::WindowHandle hwnd = FindGameWindow();
    const bool sized = ResizeGameWindow(hwnd);

    // The indicator's place is read once; its colour at every cycle.
    const std::optional<std::int32_t> indicatorX = ParseInt32(host.BobberXText());
    if (!indicatorX)
        return;
    const std::optional<std::int32_t> indicatorY = ParseInt32(host.BobberYText());
    if (!indicatorY)
        return;
    const platform::Point indicatorPosition{*indicatorX, *indicatorY};

    const std::int64_t sessionStart = platform::Clock();
    if (!sized)
        host.AppendLog(ElapsedPrefix(sessionStart) + kNotWindowedLine);
    TakeFrameProblem();  // one from before this session (the screenshot command) is not its own
    bool frameProblemLogged = false;
    std::int32_t cycle = 0;
    std::int32_t cycleToJump = DrawCycleToJump();
    const std::int32_t waitSeconds = ParseInt32OrZero(host.WaitTimeText());
    const bool autoloot = host.AutolootChecked();
    const std::optional<int> logoutMinutes = host.LogoutMinutes();
    const std::int64_t logoutAt =
        logoutMinutes ? sessionStart + *logoutMinutes * 60000LL : std::numeric_limits<std::int64_t>::max();

    SessionView view;
    view.startedAt = sessionStart;
    if (logoutMinutes)
        view.logoutAt = logoutAt;
    const auto show = [&](SessionStep step) {
        view.step = step;
        view.casts = counts.casts;
        view.clicks = counts.clicks;
        if (step != SessionStep::Watching)
            view.watchSquare.reset();
        host.ShowSessionView(view);
    };
    WatchHooks watchHooks;
    watchHooks.squareMoved = [&](const platform::Rect& square) {
        view.watchSquare = square;
        show(SessionStep::Watching);
    };
    watchHooks.bitten = [&] { show(SessionStep::Biting); };
    watchHooks.ownPlaces = [&](std::vector<platform::Rect>& places) { host.OwnWindowPlaces(places); };

    // Every frame the cycle captures is also looked at for a whisper in the chat; the watch square
    // is where the pointer is.
    WhisperWatch whispers;
    const auto watchForWhispers = [&](const BMP& frame) {
        const platform::Point pointer = platform::GetPointerPosition();
        const platform::Rect window = platform::GetWindowRect(hwnd);
        if (!whispers.NewWhisper(CountWhisperPixels(frame, pointer.x - window.left, pointer.y - window.top)))
            return;
        CallThePlayer(host);
        host.AppendLog(ElapsedPrefix(sessionStart) + kWhisperLine);
    };
    const FrameWatchScope frameWatch(host.WhisperSoundChecked() ? FrameWatcher(watchForWhispers) : FrameWatcher());

    // Listening runs on a thread of its own from here to the session's end.
    std::optional<Hearing> hearing;
    if (host.ListenForSplashChecked()) {
        hearing.emplace(platform::ListenToGame(hwnd));
        counts.listening = true;
        host.AppendLog(ElapsedPrefix(sessionStart) + hearing->StartLine());
        if (hearing->Listening()) {
            // The live view's meter, redrawn when it moves visibly.
            hearing->OnMeter([&](const HearingMeter& meter) {
                const SessionView before = view;
                ShowOnView(meter, view);
                if (std::abs(view.level - before.level) >= 0.02 || !(view.heard == before.heard &&
                                                                     view.rejected == before.rejected &&
                                                                     view.oursLevel == before.oursLevel &&
                                                                     view.listening == before.listening))
                    host.ShowSessionView(view);
            });
        }
        hearing->WaitForSound();
    }
    // The lure goes on before the first cast and again between cycles whenever it has run out.
    std::optional<LureKeeper> lure;
    if (const std::optional<LureSettings> settings = host.Lure())
        lure.emplace(*settings);

    const auto logHearingChanges = [&] {
        while (hearing) {
            const std::optional<std::string> line = hearing->TakeChangeLine();
            if (!line)
                break;
            host.AppendLog(ElapsedPrefix(sessionStart) + *line);
        }
    };

    // The session ends before its next key, click or pointer move once the game is gone, and
    // before its next key once the game no longer shows the world (the input module holds those
    // back meanwhile).
    const WorldWatch world(hwnd);
    BagWatch bags;
    const auto gameGone = [&] {
        if (StillTheGame(hwnd) && !world.Gone())
            return false;
        host.AppendLog(ElapsedPrefix(sessionStart) + (world.Gone() ? kWorldGoneLine : kGameClosedLine));
        return true;
    };
    bool gameWasAway = false;
    int castsWithoutBobber = 0;
    while (!host.CancellationPending()) {
        if (gameGone())
            break;
        if (gameWasAway && !WaitForTheGameInFront(host, hwnd, [&] { show(SessionStep::WaitingForGame); })) {
            gameGone();
            break;
        }
        if (platform::Clock() >= logoutAt) {
            LogOut(hwnd);
            if (!gameGone())
                host.AppendLog(ElapsedPrefix(sessionStart) + "Logged out after " + std::to_string(*logoutMinutes) +
                               " minutes.\n");
            break;
        }
        const HeldBackInput heldBackBefore = HeldBackInputSoFar();
        if (lure && lure->Due(platform::Clock())) {
            const LureKeeper::Outcome put =
                lure->PutOn(hwnd, scratch, [&] { return !host.CancellationPending() && StillTheGame(hwnd); });
            if (!put.line.empty())
                host.AppendLog(ElapsedPrefix(sessionStart) + put.line);
            // A stop asked for during the lure's cast is honoured before the cycle begins.
            if (put.abandoned || host.CancellationPending())
                continue;  // the loop's own tests end the session
        }
        ++cycle;
        host.AppendLog(ElapsedPrefix(sessionStart) + "[USEFUL INFO] Current Cycle: " + std::to_string(cycle) +
                       ", Cycle to Jump: " + std::to_string(cycleToJump) + "\n");
        if (cycle >= cycleToJump) {
            show(SessionStep::Jumping);
            PressKey(kJumpKey, 1, hwnd);
            if (gameGone())
                break;
            LogHeldBackInput(host, sessionStart, heldBackBefore);
            gameWasAway = HeldBackForWantOfTheGame(heldBackBefore);
            cycle = 0;
            cycleToJump = DrawCycleToJump();
            platform::Sleep(static_cast<std::uint32_t>(platform::Rand() % 800 + 900));
            continue;
        }
        show(SessionStep::Casting);
        if (hearing)
            hearing->Cast(platform::Clock());
        SendText(kCastText, hwnd);
        const bool castWentOut = HeldBackInputSoFar() == heldBackBefore;
        counts.casts += castWentOut;
        if (gameGone())
            break;
        FocusGameWindow(hwnd);
        host.AppendLog(ElapsedPrefix(sessionStart) + "Scanning for Fish\n");
        show(SessionStep::Searching);
        // The sweep takes seconds: what is heard meanwhile is taken in as it comes.
        SearchForBobber(hwnd, scratch, {host.CurrentBobberColor(), indicatorPosition}, [&] {
            if (hearing)
                hearing->Listen();
        });
        // Read again: the colour picker may still be writing it, and the mode may change.
        const BobberIndicator indicator{host.CurrentBobberColor(), indicatorPosition};
        BiteSenses senses;
        const WatchEnd watch = WatchForBiteAndCatch(hwnd, scratch, autoloot, indicator, waitSeconds, host.Mode(),
                                                    host.BiteRule(), logoutAt, watchHooks, hearing ? &*hearing : nullptr,
                                                    &senses);
        counts.bobbers += watch != WatchEnd::NoBobber;
        counts.splashes += watch == WatchEnd::Splash || watch == WatchEnd::SplashClickHeldBack;
        counts.clicks += watch == WatchEnd::Splash;
        if (watch == WatchEnd::Splash)
            show(SessionStep::Clicked);
        // What failed, in the log at once: a sweep that never found the bobber and a watch that
        // never saw a bite call for different remedies.
        if (castWentOut && watch == WatchEnd::NoBobber)
            host.AppendLog(ElapsedPrefix(sessionStart) + kSweepMissedLine);
        if (watch == WatchEnd::TimedOut && platform::Clock() < logoutAt)
            host.AppendLog(ElapsedPrefix(sessionStart) + kNoBiteLine);
        if (hearing && watch == WatchEnd::Splash) {
            const bool both = senses.seen && senses.heard;
            counts.both += both;
            counts.seen += senses.seen && !both;
            counts.heard += senses.heard && !both;
            host.AppendLog(ElapsedPrefix(sessionStart) + "Clicked: the bite was " +
                           (both           ? "seen and heard"
                            : senses.heard ? "heard"
                                           : "seen") +
                           ".\n");
        }
        logHearingChanges();
        LogHeldBackInput(host, sessionStart, heldBackBefore);
        gameWasAway = HeldBackForWantOfTheGame(heldBackBefore);
        LogFrameProblem(host, sessionStart, frameProblemLogged);
        if (gameGone())
            break;
        // Only casts that went out count, found or not; a held-back one changes nothing.
        if (castWentOut)
            castsWithoutBobber = watch == WatchEnd::NoBobber ? castsWithoutBobber + 1 : 0;
        if (castsWithoutBobber >= kCastsWithoutBobberToStop) {
            host.AppendLog(ElapsedPrefix(sessionStart) + kNoBobberLine);
            CallThePlayer(host);
            break;
        }
        if (PauseAndLookAtTheBags(bags, watch == WatchEnd::Splash, hwnd, autoloot, world)) {
            // Fishing on would only hook fish for nothing; a player who asked to be logged out is
            // logged out now rather than left standing at the water.
            if (logoutMinutes)
                LogOut(hwnd);
            if (gameGone())
                break;
            host.AppendLog(ElapsedPrefix(sessionStart) + (logoutMinutes ? kBagsFullLogoutLine : kBagsFullLine));
            CallThePlayer(host);
            break;
        }
    }
}

}  // namespace

std::string SummaryLine(const SessionCounts& counts) {
    const std::int64_t seconds = counts.milliseconds / 1000;
    char length[32];
    std::snprintf(length, sizeof length, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    const long long clicksAnHour =
        counts.milliseconds > 0 ? std::llround(counts.clicks * 3600000.0 / static_cast<double>(counts.milliseconds))
                                : 0;
    return std::string("Session ") + length + ": " + std::to_string(counts.casts) + " casts, " +
           std::to_string(counts.bobbers) + " bobbers found, " + std::to_string(counts.splashes) + " splashes seen, " +
           std::to_string(counts.clicks) + " clicks" +
           (counts.listening ? " (" + std::to_string(counts.seen) + " seen, " + std::to_string(counts.heard) +
                                   " heard, " + std::to_string(counts.both) + " both)"
                             : std::string()) +
           ", " + std::to_string(clicksAnHour) + " clicks an hour.\n";
}

void RunSession(SessionHost& host) {
    // Whatever ends the cycles, a failed setting or an unexpected error, the window must leave
    // "Running" behind and let the user start again.
    SessionCounts counts;
    const std::int64_t start = platform::Clock();
    {
        const SessionScope scope;
        try {
            RunCycles(host, counts);
        } catch (...) {
        }
    }
    // Nothing the session pressed stays down, however it ended.
    ReleaseHeldInput();
    counts.milliseconds = platform::Clock() - start;
    try {
        host.AppendLog(SummaryLine(counts));
        // The same, for the overlay to show for a while after the end.
        SessionView end;
        end.step = SessionStep::Ended;
        end.casts = counts.casts;
        end.bobbers = counts.bobbers;
        end.splashes = counts.splashes;
        end.clicks = counts.clicks;
        end.startedAt = start;
        end.endedAt = start + counts.milliseconds;
        host.ShowSessionView(end);
    } catch (...) {
    }
    host.ShowNotRunning();
    host.EnableScreenshotButton();
    host.EnableStartButton();
}

}  // namespace fishing
