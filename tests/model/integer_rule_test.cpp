/*
 * Pins down which texts count as a 32-bit integer, in decimal or hexadecimal, and that the others
 * yield no value or the caller's default.
 */
#include <gtest/gtest.h>

#include "model/integer_rule.h"

using namespace qrn;

// Hexadecimal digits fill the 32 bits directly, so $FFFFFFFF is -1, and a minus sign in front then
// makes it 1.
TEST(IntegerRule, AcceptedTexts)
{
    const std::pair<const char *, std::int32_t> cases[] = {
        {"0", 0}, {"999", 999}, {"  12", 12}, {"+7", 7}, {"-1", -1}, {"007", 7},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"$1F", 31}, {"$FFFFFFFF", -1},
        {"x10", 16}, {"X10", 16}, {"0x10", 16}, {"0Xff", 255}, {"-$10", -16}, {"-$FFFFFFFF", 1},
        {"$80000000", INT32_MIN}, {" -0x1", -1}, {"00000000000042", 42},
    };
    for (auto [text, value] : cases) {
        const auto parsed = ParseInteger(text);
        ASSERT_TRUE(parsed.has_value()) << '"' << text << '"';
        EXPECT_EQ(*parsed, value) << '"' << text << '"';
    }
}

// Decimal has no such wrap: 2147483648 is refused. A sign must precede the prefix, and a tab is
// not a leading blank.
TEST(IntegerRule, RefusedTextsTakeTheCallersDefault)
{
    const char *cases[] = {
        "", " ", "12 ", "abc", "+", "-", "1.5", "2147483648", "-2147483649", "99999999999999999999",
        "$", "0x", "x", "$123456789", "$G", "\t12", "1e3", "+-1", "$ 1", "0x-1", "12a",
    };
    for (const char *text : cases) {
        EXPECT_FALSE(ParseInteger(text).has_value()) << '"' << text << '"';
        EXPECT_EQ(StrToIntDef(text, -77), -77) << '"' << text << '"';
    }
}
