// Text-to-number conversions for the main window's boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fishing {

// Strict: optional surrounding white space, an optional sign, at least one decimal digit, and a
// value that fits a signed 32-bit integer. Anything else is no number.
std::optional<std::int32_t> ParseInt32(std::wstring_view text);

// Lenient: the number when the text is one (as ParseInt32 reads it), otherwise 0.
std::int32_t ParseInt32OrZero(std::wstring_view text);

}  // namespace fishing
