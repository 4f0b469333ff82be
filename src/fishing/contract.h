// What the fishing cycle passes to the game client and relies on from it. The client is reached
// only through its top-level window; every fixed coordinate below assumes the outer size set here.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace fishing {

inline constexpr wchar_t kGameWindowTitle[] = L"World of Warcraft";

// Outer size, frame and title bar included, set once per session (the window keeps its place).
inline constexpr int kGameWidth = 1024;
inline constexpr int kGameHeight = 768;

// Virtual-key codes.
inline constexpr std::uint16_t kCastKey = 0x31;  // main-row 1
inline constexpr std::uint16_t kJumpKey = 0x20;  // Space
inline constexpr std::uint16_t kShiftKey = 16;   // held around the catch click for autoloot

// The cast, as typed text: one press of the main-row 1 key.
inline constexpr char kCastText[] = "1";

// Jumps come every kJumpMin to kJumpMax cycles (drawn as rand() % kJumpSpan + kJumpMin).
inline constexpr int kJumpMin = 20;
inline constexpr int kJumpSpan = 21;

// The scan area in window coordinates: eight rows, kScanRowSpacing apart, swept left to right.
inline constexpr int kScanLeft = 347;
inline constexpr int kScanRight = 708;
inline constexpr int kScanTop = 123;
inline constexpr int kScanRowCount = 8;
inline constexpr int kScanRowSpacing = 20;
inline constexpr int kGlideSteps = 13;
inline constexpr int kGlideStepDelayMs = 15;

// The bite watch's square reaches this far from the pointer in each direction, bounds included.
inline constexpr int kSplashReach = 50;
// The watch masks and searches columns 0..kWatchLastColumn and rows 0..kWatchLastRow.
inline constexpr int kWatchLastColumn = kGameWidth - 2;
inline constexpr int kWatchLastRow = kGameHeight - 2;

// Splash modes: the "Dark Mode" box checked (the default) or not.
enum class SplashMode { Bright, Dark };

// How a pass of the watch tells that the bite has come.
enum class SplashRule {
    // At least kMinNewSplashPixels splash pixels where the watch's first pass showed none within
    // kBobReach pixels; the first pass only looks. What is bright before the bite never counts.
    NewPixels,
    // One splash pixel anywhere in the square, from the first pass on: the rule before the one
    // above, kept so that benchmarks can set the two side by side.
    AnyPixel,
    // No pixel counts: only a bite heard does (with listening on), for benchmarks that set the
    // senses side by side.
    NoPixels,
};

// Near-white pixels of a splash.
inline constexpr int kBrightMinRed = 230;
inline constexpr int kBrightMinGreen = 230;
inline constexpr int kBrightMinBlue = 235;
inline constexpr int kDarkMin = 180;

// A splash pixel counts only where the watch's first pass had none within this many pixels: what
// passes the threshold before the bite (a sunlit cork, the hover highlight, the line, pale water)
// is there from the start, and the bobber bobs by a pixel or two.
inline constexpr int kBobReach = 2;
// New splash pixels one pass must show to count as the bite. Glints on shimmering water come one
// pixel at a time and seldom three at once inside the square; a spray on blue water may show only
// four pixels.
inline constexpr int kMinNewSplashPixels = 3;

// Seconds the bite watch waits for a splash unless the user changes it.
inline constexpr int kDefaultWaitSeconds = 17;

// Pauses of the cycle, in milliseconds.
inline constexpr std::uint32_t kCatchDelayMs = 950;       // splash seen -> catch click
inline constexpr std::uint32_t kAfterCycleDelayMs = 700;  // after every fishing cycle
inline constexpr std::uint32_t kNotInFrontLookMs = 300;  // between looks for the game while it is away
// Casts in a row that went out and whose sweep found no bobber: the character is no longer at the
// water (dead, moved, disconnected, the camera turned), and the session stops.
inline constexpr int kCastsWithoutBobberToStop = 10;

// The window titled exactly "World of Warcraft" that is not a File Explorer folder window (the top
// one when there are several), or kNoWindow.
platform::WindowHandle FindGameWindow();

// Restores a minimised or maximised game window, then sets its outer size to 1024 x 768 without
// moving or restacking it. True when the window then has that size; a game in exclusive
// fullscreen keeps the screen's.
bool ResizeGameWindow(platform::WindowHandle hwnd);

// The log line for a game window that keeps another size.
inline constexpr char kNotWindowedLine[] =
    "The game window cannot be set to 1024 x 768: switch the game to windowed mode in its display options.\n";

// Brings the game window to the foreground so that it receives the synthesised input.
bool FocusGameWindow(platform::WindowHandle hwnd);

}  // namespace fishing
