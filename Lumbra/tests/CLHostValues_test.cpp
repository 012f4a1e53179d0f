#include "CLHostValues.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct IntegerCase {
    CLPlistValue value;
    long expected;
};

TEST(CLHostValuesTest, IntegerValueTakesTheLeadingDecimalNumber) {
    const std::vector<IntegerCase> cases = {
        {"42", 42},
        {"  42abc", 42},
        {"-7", -7},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"0x1F", 0},
        {"3.9", 3},
        {12, 12},
        {-3, -3},
        {3.9, 3},
        {true, 1},
        {false, 0},
        {nullptr, 0},
        {CLPlistValue::array(), 0},
        {"99999999999999999999", LONG_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(CLHostValues::integerValue(c.value), c.expected);
    }
    EXPECT_EQ(CLHostValues::integerValue(std::nullopt), 0);
}

TEST(CLHostValuesTest, TextOfNonTextValuesIsNone) {
    EXPECT_EQ(CLHostValues::optionalText(CLPlistValue("a")), "a");
    EXPECT_EQ(CLHostValues::optionalText(CLPlistValue(1)), std::nullopt);
    EXPECT_EQ(CLHostValues::optionalText(std::nullopt), std::nullopt);
    EXPECT_EQ(CLHostValues::text(CLPlistValue(1)), "");
}

}  // namespace
