/*
 * Runs ParseDecimal over a table of texts with inclusive bounds and expects a number or nullopt,
 * so signs, blanks, hex and overflow are refused rather than clamped or cut.
 */
#include "text/DecimalNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(DecimalNumber, TakesOnlyDigitsWithinTheBounds) {
    // Compares unequal to a parsed 0, so a refused text cannot pass for zero.
    const std::optional<std::uint32_t> none;
    const struct {
        std::string text;
        std::uint32_t low, high;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0", 0, 10, 0u},
        {"10", 0, 10, 10u},
        {"007", 0, 10, 7u},
        {"4294967295", 0, UINT32_MAX, UINT32_MAX},
        {"4294967296", 0, UINT32_MAX, none},
        {"11", 0, 10, none},
        {"0", 1, 10, none},
        {"", 0, 10, none},
        {"-1", 0, 10, none},
        {"+1", 0, 10, none},
        {" 1", 0, 10, none},
        {"1 ", 0, 10, none},
        {"12x", 0, 100, none},
        {"0x1", 0, 100, none},
    };
    for (const auto& c : cases) {
        // The quotes make the empty text and the cases with a blank visible in a failure.
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(ParseDecimal(c.text, c.low, c.high), c.value);
    }
}
