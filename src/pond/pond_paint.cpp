// The pond's pictures: the scenes, the bobber, the splash, the tooltip, the chat and the login
// screen, drawn from the model's state in window coordinates.
#include "pond/pond.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "pond/pond_look.h"
#include "pond/pond_text.h"

namespace pond {
namespace {

Color Lerp(Color a, Color b, int at, int span) {
    auto mix = [&](int x, int y) { return static_cast<std::uint8_t>(x + (y - x) * at / span); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// Every colour of a scene. No colour near the bobber reaches the scene's splash threshold: in the
// dark scene no pixel there has all three channels at 180 or more, in the bright one none has
// Red and Green at 230 and Blue at 235. Only the splash does.
struct Palette {
    Color skyTop, skyBottom, shore, waterTop, waterBottom, ripple, orb, dock, dockEdge;
    Color bobberRed, bobberCream, bobberStick, bobberRing;
};

constexpr Palette kDarkPalette{{6, 8, 22},      {18, 24, 46},    {8, 12, 10},  {10, 26, 50}, {22, 52, 84},
                               {44, 72, 104},   {190, 190, 160}, {44, 32, 22}, {70, 52, 36}, {150, 28, 24},
                               {168, 160, 140}, {30, 22, 16},    {52, 84, 116}};
constexpr Palette kBrightPalette{{140, 185, 230}, {175, 210, 240}, {70, 110, 60},  {50, 115, 165}, {80, 145, 185},
                                 {160, 200, 232}, {255, 240, 180}, {120, 90, 60},  {90, 66, 44},   {205, 35, 30},
                                 {225, 220, 205}, {60, 40, 20},    {140, 185, 222}};

constexpr Color kFoam{236, 240, 246};
constexpr Color kDroplet{255, 255, 255};
constexpr Color kTooltipBack{14, 14, 22};
constexpr Color kTooltipEdge{120, 120, 136};
constexpr Color kTooltipText{200, 200, 200};

constexpr Color kTextShadow{0, 0, 0};
constexpr Color kChatEntryBack{20, 20, 28};
constexpr Color kChatEntryText{236, 236, 236};
constexpr Color kLoginBack{14, 20, 38};
constexpr Color kLoginText{230, 200, 110};
constexpr Color kLoginField{40, 44, 60};


const Palette& PaletteOf(Scene scene) {
    return scene == Scene::Bright ? kBrightPalette : kDarkPalette;
}

// The colours of the game-like scenes, measured on the game's own frames at 1024 x 768.
struct GameLikePalette {
    Color skyTop, skyBottom, shore, waterTop, waterBottom, ripple, orb;
    Color cork, corkLight, featherRed, featherBlue, line, hoverGlow;
    Color waterLight;  // still highlights on the water (none: equal to the ripple)
    Color glint;       // glints that come and go (pale only)
    Color spray, sprayWhite, foam;
    int dropletsMin, dropletsMax, whiteDroplets;
};

constexpr GameLikePalette kDuskPalette{
    .skyTop = {30, 40, 70},
    .skyBottom = {70, 80, 110},
    .shore = {24, 30, 26},
    .waterTop = {78, 108, 135},
    .waterBottom = {100, 132, 155},
    .ripple = {112, 142, 166},
    .orb = {200, 200, 170},
    .cork = {196, 176, 140},
    .corkLight = {210, 192, 156},
    .featherRed = {170, 40, 35},
    .featherBlue = {40, 70, 160},
    .line = {168, 176, 172},
    .hoverGlow = {206, 190, 120},
    .waterLight = {112, 142, 166},
    .glint = {0, 0, 0},
    .spray = {187, 211, 247},
    .sprayWhite = {187, 211, 247},
    .foam = {120, 150, 180},
    .dropletsMin = 2,
    .dropletsMax = 5,
    .whiteDroplets = 0,
};
constexpr GameLikePalette kSunlitPalette{
    .skyTop = {240, 200, 140},
    .skyBottom = {250, 220, 170},
    .shore = {90, 70, 40},
    .waterTop = {214, 151, 88},
    .waterBottom = {232, 170, 106},
    .ripple = {238, 180, 120},
    .orb = {255, 250, 220},
    .cork = {236, 214, 190},
    .corkLight = {253, 232, 220},
    .featherRed = {200, 50, 40},
    .featherBlue = {60, 90, 190},
    .line = {240, 226, 206},
    .hoverGlow = {255, 244, 214},
    .waterLight = {238, 180, 120},
    .glint = {0, 0, 0},
    .spray = {255, 253, 201},
    .sprayWhite = {255, 255, 242},
    .foam = {240, 200, 150},
    .dropletsMin = 4,
    .dropletsMax = 9,
    .whiteDroplets = 2,
};
constexpr GameLikePalette kPalePalette{
    .skyTop = {200, 220, 230},
    .skyBottom = {215, 230, 235},
    .shore = {110, 120, 100},
    .waterTop = {155, 184, 174},
    .waterBottom = {171, 198, 188},
    .ripple = {176, 202, 192},
    .orb = {255, 255, 240},
    .cork = {204, 190, 164},
    .corkLight = {220, 206, 180},
    .featherRed = {180, 50, 45},
    .featherBlue = {50, 80, 170},
    .line = {200, 206, 200},
    .hoverGlow = {222, 236, 228},
    .waterLight = {195, 217, 206},
    .glint = {205, 224, 214},
    .spray = {187, 211, 247},
    .sprayWhite = {187, 211, 247},
    .foam = {178, 200, 214},
    .dropletsMin = 3,
    .dropletsMax = 7,
    .whiteDroplets = 0,
};

const GameLikePalette& GameLikePaletteOf(Scene scene) {
    switch (scene) {
        case Scene::Sunlit:
            return kSunlitPalette;
        case Scene::Pale:
            return kPalePalette;
        default:
            return kDuskPalette;
    }
}


constexpr int kGlintsPerFrame = 12;

// Paints through `canvas`, changing any colour that happens to equal the indicator.
class SafeCanvas {
  public:
    SafeCanvas(Canvas& canvas, Color indicator) : canvas_(canvas), indicator_(indicator) {}
    // One unit down in Blue (up when Blue is 0): never lifts a colour over a splash threshold.
    Color Avoid(Color c) const {
        if (c != indicator_)
            return c;
        c.b = c.b > 0 ? static_cast<std::uint8_t>(c.b - 1) : 1;
        return c;
    }
    void Fill(const Rect& r, Color c) { canvas_.Fill(r, Avoid(c)); }
    void Plot(int x, int y, Color c) { canvas_.Plot(x, y, Avoid(c)); }
    void Ellipse(int cx, int cy, int rx, int ry, Color c) {
        for (int dy = -ry; dy <= ry; ++dy) {
            // Half-width of the row, from x²/rx² + y²/ry² <= 1.
            int half = 0;
            while (half < rx && (half + 1) * (half + 1) * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                ++half;
            Fill({cx - half, cy + dy, cx + half + 1, cy + dy + 1}, c);
        }
    }

  private:
    Canvas& canvas_;
    Color indicator_;
};

// A SafeCanvas where a Canvas is asked for (the text drawer's).
class SafeCanvasAdapter : public Canvas {
  public:
    explicit SafeCanvasAdapter(SafeCanvas& canvas) : canvas_(canvas) {}
    void Fill(const Rect& area, Color c) override { canvas_.Fill(area, c); }
    void Plot(int x, int y, Color c) override { canvas_.Plot(x, y, c); }

  private:
    SafeCanvas& canvas_;
};

// The sky fading down to the shore, and the water fading down from it. Rows reach well past the
// default size so a larger window shows water, not gaps.
void PaintSkyShoreAndWater(SafeCanvas& canvas,
                           Color skyTop,
                           Color skyBottom,
                           Color shore,
                           Color waterTop,
                           Color waterBottom) {
    constexpr int kRight = 4096, kBottom = 4096;
    for (int y = 0; y < kSkyBottom; ++y)
        canvas.Fill({0, y, kRight, y + 1}, Lerp(skyTop, skyBottom, y, kSkyBottom));
    canvas.Fill({0, kSkyBottom, kRight, kShoreBottom}, shore);
    for (int y = kShoreBottom; y < kDefaultHeight; ++y)
        canvas.Fill({0, y, kRight, y + 1},
                    Lerp(waterTop, waterBottom, y - kShoreBottom, kDefaultHeight - kShoreBottom));
    canvas.Fill({0, kDefaultHeight, kRight, kBottom}, waterBottom);
}

}  // namespace


void Pond::Paint(Canvas& canvas) const {
    if (loginScreen_) {
        PaintLoginScreen(canvas);
        return;
    }
    if (IsGameLike(options_.scene)) {
        PaintGameLikeScene(canvas);
        if (const auto hot = HotArea()) {
            PaintGameLikeBobber(canvas, *hot);
            if (SplashPhase() >= 0 && !options_.night)
                PaintGameLikeSplash(canvas, *hot);
        }
    } else {
        PaintScene(canvas);
        if (const auto hot = HotArea()) {
            PaintBobber(canvas, *hot);
            if (SplashPhase() >= 0 && !options_.night)
                PaintSplash(canvas, *hot);
        }
    }
    PaintChat(canvas);
    lure_.Paint(canvas, state_ != BobberState::None, options_.indicator);
    PaintLootWindowAndErrorLine(canvas);
    if (Hovering())
        PaintTooltip(canvas);
}

void Pond::PaintChat(Canvas& target) const {
    SafeCanvas canvas(target, options_.indicator);
    SafeCanvasAdapter adapter(canvas);
    if (const int phase = WhisperPhase(); phase >= 0) {
        // The fade blends the text into the scene behind it, so it leaves the whisper colour at once.
        const Color color = Lerp(kWhisperColor, Color{70, 70, 80}, phase, kWhisperFadeSteps + 1);
        DrawText(adapter, kChatLineRect.left + 4, kChatLineRect.top + 2, kWhisperText, color, kTextShadow);
    }
    if (chatOpen_) {
        canvas.Fill(kChatEntryRect, kChatEntryBack);
        DrawText(adapter, kChatEntryRect.left + 6, kChatEntryRect.top + 6, "Say: " + chatText_, kChatEntryText,
                 kTextShadow);
    }
}

void Pond::PaintLoginScreen(Canvas& target) const {
    SafeCanvas canvas(target, options_.indicator);
    SafeCanvasAdapter adapter(canvas);
    // As the game's login screens are: a painted scene of their own, here a night sky over a
    // glowing gate between dark cliffs, the name at the top, the account-name field below.
    for (int y = 0; y < kDefaultHeight; ++y)
        canvas.Fill({0, y, 4096, y + 1}, Lerp(Color{10, 8, 30}, Color{60, 36, 70}, y, kDefaultHeight));
    canvas.Fill({0, kDefaultHeight, 4096, 4096}, Color{60, 36, 70});
    for (int ring = 0; ring < 8; ++ring)
        canvas.Ellipse(512, 300, 200 - ring * 22, 170 - ring * 19,
                       Lerp(Color{120, 60, 30}, Color{250, 190, 90}, ring, 7));
    canvas.Fill({0, 560, 4096, 4096}, Color{12, 10, 14});
    canvas.Fill({0, 0, 180, 4096}, Color{12, 10, 14});
    canvas.Fill({844, 0, 4096, 4096}, Color{12, 10, 14});
    DrawText(adapter, 356, 40, "WORLD OF POND", kLoginText, kTextShadow, 5);
    canvas.Fill({340, 236, 684, 292}, kLoginBack);
    DrawText(adapter, 380, 250, "Disconnected", kLoginText, kTextShadow, 3);
    canvas.Fill({396, 322, 628, 378}, kLoginBack);
    DrawText(adapter, 412, 330, "Account Name", kLoginText, kTextShadow);
    canvas.Fill({400, 348, 624, 372}, kLoginText);
    canvas.Fill({402, 350, 622, 370}, kLoginField);
    DrawText(adapter, 408, 355, accountText_, kChatEntryText, kTextShadow);
}

// The loot window as the game's default interface draws it: a dark panel in a stone-grey frame,
// the bag's round portrait at its top left, "Items" in the game's gold, and one row: the fish's
// icon in its slot and its name in white (an everyday item). The error line: the game's red,
// centred, a sixth of the window's height down, fading into the scene at its end.
void Pond::PaintLootWindowAndErrorLine(Canvas& target) const {
    SafeCanvas canvas(target, options_.indicator);
    SafeCanvasAdapter adapter(canvas);
    if (lootOpen_) {
        const Rect& r = kLootWindowRect;
        canvas.Fill(r, Color{8, 6, 4});
        canvas.Fill({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, Color{128, 116, 96});
        canvas.Fill({r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, Color{18, 14, 10});
        canvas.Ellipse(r.left + 26, r.top + 26, 20, 20, Color{96, 84, 64});
        canvas.Ellipse(r.left + 26, r.top + 26, 16, 16, Color{112, 70, 36});
        DrawText(adapter, r.left + 60, r.top + 16, "Items", Color{255, 209, 0}, kTextShadow, 2);
        const Rect slot{r.left + 14, r.top + 64, r.left + 50, r.top + 100};
        canvas.Fill(slot, Color{150, 150, 150});
        canvas.Fill({slot.left + 2, slot.top + 2, slot.right - 2, slot.bottom - 2}, Color{60, 84, 112});
        canvas.Ellipse((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2, 12, 6, Color{150, 172, 196});
        DrawText(adapter, slot.right + 6, slot.top + 12, kLootedFishName, Color{255, 255, 255}, kTextShadow, 2);
    }
    if (const int phase = ErrorPhase(); phase >= 0) {
        constexpr int kScale = 3;
        const int width = static_cast<int>(errorText_.size()) * kGlyphAdvance * kScale;
        const Color color = Lerp(kErrorRed, Color{70, 70, 80}, phase, kErrorFadeSteps + 1);
        DrawText(adapter, kDefaultWidth / 2 - width / 2, kErrorLineMiddleY - kGlyphRows * kScale / 2, errorText_, color,
                 kTextShadow, kScale);
    }
}

void Pond::PaintScene(Canvas& target) const {
    SafeCanvas canvas(target, options_.indicator);
    const Palette& p = PaletteOf(options_.scene);
    PaintSkyShoreAndWater(canvas, p.skyTop, p.skyBottom, p.shore, p.waterTop, p.waterBottom);
    for (const Ripple& r : ripples_)
        canvas.Fill({r.x, r.y, r.x + r.length, r.y + 1}, p.ripple);
    // The moon (or the sun) sits in the corner, far from where the bobber lands.
    canvas.Ellipse(930, 52, 18, 18, p.orb);
    canvas.Fill(kPanelRect, p.dockEdge);
    canvas.Fill({kPanelRect.left + 2, kPanelRect.top + 2, kPanelRect.right - 2, kPanelRect.bottom - 2}, p.dock);
}

void Pond::PaintBobber(Canvas& target, const Rect& hot) const {
    SafeCanvas canvas(target, options_.indicator);
    const Palette& p = PaletteOf(options_.scene);
    const int cx = (hot.left + hot.right) / 2, cy = (hot.top + hot.bottom) / 2 + 2;
    canvas.Ellipse(cx, cy + 4, 14, 4, p.bobberRing);
    canvas.Ellipse(cx, cy, 7, 7, p.bobberCream);
    for (int dy = -7; dy < 0; ++dy) {
        for (int dx = -7; dx <= 7; ++dx) {
            if (dx * dx + dy * dy <= 49)
                canvas.Plot(cx + dx, cy + dy, p.bobberRed);
        }
    }
    canvas.Fill({cx - 1, cy - 12, cx + 1, cy - 7}, p.bobberStick);
}

void Pond::PaintSplash(Canvas& target, const Rect& hot) const {
    SafeCanvas canvas(target, options_.indicator);
    const int cx = (hot.left + hot.right) / 2, cy = (hot.top + hot.bottom) / 2;
    const std::int64_t phase = SplashPhase();
    // The foam always covers the bobber's middle, which lies within 50 pixels of every hot-area
    // point; the droplets around it move from phase to phase.
    canvas.Ellipse(cx, cy + 2, 12, 7, kFoam);
    PondRandom drops(static_cast<std::uint64_t>(phase) * 7919u + static_cast<std::uint64_t>(castIndex_));
    for (int i = 0; i < 28; ++i) {
        const int x = cx + drops.Between(-22, 21), y = cy + drops.Between(-16, 11);
        canvas.Fill({x, y, x + 2, y + 2}, kDroplet);
    }
}

void Pond::PaintGameLikeScene(Canvas& target) const {
    SafeCanvas canvas(target, options_.indicator);
    const GameLikePalette& p = GameLikePaletteOf(options_.scene);
    PaintSkyShoreAndWater(canvas, p.skyTop, p.skyBottom, p.shore, p.waterTop, p.waterBottom);
    // Every third ripple catches the light (on pale water that passes the dark threshold).
    for (std::size_t i = 0; i < ripples_.size(); ++i) {
        const Ripple& r = ripples_[i];
        canvas.Fill({r.x, r.y, r.x + r.length, r.y + 1}, i % 3 == 0 ? p.waterLight : p.ripple);
    }
    if (const std::int64_t phase = MotionPhase(); phase >= 0 && options_.scene == Scene::Pale) {
        PondRandom glints(static_cast<std::uint64_t>(phase) * 1000003u + 17u);
        for (int i = 0; i < kGlintsPerFrame; ++i)
            canvas.Plot(glints.Between(0, 1023), glints.Between(kShoreBottom + 4, 767), p.glint);
    }
    canvas.Ellipse(930, 52, 18, 18, p.orb);
    canvas.Fill(kPanelRect, p.shore);
    canvas.Fill({kPanelRect.left + 2, kPanelRect.top + 2, kPanelRect.right - 2, kPanelRect.bottom - 2},
                Lerp(p.shore, p.waterTop, 1, 3));
}

void Pond::PaintGameLikeBobber(Canvas& target, const Rect& hot) const {
    SafeCanvas canvas(target, options_.indicator);
    const GameLikePalette& p = GameLikePaletteOf(options_.scene);
    const int cx = (hot.left + hot.right) / 2, cy = (hot.top + hot.bottom) / 2 + 2 + BobOffset();
    // The line runs from the bobber's top up and to the right towards the rod; its far end stays.
    const int x0 = cx + 1, y0 = cy - 13, x1 = cx + 121, y1 = (hot.top + hot.bottom) / 2 - 118;
    for (int step = 0, steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)); step <= steps; ++step)
        canvas.Plot(x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps, p.line);
    canvas.Ellipse(cx, cy + 5, 13, 3, p.ripple);
    if (Hovering())
        canvas.Ellipse(cx, cy - 2, 9, 11, p.hoverGlow);
    // The cork, lit from the upper left, under red and blue feathers.
    canvas.Ellipse(cx, cy, 7, 6, p.cork);
    canvas.Fill({cx - 4, cy - 4, cx - 1, cy - 2}, p.corkLight);
    canvas.Fill({cx - 3, cy - 12, cx, cy - 6}, p.featherRed);
    canvas.Fill({cx, cy - 11, cx + 3, cy - 6}, p.featherBlue);
}

void Pond::PaintGameLikeSplash(Canvas& target, const Rect& hot) const {
    SafeCanvas canvas(target, options_.indicator);
    const GameLikePalette& p = GameLikePaletteOf(options_.scene);
    const int cx = (hot.left + hot.right) / 2, cy = (hot.top + hot.bottom) / 2 + 2;
    const std::int64_t phase = SplashPhase();
    PondRandom drops(static_cast<std::uint64_t>(phase) * 7919u + static_cast<std::uint64_t>(castIndex_));
    // Foam that stays below the thresholds, then the droplets that pass them, somewhere new each phase.
    for (int i = 0; i < 10; ++i) {
        const int x = cx + drops.Between(-16, 15), y = cy + drops.Between(-6, 6);
        canvas.Fill({x, y, x + 3, y + 1}, p.foam);
    }
    const int count = drops.Between(p.dropletsMin, p.dropletsMax);
    for (int i = 0; i < count; ++i) {
        const int x = cx + drops.Between(-20, 19), y = cy + drops.Between(-18, 6);
        const int height = drops.Between(1, 2);
        canvas.Fill({x, y, x + 2, y + height}, i < p.whiteDroplets ? p.sprayWhite : p.spray);
    }
}

void Pond::PaintTooltip(Canvas& target) const {
    SafeCanvas canvas(target, options_.indicator);
    canvas.Fill(kTooltipRect, kTooltipEdge);
    const Rect& t = kTooltipRect;
    canvas.Fill({t.left + 1, t.top + 1, t.right - 1, t.bottom - 1}, kTooltipBack);
    // Two lines of "text": the name and a hint, as the game's tooltip has.
    canvas.Fill({kIndicatorRect.right + 10, kIndicatorRect.top + 4, t.right - 16, kIndicatorRect.top + 12},
                kTooltipText);
    canvas.Fill({kIndicatorRect.left, kIndicatorRect.bottom + 12, t.right - 60, kIndicatorRect.bottom + 18},
                kTooltipText);
    // The indicator itself goes straight to the target: it is the one place that colour may show.
    target.Fill(kIndicatorRect, options_.indicator);
}

}  // namespace pond
