#include "fishing/world_check.h"

#include <algorithm>
#include <cstdlib>

#include "fishing/frame_files.h"
#include "input/input.h"

namespace fishing {
namespace {

// Every other pixel of every other row: a cell's mean needs no more, and a press waits for it.
constexpr int kSampleStep = 2;

int Scaled(double share, int length) {
    return std::clamp(static_cast<int>(share * length), 0, length);
}

}  // namespace

Sketch::Sketch(const BMP& frame, const Part& part) {
    const int width = frame.TellWidth(), height = frame.TellHeight();
    const int left = Scaled(part.left, width), right = Scaled(part.right, width);
    const int top = Scaled(part.top, height), bottom = Scaled(part.bottom, height);
    for (int row = 0; row < kRows; ++row) {
        const int y0 = top + (bottom - top) * row / kRows, y1 = top + (bottom - top) * (row + 1) / kRows;
        for (int column = 0; column < kColumns; ++column) {
            const int x0 = left + (right - left) * column / kColumns;
            const int x1 = left + (right - left) * (column + 1) / kColumns;
            long long sum[3] = {0, 0, 0};
            long long count = 0;
            for (int y = y0; y < y1; y += kSampleStep) {
                for (int x = x0; x < x1; x += kSampleStep) {
                    const RGBApixel p = frame.GetPixel(x, y);
                    sum[0] += p.Red;
                    sum[1] += p.Green;
                    sum[2] += p.Blue;
                    ++count;
                }
            }
            auto& cell = cells_[static_cast<std::size_t>(row * kColumns + column)];
            for (int c = 0; c < 3; ++c)
                cell[c] = count > 0 ? static_cast<int>(sum[c] / count) : 0;
        }
    }
}

double Sketch::ChangedShare(const Sketch& other) const {
    int changed = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const int distance = std::abs(cells_[i][0] - other.cells_[i][0]) + std::abs(cells_[i][1] - other.cells_[i][1]) +
                             std::abs(cells_[i][2] - other.cells_[i][2]);
        changed += distance > kCellTolerance;
    }
    return static_cast<double>(changed) / static_cast<double>(cells_.size());
}

double Sketch::ChangedShareBeyondLight(const Sketch& other) const {
    double mine[3] = {0, 0, 0}, theirs[3] = {0, 0, 0};
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            mine[c] += cells_[i][c];
            theirs[c] += other.cells_[i][c];
        }
    }
    double gain[3];
    for (int c = 0; c < 3; ++c)
        gain[c] = theirs[c] > 0 ? mine[c] / theirs[c] : 1.0;
    int changed = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        double distance = 0;
        for (int c = 0; c < 3; ++c)
            distance += std::abs(cells_[i][c] - other.cells_[i][c] * gain[c]);
        changed += distance > kCellTolerance;
    }
    return static_cast<double>(changed) / static_cast<double>(cells_.size());
}

bool WorldSight::StillTheWorld(const BMP& frame) {
    const Sketch now(frame);
    if (last_ && now.ChangedShare(*last_) >= kWorldGoneShare &&
        now.ChangedShareBeyondLight(*last_) >= kWorldGoneShareBeyondLight)
        return false;
    if (!firstLootPlace_)
        firstLootPlace_.emplace(frame, kLootWindowPlace);
    last_ = now;
    return true;
}

WorldWatch::WorldWatch(platform::WindowHandle hwnd) : hwnd_(hwnd) {
    SetPressCheck([this](platform::WindowHandle) { return MayPress(); });
}

WorldWatch::~WorldWatch() {
    SetPressCheck(nullptr);
}

bool WorldWatch::MayPress() {
    if (gone_)
        return false;
    BMP frame;
    if (!CaptureAndReadFrame(hwnd_, frame) || sight_.StillTheWorld(frame))
        return true;
    platform::Sleep(kWorldGoneConfirmMs);
    // Taken with the game behind another window, the second look would show that window.
    if (!platform::IsInFront(hwnd_))
        return false;
    if (!CaptureAndReadFrame(hwnd_, frame) || sight_.StillTheWorld(frame))
        return true;
    gone_ = true;
    return false;
}

bool ShowsErrorLine(const BMP& frame) {
    const int width = frame.TellWidth(), height = frame.TellHeight();
    const int left = Scaled(kErrorLinePlace.left, width), right = Scaled(kErrorLinePlace.right, width);
    const int top = Scaled(kErrorLinePlace.top, height), bottom = Scaled(kErrorLinePlace.bottom, height);
    long long count = 0, columns = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const RGBApixel p = frame.GetPixel(x, y);
            if (p.Red >= kErrorRedMinRed && p.Green <= kErrorRedMaxGreenBlue && p.Blue <= kErrorRedMaxGreenBlue) {
                ++count;
                columns += x;
            }
        }
    }
    if (count < kErrorLineMinPixels)
        return false;
    // The game centres the line: its middle lies near the window's (a red cork or a spell's glow
    // elsewhere in the place does not).
    const double middle = static_cast<double>(columns) / static_cast<double>(count);
    return std::abs(middle - width / 2.0) <= width * 0.06;
}

bool BagWatch::BagsFull(platform::WindowHandle hwnd, bool looted, const std::optional<Sketch>& worldAtStart) {
    BMP frame;
    if (!platform::IsInFront(hwnd) || !CaptureAndReadFrame(hwnd, frame))
        return false;
    return BagsFull(frame, looted, worldAtStart);
}

bool BagWatch::BagsFull(const BMP& frame, bool looted, const std::optional<Sketch>& worldAtStart) {
    if (!lootPlace_)
        lootPlace_ = worldAtStart;
    const Sketch place(frame, kLootWindowPlace);
    const bool placeChanged = lootPlace_ && place.ChangedShare(*lootPlace_) >= kLootWindowShare;
    if (!placeChanged)
        lootPlace_ = place;
    // A catch the game could not take leaves its loot window open with the fish in it. With the
    // loot click that alone tells; without it the window stays open by design, and the error line
    // beside it tells. An error line without the window is a fish that got away or a click that
    // found none: two such in a row (late clicks at night) are not full bags.
    const bool notTaken = placeChanged && (looted || ShowsErrorLine(frame));
    notTakenInARow_ = notTaken ? notTakenInARow_ + 1 : 0;
    return notTakenInARow_ >= 2;
}

}  // namespace fishing
