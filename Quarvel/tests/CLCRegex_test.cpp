/*
 * Checks that a pattern compiled by CLCRegex::builder is searched for in a text, hands back its
 * groups, and throws if it is malformed.
 */
#include "CLCRegex.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

TEST(Regex, SearchesAnywhereUnlessAnchored) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // In "^BS|PL$" each anchor binds to one alternative only, so "xPL" matches; the brackets in
    // "^(BS|PL)$" apply both anchors to both.
    const Case cases[] = {
        {"[0-9]+", "abc123", true}, {"^[0-9]+$", "abc123", false}, {"^[0-9]+$", "123", true},
        {"^BS|PL$", "xPL", true},   {"^(BS|PL)$", "xPL", false},   {"漢字", "これは漢字です", true},
        {"a.c", "abc", true},       {"", "anything", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCRegex::builder(c.pattern)->rgx(c.text), c.matches)
            << c.pattern << " on " << c.text;
    }
}

TEST(Regex, GroupsHoldTheWholeMatchThenEveryGroup) {
    const auto regex = CLCRegex::builder("(\\d+)-(x)?(\\d+?)");
    std::vector<std::string> groups{"kept"};
    ASSERT_TRUE(regex->rgx("id 12-345 end", groups));
    // Results go behind "kept". The lazy last group stops after one digit, and the unused (x)?
    // still fills its place with an empty text.
    EXPECT_EQ(groups, (std::vector<std::string>{"kept", "12-3", "12", "", "3"}));

    std::vector<std::string> untouched;
    EXPECT_FALSE(regex->rgx("no digits", untouched));
    EXPECT_TRUE(untouched.empty());
}

TEST(Regex, InvalidPatternThrowsForTheCallFrameToCatch) {
    EXPECT_THROW(CLCRegex::builder("(unclosed"), std::regex_error);
}

}  // namespace
