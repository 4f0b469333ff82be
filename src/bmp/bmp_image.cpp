// The in-memory image: size, bit depth, colour tables, clamped pixel access, nearest colour.
#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "bmp/bmp.h"
#include "bmp/bmp_internal.h"

using bmp_internal::kWhite;
using bmp_internal::TruncateToInt;
using bmp_internal::Warning;

namespace {

constexpr double kPelsPerMeterPerDPI = 39.37007874015748;
constexpr int kDefaultPelsPerMeter = 3780;

bool HasColorTable(int depth) {
    return depth == 1 || depth == 4 || depth == 8;
}

// Rounds a resolution through whole dots per inch, as copies of an image do.
int RoundThroughDPI(int pelsPerMeter) {
    const int value = pelsPerMeter == 0 ? kDefaultPelsPerMeter : pelsPerMeter;
    const int dpi = TruncateToInt(value / kPelsPerMeterPerDPI);
    return TruncateToInt(dpi * kPelsPerMeterPerDPI);
}

void FillStandardTable(int depth, RGBApixel* table) {
    const auto set = [table](int n, int red, int green, int blue) {
        table[n] = RGBApixel{static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                             static_cast<std::uint8_t>(red), 0};
    };
    if (depth == 1) {
        set(0, 0, 0, 0);
        set(1, 255, 255, 255);
        return;
    }
    if (depth == 4) {
        for (int n = 0; n < 8; ++n) {
            set(n, (n & 1) ? 128 : 0, (n & 2) ? 128 : 0, (n & 4) ? 128 : 0);
            const int m = n + 8;
            set(m, (n & 1) ? 255 : 0, (n & 2) ? 255 : 0, (n & 4) ? 255 : 0);
        }
        set(8, 192, 192, 192);
        return;
    }
    for (int n = 0; n < 256; ++n) {
        set(n, 32 * (n % 8), 32 * ((n / 8) % 8), 64 * (n / 64));
    }
    // The fixed entries of the classic system palette.
    set(1, 128, 0, 0);
    set(2, 0, 128, 0);
    set(3, 128, 128, 0);
    set(4, 0, 0, 128);
    set(5, 128, 0, 128);
    set(6, 0, 128, 128);
    set(7, 192, 192, 192);
    set(8, 192, 220, 192);
    set(9, 166, 202, 240);
    set(246, 255, 251, 240);
    set(247, 160, 160, 164);
    set(248, 128, 128, 128);
    set(249, 255, 0, 0);
    set(250, 0, 255, 0);
    set(251, 255, 255, 0);
    set(252, 0, 0, 255);
    set(253, 255, 0, 255);
    set(254, 0, 255, 255);
    set(255, 255, 255, 255);
}

// Storage of large grids outlives the images that held it. The fishing cycle reads every frame into
// an image of its own and drops it a moment later; a fresh block of frame size costs the system one
// page fault per page, which under some systems takes longer than reading the whole file. The grid
// of the last large image dropped is kept here and given to the next image of about its size.
class GridRecycler {
  public:
    // A grid of `count` pixels whose content is unspecified (it may still hold an old image).
    static std::vector<RGBApixel> Take(std::size_t count) {
        std::vector<RGBApixel> grid;
        if (Worth(count)) {
            std::lock_guard lock(Mutex());
            std::vector<RGBApixel>& spare = Spare();
            if (spare.capacity() >= count && spare.capacity() / 2 <= count) grid.swap(spare);
        }
        grid.resize(count);
        return grid;
    }

    // Keeps the storage of a dropped grid when it is worth keeping; `grid` is left empty or as it was.
    static void Give(std::vector<RGBApixel>& grid) noexcept {
        if (!Worth(grid.capacity())) return;
        try {
            std::lock_guard lock(Mutex());
            Spare().swap(grid);
        } catch (...) {
            // The mutex could not be taken: the grid is simply freed.
        }
    }

  private:
    // Small grids come cheaply from the heap, and a spare larger than a big screen's frame is not kept.
    static bool Worth(std::size_t count) { return count >= (std::size_t{1} << 16) && count <= (std::size_t{1} << 24); }
    // Never destroyed, so that images dropped during the program's exit still find both.
    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    static std::vector<RGBApixel>& Spare() {
        static auto* spare = new std::vector<RGBApixel>;
        return *spare;
    }
};

}  // namespace

BMP::BMP() : Pixels(1, kWhite) {}

BMP::BMP(const BMP& Input) : BMP() {
    SetBitDepth(Input.BitDepth);
    if (!SetSize(Input.Width, Input.Height)) {
        return;  // no memory for the copy: it stays 1 x 1 white, and SetSize has said why
    }
    XPelsPerMeter = RoundThroughDPI(Input.XPelsPerMeter);
    YPelsPerMeter = RoundThroughDPI(Input.YPelsPerMeter);
    if (HasColorTable(BitDepth)) {
        std::copy(Input.Colors.begin(), Input.Colors.end(), Colors.begin());
    }
    std::copy(Input.Pixels.begin(), Input.Pixels.end(), Pixels.begin());
}

BMP& BMP::operator=(const BMP& Input) {
    if (this == &Input) {
        return *this;
    }
    BMP copy(Input);
    std::swap(BitDepth, copy.BitDepth);
    std::swap(Width, copy.Width);
    std::swap(Height, copy.Height);
    Pixels.swap(copy.Pixels);
    Colors.swap(copy.Colors);
    std::swap(XPelsPerMeter, copy.XPelsPerMeter);
    std::swap(YPelsPerMeter, copy.YPelsPerMeter);
    return *this;
}

BMP::~BMP() {
    GridRecycler::Give(Pixels);
}

int BMP::TellBitDepth() const {
    return BitDepth;
}

int BMP::TellWidth() const {
    return Width;
}

int BMP::TellHeight() const {
    return Height;
}

int BMP::TellNumberOfColors() const {
    return BitDepth == 32 ? (1 << 24) : (1 << BitDepth);
}

BMP::GridResult BMP::ReplaceGrid(int NewWidth, int NewHeight, GridContent content) noexcept {
    const std::int64_t count = std::int64_t{NewWidth} * NewHeight;
    if (count > MaxPixels) {
        return GridResult::TooLarge;
    }
    try {
        if (static_cast<std::size_t>(count) == Pixels.size()) {
            if (content == GridContent::White) {
                std::fill(Pixels.begin(), Pixels.end(), kWhite);
            }
        } else {
            std::vector<RGBApixel> fresh = GridRecycler::Take(static_cast<std::size_t>(count));
            if (content == GridContent::White) {
                std::fill(fresh.begin(), fresh.end(), kWhite);
            }
            Pixels.swap(fresh);
            GridRecycler::Give(fresh);
        }
    } catch (...) {
        return GridResult::NoMemory;
    }
    Width = NewWidth;
    Height = NewHeight;
    return GridResult::Ok;
}

bool BMP::SetSize(int NewWidth, int NewHeight) {
    const auto unchanged = [this] {
        return "Size remains unchanged at " + std::to_string(Width) + " x " + std::to_string(Height) + ".";
    };
    const auto requested = [&] { return std::to_string(NewWidth) + " x " + std::to_string(NewHeight); };
    if (NewWidth <= 0 || NewHeight <= 0) {
        Warning({"User attempted to set a non-positive width or height.", unchanged()});
        return false;
    }
    switch (ReplaceGrid(NewWidth, NewHeight)) {
        case GridResult::Ok:
            return true;
        case GridResult::TooLarge:
            Warning({"User attempted to set a size of " + requested() + ", more than",
                     "the limit of " + std::to_string(MaxPixels) + " pixels. " + unchanged()});
            return false;
        case GridResult::NoMemory:
            Warning({"Not enough memory for a " + requested() + " image.", unchanged()});
            return false;
    }
    return false;
}

bool BMP::SetBitDepth(int NewDepth) {
    if (NewDepth != 1 && NewDepth != 4 && NewDepth != 8 && NewDepth != 16 && NewDepth != 24 && NewDepth != 32) {
        Warning({"User attempted to set unsupported bit depth " + std::to_string(NewDepth) + ".",
                 "Bit depth remains unchanged at " + std::to_string(BitDepth) + "."});
        return false;
    }
    std::vector<RGBApixel> table;
    if (HasColorTable(NewDepth)) {
        try {
            table.resize(std::size_t{1} << NewDepth);
        } catch (...) {
            Warning({"Not enough memory for a color table.",
                     "Bit depth remains unchanged at " + std::to_string(BitDepth) + "."});
            return false;
        }
        FillStandardTable(NewDepth, table.data());
    }
    BitDepth = NewDepth;
    Colors.swap(table);
    return true;
}

std::size_t BMP::ClampedIndex(int i, int j) const {
    bool clamped = false;
    if (i >= Width) {
        i = Width - 1;
        clamped = true;
    }
    if (i < 0) {
        i = 0;
        clamped = true;
    }
    if (j >= Height) {
        j = Height - 1;
        clamped = true;
    }
    if (j < 0) {
        j = 0;
        clamped = true;
    }
    if (clamped && GetBMPwarningState()) {
        Warning({"Attempted to access non-existent pixel;", "Truncating request to fit in the range [0," +
                                                                std::to_string(Width - 1) + "] x [0," +
                                                                std::to_string(Height - 1) + "]."});
    }
    return Index(i, j);
}

bool BMP::SetColor(int ColorNumber, RGBApixel NewColor) {
    if (!HasColorTable(BitDepth)) {
        Warning({"Attempted to change color table for a BMP object", "that lacks a color table. Ignoring request."});
        return false;
    }
    if (ColorNumber < 0 || ColorNumber >= TellNumberOfColors()) {
        Warning({"Requested color number " + std::to_string(ColorNumber) + " is outside the allowed",
                 "range [0," + std::to_string(TellNumberOfColors() - 1) + "]. Ignoring request to set this color."});
        return false;
    }
    Colors[static_cast<std::size_t>(ColorNumber)] = NewColor;
    return true;
}

RGBApixel BMP::GetColor(int ColorNumber) const {
    if (!HasColorTable(BitDepth)) {
        Warning({"Attempted to access color table for a BMP object", "that lacks a color table. Ignoring request."});
        return kWhite;
    }
    if (ColorNumber < 0 || ColorNumber >= TellNumberOfColors()) {
        Warning({"Requested color number " + std::to_string(ColorNumber) + " is outside the allowed",
                 "range [0," + std::to_string(TellNumberOfColors() - 1) + "]. Ignoring request to get this color."});
        return kWhite;
    }
    return Colors[static_cast<std::size_t>(ColorNumber)];
}

void bmp_internal::WarnNoColorTableAtDepth() {
    Warning({"Attempted to create color table at a bit", "depth that does not require a color table.",
             "Ignoring request."});
}

bool BMP::CreateStandardColorTable() {
    if (!HasColorTable(BitDepth)) {
        bmp_internal::WarnNoColorTableAtDepth();
        return false;
    }
    FillStandardTable(BitDepth, Colors.data());
    return true;
}

std::uint8_t BMP::FindClosestColor(const RGBApixel& input) const {
    if (!HasColorTable(BitDepth)) {
        return 0;  // nothing to choose from; the writer only asks at the indexed depths
    }
    const int count = TellNumberOfColors();
    int bestIndex = 0;
    int bestDistance = 999999;
    for (int n = 0; n < count && bestDistance > 0; ++n) {
        const RGBApixel entry = GetColor(n);
        const int blue = entry.Blue - input.Blue;
        const int green = entry.Green - input.Green;
        const int red = entry.Red - input.Red;
        const int distance = blue * blue + green * green + red * red;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = n;
        }
    }
    return static_cast<std::uint8_t>(bestIndex);
}

int BMP::TellHorizontalDPI() {
    if (XPelsPerMeter == 0) {
        XPelsPerMeter = kDefaultPelsPerMeter;
    }
    return TruncateToInt(XPelsPerMeter / kPelsPerMeterPerDPI);
}

int BMP::TellVerticalDPI() {
    if (YPelsPerMeter == 0) {
        YPelsPerMeter = kDefaultPelsPerMeter;
    }
    return TruncateToInt(YPelsPerMeter / kPelsPerMeterPerDPI);
}

void BMP::SetDPI(int HorizontalDPI, int VerticalDPI) {
    XPelsPerMeter = TruncateToInt(HorizontalDPI * kPelsPerMeterPerDPI);
    YPelsPerMeter = TruncateToInt(VerticalDPI * kPelsPerMeterPerDPI);
}
