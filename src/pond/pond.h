// The practice pond: a stand-in for the game client, so that Quorvel can be run, tested and shown
// without the game.
//
// This is the portable model. It knows the scene, the bobber's life from cast to catch and the
// counters; it draws into any Canvas in window coordinates (pixels from the outer rectangle's
// top-left corner, frame and title bar included). Its hosts feed it the clock, the pointer and the
// input: the simulated desktop (pond_sim.h) and pond.exe (pond_win.cpp).
//
// What the model promises its players:
//   - key 0x31 casts; the bobber lands after the landing delay with its whole hot area inside the
//     scan area (window rows 123 to 263, columns 347 to 682), large enough that a sweep of rows
//     20 pixels apart and steps of 27 or 28 columns always touches it;
//   - while the pointer is on the hot area, a tooltip shows the indicator colour at a fixed place;
//     no other pixel of any frame ever has that colour;
//   - at the bite a splash of near-white pixels covers the bobber for the splash time; before it
//     nothing within 50 pixels of the hot area reaches the splash thresholds of the scene;
//   - a right click on the hot area from the bite until the catch window closes catches (and loots
//     with Shift); earlier it reels in an empty hook; once the window closes the fish has escaped.
//
//   - what happens to a player left alone: a whisper line in the chat at a chosen time, in the
//     game's whisper colour, fading after a while; a chat entry line that Enter opens and Enter
//     submits ("/logout" shows the login screen); a disconnect at a chosen time, after which the
//     login screen's account-name field takes every key; the window closing at a chosen time;
//     bags that fill up: once they are full, a looted catch stays in the loot window, which stays
//     open, and the game's red error line says "Inventory is full." (a missed fish draws that
//     line too, with its own words).
//
// Bites follow the game's rule unless a range is given: the fishing channel lasts 20 s and the
// bobber splashes 3, 7, 13 or 17 s after the cast key (each as likely, drawn per cast), and the
// fish can be caught for 5 s from the splash on. The splash shows for its first 3 s in both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "pond/pond_lure.h"
#include "pond/pond_sound.h"

namespace pond {

using platform::Point;
using platform::Rect;

inline constexpr wchar_t kWindowTitle[] = L"World of Warcraft";
// The outer size the pond opens with (the size the session sets anyway).
inline constexpr int kDefaultWidth = 1024;
inline constexpr int kDefaultHeight = 768;

inline constexpr std::uint16_t kCastKey = 0x31;
inline constexpr std::uint16_t kJumpKey = 0x20;

// The bobber's hot area: the pointer counts as on the bobber anywhere inside it.
inline constexpr int kHotWidth = 36;
inline constexpr int kHotHeight = 26;
// Every hot area lies inside this part of the window (right and bottom exclusive).
inline constexpr Rect kLandingArea{347, 123, 683, 264};

// The tooltip that appears while the pointer rests on the bobber, and the block of indicator
// colour inside it; kIndicatorPosition is the pixel to give Quorvel as the bobber colour position.
inline constexpr Rect kTooltipRect{784, 624, 1000, 700};
inline constexpr Rect kIndicatorRect{800, 640, 832, 660};
inline constexpr Point kIndicatorPosition{816, 650};

// Where a host may write its counters: plain panel colour, far from the bobber and the tooltip.
inline constexpr Rect kPanelRect{16, 600, 340, 752};
// The chat: the newest line just above the entry line, both above the panel and far from where
// the bobber lands.
inline constexpr Rect kChatLineRect{16, 548, 520, 562};
inline constexpr Rect kChatEntryRect{16, 570, 520, 592};

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// The game's default colour of whispers in the chat, and how a whisper line lives: it shows at
// full colour, then fades to nothing in steps, as the game's chat does.
inline constexpr Color kWhisperColor{255, 128, 255};
inline constexpr char kWhisperText[] = "[Ashwyn] whispers: are you there?";
inline constexpr int kWhisperShowsMs = 20000;
inline constexpr int kWhisperFadeSteps = 5;
inline constexpr int kWhisperFadeStepMs = 400;
// The longest line the chat entry and the account-name field take.
inline constexpr std::size_t kMostTypedCharacters = 64;

// The game's error line: its red, centred, a sixth of the window's height down; it shows for a
// while at full colour, then fades in steps. Its words for a catch that full bags cannot take,
// for a click before the bite and for a fish that got away.
inline constexpr Color kErrorRed{255, 26, 26};
inline constexpr int kErrorLineMiddleY = kDefaultHeight / 6;
inline constexpr int kErrorShowsMs = 3000;
inline constexpr int kErrorFadeSteps = 4;
inline constexpr int kErrorFadeStepMs = 250;
inline constexpr char kInventoryFullText[] = "Inventory is full.";
inline constexpr char kNoFishHookedText[] = "No fish are hooked.";
inline constexpr char kFishGotAwayText[] = "Your fish got away!";
// The loot window, where the game's default interface opens it: to the left, below the
// player's portrait. It shows the one fish it holds, and stays open until the character moves
// (a jump) or Escape closes it.
inline constexpr Rect kLootWindowRect{24, 148, 214, 336};
inline constexpr char kLootedFishName[] = "Raw Mackerel";

// Dark and Bright are even scenes whose bobber and water never reach a splash threshold before the
// bite. The other three are drawn as the game draws its water, for the bite watch to be proven on:
//   Dusk: blue water; a beige cork with red and blue feathers and a thin pale line; a spray of a few
//     blue-white droplets (3 to 20 pixels pass the dark threshold).
//   Sunlit: orange water; a sunlit cork whose highlight passes the dark threshold while it rests;
//     a yellow-white spray, a few droplets of it white enough for the bright threshold.
//   Pale: pale teal water with highlights that pass the dark threshold, and glints that come and
//     go; a blue-white spray.
// In these three the bobber bobs by up to two pixels, wears the game's highlight while the pointer
// rests on it, and the spray lasts a second and a half, its droplets moving from frame to frame.
enum class Scene { Dark, Bright, Dusk, Sunlit, Pale };

// "dark", "bright", "dusk", "sunlit", "pale".
const char* SceneName(Scene scene);
std::optional<Scene> SceneFromName(const std::string& name);
bool IsGameLike(Scene scene);

// The splash thresholds the bite watch uses: dark mode (all three channels at least 180) and
// bright mode (Red and Green at least 230, Blue at least 235).
bool ReachesDarkThreshold(Color c);
bool ReachesBrightThreshold(Color c);

// The game's bite rule, all times from the cast key.
inline constexpr int kGameChannelMs = 20000;
inline constexpr int kGameBiteMs[] = {3000, 7000, 13000, 17000};
inline constexpr int kGameCatchWindowMs = 5000;  // from the splash on
static_assert(kGameBiteMs[3] < kGameChannelMs, "every bite comes while the line is out");

// Bites at other times than the game's, for players that need them: drawn evenly from
// [minMs, maxMs] after the landing; a click up to graceMs after the splash has gone still catches.
struct BiteRange {
    int minMs = 2000;
    int maxMs = 8000;
    int graceMs = 1000;
    friend bool operator==(const BiteRange&, const BiteRange&) = default;
};

// Another player's splash `gapMs` after each of our bites (before it when negative), `belowDb`
// quieter than ours.
struct Rival {
    int gapMs = -1000;
    double belowDb = 6.0;
    friend bool operator==(const Rival&, const Rival&) = default;
};

struct Options {
    std::uint64_t seed = 1;
    Scene scene = Scene::Dark;
    Color indicator{255, 209, 0};
    int landMs = 300;  // cast key to landing
    // Every bobber lands across the first row that a sweep glides along, so that a sweep finds it in
    // its first glide: long runs that count casts then spend their time on casts, not on sweeps.
    bool firstRowLanding = false;
    std::optional<BiteRange> biteRange{};  // none: the game's rule
    std::optional<int> splashMs{};  // how long the splash shows; none: 3 s, 1.5 s in the game-like scenes
    // Times on the pond's clock, none: never. A whisper comes in; the connection is lost (the
    // login screen shows); the window closes.
    std::optional<std::int64_t> whisperAtMs{};
    std::optional<std::int64_t> disconnectAtMs{};
    std::optional<std::int64_t> closeAtMs{};
    // Night: the bite shows no spray at all (only its sound tells it). What else plays on the
    // same output: another player's splashes, music or speech.
    bool night = false;
    Noise noise = Noise::None;
    // The lure the character carries, on its key.
    LureOptions lure{};
    // How many fish the bags take; none: they never fill.
    std::optional<int> bags{};
    // How the game sounds (volume, ambience, a drop in volume) and another player whose splash comes
    // at a chosen time from each of our bites.
    GameSound sound{};
    std::optional<Rival> rival{};
};

// A sound of the pond's life: a plop when a bobber lands, a splash when a fish bites.
struct SoundCue {
    SoundKind kind;
    std::int64_t atMs;
    double belowDb = 0;  // how much quieter than the pond's own sound of its kind
    friend bool operator==(const SoundCue&, const SoundCue&) = default;
};

struct Counters {
    int casts = 0;
    int landed = 0;
    int bites = 0;
    int caught = 0;
    int looted = 0;
    int early = 0;
    int escaped = 0;
    int missed = 0;
    int jumps = 0;
    int whispers = 0;     // whisper lines shown
    int logouts = 0;      // "/logout" sent from the chat entry line
    int loginKeys = 0;    // keys pressed on the login screen (modifiers and function keys aside)
    int notTaken = 0;     // fish caught with Shift that full bags could not take
    std::vector<std::string> chats{};  // every other line sent from the chat entry line
    LureCounters lure{};
    friend bool operator==(const Counters&, const Counters&) = default;
};

// "casts=N" ... one `key=value` line per counter, each ended by a line feed, then "whispers=N",
// "logout=N", "login_keys=N", "not_taken=N", a "chat=<text>" line for each line sent to the chat,
// then the lure's lines once a lure key was pressed.
std::string FormatCounters(const Counters& counters);

// Somewhere the model draws, addressed in window coordinates. Implementations clip.
class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void Fill(const Rect& area, Color c) = 0;
    virtual void Plot(int x, int y, Color c) = 0;
};

// A plain pixel buffer covering a whole window, for tests and for hosts that copy pixels out.
class BufferCanvas : public Canvas {
  public:
    BufferCanvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    Color At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Fill(const Rect& area, Color c) override;
    void Plot(int x, int y, Color c) override;

  private:
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

// A small generator of the pond's own, so that its draws never disturb the program's sequence.
class PondRandom {
  public:
    explicit PondRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // Evenly from [low, high].
    int Between(int low, int high);

  private:
    std::uint64_t state_;
};

class Pond {
  public:
    enum class BobberState { None, Flying, Floating, Splashing };

    // What a frame shows; when it is unchanged, a host need not draw again.
    struct Look {
        BobberState state = BobberState::None;
        int castIndex = 0;
        bool hovering = false;
        std::int64_t splashPhase = -1;
        std::int64_t motionPhase = -1;  // the bob and the glints of the game-like scenes
        int whisperPhase = -1;  // -1 none, 0 full colour, then the fade's steps
        bool chatOpen = false;
        std::string chatText;
        bool loginScreen = false;
        std::string accountText;
        bool lootOpen = false;
        int errorPhase = -1;  // -1 none, 0 full colour, then the fade's steps
        std::string errorText;
        Counters counters;
        PondLure::Look lure{};
        friend bool operator==(const Look&, const Look&) = default;
    };

    explicit Pond(const Options& options);

    // Runs the pond's time forward to `now` (milliseconds; never goes back).
    void Advance(std::int64_t now);
    void SetPointer(Point windowPosition) { pointer_ = windowPosition; }
    void KeyDown(std::uint16_t virtualKey, std::int64_t now);
    // A character the keys made (after the key went down), for the chat entry line and the
    // account-name field; control characters are not typed.
    void Character(wchar_t character, std::int64_t now);
    void RightClick(Point windowPosition, bool shiftDown, std::int64_t now);

    // Draws the frame at the current time: the scene, the bobber, the splash and the tooltip.
    void Paint(Canvas& canvas) const;

    const Options& options() const { return options_; }
    const Counters& counters() const { return counters_; }
    // For each fish caught, the milliseconds from its splash appearing to the catching click.
    const std::vector<int>& catchDelaysMs() const { return catchDelaysMs_; }
    BobberState bobberState() const { return state_; }
    // The hot area in window coordinates while a bobber floats (splashing or not).
    std::optional<Rect> HotArea() const;
    bool Hovering() const;
    // When the current bobber bites, lands, and when its fish has escaped if nobody caught it;
    // meaningful while a bobber is out.
    std::int64_t biteTime() const { return biteAt_; }
    std::int64_t landTime() const { return landAt_; }
    std::int64_t escapeTime() const;
    Look CurrentLook() const;
    // The first time after the current one at which CurrentLook() may change while nobody acts
    // (no input, the pointer still); -1 when it stays as it is for good.
    std::int64_t NextLookChange() const;
    // True once the window's closing time has come; its host then closes it.
    bool Closed() const { return options_.closeAtMs && now_ >= *options_.closeAtMs; }
    bool OnLoginScreen() const { return loginScreen_; }
    bool LootWindowOpen() const { return lootOpen_; }
    // The error line's words while it shows; empty otherwise.
    std::string ErrorLine() const { return ErrorPhase() >= 0 ? errorText_ : std::string(); }
    // The sounds due since the last call, in order, each at the time it happened.
    std::vector<SoundCue> TakeSoundCues();

  private:
    void PaintScene(Canvas& canvas) const;
    void PaintBobber(Canvas& canvas, const Rect& hot) const;
    void PaintSplash(Canvas& canvas, const Rect& hot) const;
    void PaintTooltip(Canvas& canvas) const;
    std::int64_t SplashPhase() const;
    std::int64_t MotionPhase() const;
    int SplashShowsMs() const;
    int BobOffset() const;
    void PaintGameLikeScene(Canvas& canvas) const;
    void PaintGameLikeBobber(Canvas& canvas, const Rect& hot) const;
    void PaintGameLikeSplash(Canvas& canvas, const Rect& hot) const;
    std::int64_t DrawBiteTime(std::int64_t castAt);
    int WhisperPhase() const;
    void ShowLoginScreen();
    void PaintChat(Canvas& canvas) const;
    void PaintLoginScreen(Canvas& canvas) const;
    // The lure's part of a key (pond_lure.cpp); true when the key has done all it does.
    bool LureKeyDown(std::uint16_t virtualKey);
    // The bags, the loot window and the error line (pond_loot.cpp).
    void LootCatch(bool shiftDown);
    void ShowError(const char* text);
    int ErrorPhase() const;
    std::int64_t NextErrorChange() const;
    void PaintLootWindowAndErrorLine(Canvas& canvas) const;

    Options options_;
    PondRandom random_;
    Counters counters_;
    std::int64_t now_ = 0;
    Point pointer_{-1, -1};
    BobberState state_ = BobberState::None;
    int castIndex_ = 0;
    Rect hot_;
    std::int64_t landAt_ = 0;
    std::int64_t biteAt_ = 0;
    std::vector<int> catchDelaysMs_;
    bool whisperCounted_ = false;
    bool chatOpen_ = false;
    std::string chatText_;
    bool loginScreen_ = false;
    std::string accountText_;
    int fishInBags_ = 0;
    bool lootOpen_ = false;
    std::string errorText_;
    std::int64_t errorAt_ = -1;
    struct Ripple {
        int x, y, length;
    };
    std::vector<Ripple> ripples_;
    std::vector<SoundCue> soundCues_;
    PondLure lure_;
};

}  // namespace pond
