/*
 * Narrows the text from both ends, takes at most one sign, then builds the value digit by digit;
 * the lenient form turns the strict one's empty result into 0.
 */
#include "fishing/numbers.h"

namespace fishing {
namespace {

bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::wstring_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == L'+' || text[begin] == L'-')) {
        negative = text[begin] == L'-';
        ++begin;
    }
    // Empty, blank or sign-only text ends here.
    if (begin == end)
        return std::nullopt;
    // Accumulate the magnitude in 64 bits and stop as soon as it passes what any int32 could hold.
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - L'0');
        // The limit is one above the int32 maximum because the sign is applied later:
        // "-2147483648" is accepted, while "2147483648" passes here and fails the check after the
        // loop.
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ParseInt32OrZero(std::wstring_view text) {
    return ParseInt32(text).value_or(0);
}

}  // namespace fishing
