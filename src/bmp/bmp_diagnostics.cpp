// The module's diagnostic lines and the switch that silences them.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "bmp/bmp.h"
#include "bmp/bmp_internal.h"

namespace {

// Prints prefixed messages to stdout, one write and flush per line, and clamps doubles to int. One
// process-wide flag gates all the printing, so switching warnings off silences errors too. The
// flag guards no other data, so relaxed ordering is enough.
std::atomic<bool> warningsOn{true};

void WriteMessage(std::string_view prefix, std::initializer_list<std::string_view> lines) {
    if (!warningsOn.load(std::memory_order_relaxed)) {
        return;
    }
    // Later lines align under the first: "BMP Error: " gives 11 spaces.
    const std::string indent(prefix.size(), ' ');
    bool first = true;
    for (std::string_view line : lines) {
        std::string text = first ? std::string(prefix) : indent;
        text.append(line);
        text.push_back('\n');
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        first = false;
    }
}

}  // namespace

void SetBMPwarningsOff() {
    warningsOn.store(false, std::memory_order_relaxed);
}

void SetBMPwarningsOn() {
    warningsOn.store(true, std::memory_order_relaxed);
}

bool GetBMPwarningState() {
    return warningsOn.load(std::memory_order_relaxed);
}

namespace bmp_internal {

void Warning(std::initializer_list<std::string_view> lines) {
    WriteMessage("BMP Warning: ", lines);
}

void Error(std::initializer_list<std::string_view> lines) {
    WriteMessage("BMP Error: ", lines);
}

void RawDiagnostic(std::string_view text) {
    // Text goes out exactly as given, with no prefix, newline or flush.
    if (warningsOn.load(std::memory_order_relaxed)) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

int TruncateToInt(double value) {
    // NaN fails both range comparisons below, and casting it or an out-of-range double to int is
    // undefined behaviour.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    // Drops the fraction towards zero: -2.7 gives -2.
    return static_cast<int>(value);
}

}  // namespace bmp_internal
