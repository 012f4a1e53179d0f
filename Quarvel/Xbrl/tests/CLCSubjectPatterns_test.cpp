/*
 * Runs one table of texts through the hand matchers of CLCSubjectPatterns and through CLCRegex
 * built from the patterns they publish, and expects the same answer from both. The regular
 * expression is the reference, so the table holds no expected results and a text can be added
 * without working out its outcome. Each text goes to both patterns, so an ID also tests the amount
 * matcher.
 */
#include "Xbrl/CLCSubjectPatterns.h"

#include <gtest/gtest.h>

#include "CLCRegex.h"

namespace {

// The hand matchers accept exactly what their patterns accept, with the same element name.
TEST(SubjectPatterns, AgreeWithTheirRegularExpressions) {
    const std::vector<std::string> texts = {
        "",
        "-",
        "--",
        "A",
        "A-",
        "A-1",
        "A-01",
        "10A100010-1",
        "10A-1-2",
        "-01",
        "A--",
        "A-_1",
        "A-1_",
        "A-ａ",
        "株式-1",
        "A B-1",
        "A-1\n",
        "A\n-1",
        "A-1-",
        // The hyphen before, at and after each word boundary, and in the last, overlapping word.
        "ABCDEFG-1",
        "ABCDEFGH-1",
        "ABCDEFGHI-12",
        "ABCDEFGHIJKLMNO-1",
        "ABCDEFGHIJKLMNOP-12",
        "ABCDEFGHIJKLMNOPQRS-1",
        "ABCDEFGHIJ-",
        "ABCDEFGHIJK",
        "-ABCDEFGHIJ",
        "12345678-ABCDEFGH",
        "10A100010-123-4_5",
        "ABCDE,.-1",
        "\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc\xfc-1",
        "\x2e\x2e\x2e\x2e\x2e\x2e\x2e\x2e\x2e\x2e-1",
        "1",
        "+1",
        "-1",
        "+",
        "1.",
        ".5",
        "1.5",
        "-1.25",
        "+0.0",
        "1.2.3",
        "1,000",
        "１",
        "1e5",
        "00012",
        "-1.",
        " 1",
        "1 ",
        "123456789012345678901234567890",
        "1.123456789",
    };
    const CLCRegex code(CLCSubjectPatterns::kCodePattern);
    const CLCRegex amount(CLCSubjectPatterns::kNumberPattern);
    for (const auto& text : texts) {
        std::vector<std::string> groups;
        const bool regexSplits = code.rgx(text, groups);
        // The marker shows that a refused text leaves the output string as it was.
        std::string split = "unchanged";
        EXPECT_EQ(CLCSubjectPatterns::SplitCompanySubjectId(text, split), regexSplits) << text;
        if (regexSplits) {
            EXPECT_EQ(split, groups.at(1)) << text;
        } else {
            EXPECT_EQ(split, "unchanged") << text;
        }
        std::string_view view;
        EXPECT_EQ(CLCSubjectPatterns::SplitCompanySubjectId(text, view), regexSplits) << text;
        if (regexSplits) {
            EXPECT_EQ(view, groups.at(1)) << text;
        }
        std::vector<std::string> number;
        const bool isAmount = amount.rgx(text, number);
        EXPECT_EQ(CLCSubjectPatterns::IsAmountForm(text), isAmount) << "[" << text << "]";
        // No text here has 99 digits (the longest has 30), so counts left unset on a match are
        // noticed.
        size_t integerDigits = 99;
        size_t fractionDigits = 99;
        EXPECT_EQ(CLCSubjectPatterns::IsAmountForm(text, integerDigits, fractionDigits), isAmount)
            << "[" << text << "]";
        if (isAmount) {
            // The digits the range check is about: around the point the pattern's group holds.
            const size_t sign = text[0] == '-' || text[0] == '+' ? 1 : 0;
            const size_t point = number.at(1).size();
            // For "-1.25" the group is ".25": 5 characters less 1 sign less 3 leave 1 integer
            // digit.
            EXPECT_EQ(integerDigits, text.size() - sign - point) << text;
            // Without a point the group is empty, and 0 - 1 would wrap round in size_t.
            EXPECT_EQ(fractionDigits, point == 0 ? 0 : point - 1) << text;
        }
    }
}

}  // namespace
