/*
 * Runs the same texts through the hand-written matchers and through the regular expressions they
 * stand in for, and expects equal answers. A change to either side must keep both in step.
 */
#include "Xbrl/CLCSubjectPatterns.h"

#include <gtest/gtest.h>

#include "CLCRegex.h"

namespace {

// The hand matchers accept exactly what their patterns accept, with the same element name.
TEST(SubjectPatterns, AgreeWithTheirRegularExpressions) {
    // Mixes subject ids and amounts, since every text goes through both comparisons. Signs, dots,
    // hyphens and line feeds stand at the edges, where a hand matcher can most easily differ.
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
        // The marker shows that a text without a match leaves the output untouched; with a match
        // it must equal group 1 of the pattern.
        std::string split = "unchanged";
        EXPECT_EQ(CLCSubjectPatterns::SplitCompanySubjectId(text, split), regexSplits) << text;
        if (regexSplits) {
            EXPECT_EQ(split, groups.at(1)) << text;
        } else {
            EXPECT_EQ(split, "unchanged") << text;
        }
        EXPECT_EQ(CLCSubjectPatterns::IsAmountForm(text), amount.rgx(text)) << "[" << text << "]";
    }
}

}  // namespace
