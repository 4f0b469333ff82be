// Text-to-number conversions of the main window's boxes.
#include <gtest/gtest.h>

#include "fishing/numbers.h"

namespace {

// Walks a table of texts through ParseInt32, which must take the whole text or give nothing:
// surrounding whitespace and one sign pass, while 2147483648, one past the largest 32-bit value,
// is refused rather than wrapped.
TEST(Numbers, StrictConversion) {
    struct Case {
        const wchar_t* text;
        // nullopt means refused, which keeps bad text apart from a genuine 0.
        std::optional<std::int32_t> value;
    } cases[] = {
        {L"0", 0},
        {L"816", 816},
        {L"  42\t", 42},
        {L"\r\n\v\f7 ", 7},
        {L"+7", 7},
        {L"-15", -15},
        {L"0007", 7},
        {L"2147483647", 2147483647},
        {L"-2147483648", INT32_MIN},
        {L"2147483648", std::nullopt},
        {L"-2147483649", std::nullopt},
        {L"99999999999999999999999", std::nullopt},
        {L"", std::nullopt},
        {L"   ", std::nullopt},
        {L"+", std::nullopt},
        {L"-", std::nullopt},
        {L"--1", std::nullopt},
        {L"+-1", std::nullopt},
        {L"1 2", std::nullopt},
        {L"12a", std::nullopt},
        {L"1.5", std::nullopt},
        {L"0x10", std::nullopt},
        {L"- 1", std::nullopt},
        {L"\x0663", std::nullopt},  // a digit of another script
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message
    // names the row by its text.
    for (const Case& c : cases) {
        EXPECT_EQ(fishing::ParseInt32(c.text), c.value) << "text: \"" << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(Numbers, LenientConversionFallsBackToZero) {
    EXPECT_EQ(fishing::ParseInt32OrZero(L"17"), 17);
    EXPECT_EQ(fishing::ParseInt32OrZero(L" -3 "), -3);
    EXPECT_EQ(fishing::ParseInt32OrZero(L""), 0);
    EXPECT_EQ(fishing::ParseInt32OrZero(L"seventeen"), 0);
    // No leading part is kept: this gives 0, not 17.
    EXPECT_EQ(fishing::ParseInt32OrZero(L"17.5"), 0);
    EXPECT_EQ(fishing::ParseInt32OrZero(L"4294967296"), 0);
}

}  // namespace
