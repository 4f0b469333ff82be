// The fishing session: casts, searches, watches for the bite and catches, cycle after cycle,
// until its host asks it to stop. It knows its host only through SessionHost, which the main
// window implements with blocking hand-offs to its own thread and tests implement directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fishing/contract.h"
#include "fishing/indicator.h"
#include "fishing/lure.h"
#include "fishing/session_view.h"

namespace fishing {

// The log lines of a cycle whose keys or clicks were held back.
inline constexpr char kNotInFrontLine[] =
    "The game window was not in front: keys and clicks were held back. Click into the game to go on.\n";
inline constexpr char kNoWindowInFrontLine[] =
    "Windows shows its lock screen or an elevation prompt: keys and clicks were held back.\n";
inline constexpr char kInputRefusedLine[] =
    "Windows refused the keys and clicks (an elevation prompt or the lock screen?): they were held back.\n";

// The lines of a session that stopped by itself.
inline constexpr char kGameClosedLine[] = "The game window closed: the session stopped.\n";
inline constexpr char kNoBobberLine[] =
    "No bobber in 10 casts in a row: the session stopped. Is the character still at the water?\n";

// The lines of a cast that caught nothing, one for each way it failed.
inline constexpr char kSweepMissedLine[] =
    "The sweep ended without the bobber: the bobber pixel never showed the bobber colour.\n";
inline constexpr char kNoBiteLine[] = "The watch ended without a bite within the wait time.\n";

// Ends the line that names a frame file that could not be written or read.
inline constexpr char kFrameProblemAdvice[] =
    ". Frames that cannot be written or read count as showing nothing: close what holds the file, or free disk "
    "space.\n";

class SessionHost {
  public:
    virtual ~SessionHost() = default;

    // Read once when the session starts, in this order: the texts of the two bobber-position
    // boxes, then the wait-time box's text and the Autoloot box.
    virtual std::wstring BobberXText() = 0;
    virtual std::wstring BobberYText() = 0;
    virtual std::wstring WaitTimeText() = 0;
    virtual bool AutolootChecked() = 0;
    // Read once when the session starts, after those: the minutes after which the session logs
    // out of the game and stops ("Logout in minutes"), or none.
    virtual std::optional<int> LogoutMinutes() { return std::nullopt; }
    // Read once when the session starts, after that: whether a whisper calls the player ("Whisper
    // Sound").
    virtual bool WhisperSoundChecked() { return false; }
    // Read once when the session starts, after that: whether it listens for the splash too
    // ("Listen for Splash").
    virtual bool ListenForSplashChecked() { return false; }
    // Read once when the session starts, after that: the lure to keep on ("Put a lure on every"),
    // or none.
    virtual std::optional<LureSettings> Lure() { return std::nullopt; }

    // Read at the start of every fishing cycle (plain values the window keeps, no hand-off).
    virtual BobberColor CurrentBobberColor() = 0;
    virtual SplashMode Mode() = 0;  // dark by default
    // How the bite watch tells a bite; only benchmarks that compare the rules choose another.
    virtual SplashRule BiteRule() { return SplashRule::NewPixels; }

    // Appends text at the end of the log (lines end with "\n").
    virtual void AppendLog(const std::string& text) = 0;

    // What the session does now, for the game overlay: at every step, whenever its counts change
    // and whenever the watch square moves.
    // Once more after the end, with the session's summary (step Ended), before ShowNotRunning.
    virtual void ShowSessionView(const SessionView& view) { (void)view; }
    // Appends the places (the game window's coordinates) where the host's own windows, such as the
    // game overlay, may have shown over the game since the last call and may still be seen in a
    // frame: the bite watch judges no pixel there. Called from the session's thread at every pass
    // of a watch; none by default.
    virtual void OwnWindowPlaces(std::vector<platform::Rect>& places) { (void)places; }

    // The worker's cancellation flag, set by Stop.
    virtual bool CancellationPending() = 0;

    // Flashes the window's taskbar button until the window is brought forward (with the system's
    // notification sound, which the session plays, this calls the player back to the computer).
    virtual void FlashTaskbarButton() {}

    // The end steps, called in this order once the loop has seen the request (or a step failed).
    virtual void ShowNotRunning() = 0;  // Result: red "Not Running"
    virtual void EnableScreenshotButton() = 0;
    virtual void EnableStartButton() = 0;
};

// What a session knows it did, for the line that sums it up.
struct SessionCounts {
    std::int64_t milliseconds = 0;
    int casts = 0;       // casts that went out
    int bobbers = 0;     // sweeps that found the bobber
    int splashes = 0;    // watches that saw a splash
    int clicks = 0;      // catches whose click went out
    // While listening: what found the bites of those clicks.
    bool listening = false;
    int seen = 0, heard = 0, both = 0;
};

// "Session 1:02:13: 120 casts, 118 bobbers found, 112 splashes seen, 110 clicks, 106 clicks an
// hour.", with its line feed; while listening, the clicks say what found their bites: "110 clicks
// (70 seen, 30 heard, 10 both)".
std::string SummaryLine(const SessionCounts& counts);

// Runs a whole session on the calling thread; returns after the end steps. Whatever ends it, the
// last log line sums it up. It stops by itself when the game window closes or loses its title,
// and after kCastsWithoutBobberToStop casts in a row whose sweep found no bobber. With "Whisper
// Sound" it calls the player, and goes on, when a whisper comes in.
void RunSession(SessionHost& host);

}  // namespace fishing
