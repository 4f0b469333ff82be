// What the game shows besides the water, read off frames of its window: whether it still shows the
// world the session fishes in (a disconnect shows the login screen, a logout the character list,
// a teleport a loading screen), and whether it took the last catch (full bags leave the loot
// window open and say so in the game's red error line).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bmp/bmp.h"
#include "platform/platform.h"

namespace fishing {

// The mean colour of each cell of a grid laid over a part of a frame, given in shares of the
// frame's width and height (so that it follows the frame's size).
class Sketch {
  public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 12;
    struct Part {
        double left, top, right, bottom;  // 0 to 1
    };
    static constexpr Part kWhole{0.0, 0.0, 1.0, 1.0};

    explicit Sketch(const BMP& frame, const Part& part = kWhole);
    // The share of cells, 0 to 1, whose mean colour differs from the same cell of `other` by more
    // than kCellTolerance.
    double ChangedShare(const Sketch& other) const;
    // The same once `other` is lit as this one is: each channel of it scaled by the ratio of the
    // two sketches' means, so that a picture that only grew darker or lighter as a whole (rain, a
    // cloud before the sun) shows no change.
    double ChangedShareBeyondLight(const Sketch& other) const;

  private:
    std::array<std::array<int, 3>, kColumns * kRows> cells_{};
};

// How far a cell's mean colour may move (the sum over red, green and blue) and still show the
// same: the water's shimmer, the bobber coming and going, the light of the hour move a cell's
// mean by a few units between two keys; another picture moves nearly every cell by more, even a
// dark login screen over water at night.
inline constexpr int kCellTolerance = 20;

// The share of cells that must have changed for a frame to show no longer the world: a login
// screen, the character list or a loading screen replace the picture as a whole. The tooltip, the
// chat, the loot window and the error line together cover less than a tenth of it.
inline constexpr double kWorldGoneShare = 0.75;
// The share that must have changed beyond the light as well: another picture is not the world
// lit otherwise (rain, a cloud, dusk come all at once darken or lighten it as a whole).
inline constexpr double kWorldGoneShareBeyondLight = 0.5;

// A frame that no longer shows the world is looked at again this much later before the session
// believes it: a lightning flash or a spell's glare changes the whole picture for a moment only.
inline constexpr std::uint32_t kWorldGoneConfirmMs = 600;

inline constexpr char kWorldGoneLine[] =
    "The game no longer shows the world (a login screen, the character list or a loading screen): the session "
    "stopped.\n";

// Tells, frame after frame, whether the game still shows the world it showed first. Each frame
// is compared with the last one that showed it, so that the light of dusk or dawn is followed.
class WorldSight {
  public:
    // True when `frame` still shows the world (the first frame always does).
    bool StillTheWorld(const BMP& frame);
    // The first frame's loot window place (see LootWindowPlace), once there was one.
    const std::optional<Sketch>& FirstLootPlace() const { return firstLootPlace_; }

  private:
    std::optional<Sketch> last_;
    std::optional<Sketch> firstLootPlace_;
};

// For the length of a session: before every key or button press (input/input.h's press check),
// it captures the game window and holds the press back, for good, once the game no longer shows
// the world. A frame that cannot be captured or read holds nothing back.
class WorldWatch {
  public:
    explicit WorldWatch(platform::WindowHandle hwnd);
    ~WorldWatch();
    WorldWatch(const WorldWatch&) = delete;
    WorldWatch& operator=(const WorldWatch&) = delete;

    // True once a press was held back because the world was gone.
    bool Gone() const { return gone_; }
    const WorldSight& Sight() const { return sight_; }

  private:
    bool MayPress();

    platform::WindowHandle hwnd_;
    WorldSight sight_;
    bool gone_ = false;
};

// The game's red error line: centred, about a sixth of the window's height down, in the game's
// error red (255, 26, 26 at its heart; its edges and shadow blend into what lies behind).
inline constexpr Sketch::Part kErrorLinePlace{0.25, 0.12, 0.75, 0.24};
inline constexpr int kErrorRedMinRed = 220;
inline constexpr int kErrorRedMaxGreenBlue = 60;
// Pixels of that red a line shows at least: a short message ("Out of range.") has hundreds.
inline constexpr int kErrorLineMinPixels = 24;

// Pixels of the error red in the error line's place of `frame`, and whether they make a line
// centred in the window as the game centres its errors.
bool ShowsErrorLine(const BMP& frame);

// Where the game's default interface opens its loot window: to the left, below the player's
// portrait (the window's inner part, which every loot window covers whatever the item's name).
inline constexpr Sketch::Part kLootWindowPlace{0.04, 0.22, 0.19, 0.40};
// The share of that place that must look other than the world did for the window to be open.
inline constexpr double kLootWindowShare = 0.6;

inline constexpr char kBagsFullLine[] =
    "Bags are full: the game did not take the last two fish. The session stopped.\n";
inline constexpr char kBagsFullLogoutLine[] =
    "Bags are full: the game did not take the last two fish. Logged out of the game; the session stopped.\n";

// Tells, catch after catch, when the bags are full: the game's sign that it did not take a catch
// (its loot window still open: for a looted catch alone, otherwise with its error line) after two
// catches in a row. An error line alone (a fish that got away shows one too) is never the sign.
class BagWatch {
  public:
    // After a catch click and the pause that follows it: looks at the game (a fresh frame, taken
    // only while the game is in front; otherwise the catch tells nothing). `looted`: the click
    // asked the game to loot at once. `worldAtStart`: the loot window's place as the session's
    // first look at the world showed it. True when this catch and the one before showed the sign.
    bool BagsFull(platform::WindowHandle hwnd, bool looted, const std::optional<Sketch>& worldAtStart);

    // The same on a frame already taken (for tests).
    bool BagsFull(const BMP& frame, bool looted, const std::optional<Sketch>& worldAtStart);

  private:
    int notTakenInARow_ = 0;
    // The loot window's place as the world shows it, followed after every catch that left it so.
    std::optional<Sketch> lootPlace_;
};

}  // namespace fishing
