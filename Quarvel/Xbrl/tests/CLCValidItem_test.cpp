/*
 * Checks the rules that a definition file puts on the columns of a row, one by one and as a set.
 * RuleParser wraps a rule's XML in an item and CreateValidItem builds the rule from it.
 * DoCheckLine then applies the rule to a row and writes failures to the global error list. The
 * last test gives several rules to a CLCAccountBookValidator, which runs them in order until one
 * fails that does not let the check go on.
 */
#include "Xbrl/CLCValidItem.h"

#include <gtest/gtest.h>

#include "Xbrl/CLCAccountBookValidator.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

// Parses <item> around the given rules and keeps the parser on the item element.
class RuleParser {
public:
    explicit RuleParser(const std::string& validElements) {
        text_ = "<d><RecordCheck><item id=\"t\" lineType=\"B\">" + validElements +
                "</item></RecordCheck></d>";
        EXPECT_TRUE(parser_.Initialize());
        EXPECT_TRUE(parser_.Parse(text_.c_str(), "rules", "UTF-8"));
        // A rule is looked up among the children of the current element, so the parser has to be
        // moved down two levels before Rule or MakeValidItems is called.
        parser_.MoveFirstChild();  // RecordCheck
        parser_.MoveFirstChild();  // item
    }
    ~RuleParser() { parser_.Terminate(); }

    // The first rule of the item.
    std::unique_ptr<CLCValidItem> Rule() {
        parser_.MoveFirstChild();
        auto rule = CLCValidItem::CreateValidItem(&parser_, "t");
        // Going back to the item keeps the position as the constructor left it, also when no rule
        // could be made.
        parser_.MoveParent();
        return rule;
    }
    CLCDOMParser* parser() { return &parser_; }

private:
    // Kept as a member and declared before the parser, so the text outlives it.
    std::string text_;
    CLCDOMParser parser_;
};

// The rule looks at column 2 and has continue="TRUE", so a failure is reported but does not stop
// the check. The extra text is put right behind an attribute and needs a leading space.
std::string Valid(const std::string& kind, const std::string& contents,
                  const std::string& extra = "") {
    return "<valid id=\"" + kind + "\" column=\"2\" errorMsg=\"HCL1234E\" continue=\"TRUE\"" +
           extra + ">" + contents + "</valid>";
}

// Runs one value through the rule as column 2 of line 7: the entry it reports, or "".
std::string Check(CLCValidItem& rule, const std::string& value) {
    CLCUtility::ClearErrorInfo();
    // The return value tells whether the check may go on, not whether the value was accepted: a
    // rule with continue="TRUE" returns true and still leaves an entry. That is why the errors are
    // returned here.
    const bool passed = rule.DoCheckLine(TestRow{"x", value}, 7);
    std::string errors = TakeErrors();
    // A rule that stops the check must have given a reason, so false without an entry is a
    // failure.
    EXPECT_EQ(passed || !errors.empty(), true);
    return errors;
}

// LENGTH counts UTF-16 units, not bytes: ten kanji are 30 bytes and fit a maximum of 10, five
// characters outside the BMP are also 10 units, and one more letter makes 11. CHARTYPE accepts a
// mix of the listed types and an empty value. DATETYPE alone looks only at the form, so month 13
// passes until IncludeCalChk asks for a real date.
TEST(ValidItem, EachKindPassesAndRefusesItsValues) {
    const std::string tenKanji = "一二三四五六七八九十";
    const std::string nonBmp = "\xF0\xA0\x80\x8B";  // one character, two UTF-16 units
    struct Case {
        std::string rule;
        std::string value;
        bool passes;
    } cases[] = {
        {Valid("LENGTH", "<content length=\"10\" type=\"MAX\"/>"), tenKanji, true},
        {Valid("LENGTH", "<content length=\"10\" type=\"MAX\"/>"), tenKanji + "十", false},
        {Valid("LENGTH", "<content length=\"10\" type=\"MAX\"/>"),
         nonBmp + nonBmp + nonBmp + nonBmp + nonBmp, true},
        {Valid("LENGTH", "<content length=\"10\" type=\"MAX\"/>"),
         nonBmp + nonBmp + nonBmp + nonBmp + nonBmp + "a", false},
        {Valid("LENGTH", "<content length=\"3\" type=\"FIX\"/>"), "abc", true},
        {Valid("LENGTH", "<content length=\"3\" type=\"FIX\"/>"), "ab", false},
        {Valid("LENGTH", "<content length=\"3\" type=\"MIN\"/>"), "abc", false},
        {Valid("RANGE", "<content min=\"1\" max=\"12\"/>"), "12", true},
        {Valid("RANGE", "<content min=\"1\" max=\"12\"/>"), "13", false},
        {Valid("RANGE", "<content min=\"1\" max=\"12\"/>"), "abc", false},
        {Valid("EXIST", "<content value=\"ANYVALUE\"/>"), "x", true},
        {Valid("EXIST", "<content value=\"ANYVALUE\"/>"), "", false},
        {Valid("EXIST", "<content value=\"A\"/>"), "A", true},
        {Valid("EXIST", "<content value=\"A\"/>"), "B", false},
        {Valid("SELECT", "<content value=\"1\"/><content value=\"T\"/>"), "T", true},
        {Valid("SELECT", "<content value=\"1\"/><content value=\"T\"/>"), "", false},
        {Valid("NOTEXIST", ""), "", true},
        {Valid("NOTEXIST", ""), "x", false},
        {Valid("CHARTYPE", "<content charType=\"ALPHABET\"/><content charType=\"NUMBER\"/>"),
         "ab12", true},
        {Valid("CHARTYPE", "<content charType=\"ALPHABET\"/><content charType=\"NUMBER\"/>"), "",
         true},
        {Valid("CHARTYPE", "<content charType=\"ALPHABET\"/><content charType=\"NUMBER\"/>"), "a-b",
         false},
        {Valid("CHARTYPE", "<content charType=\"HYPHEN\"/><content charType=\"UNDERSCORE\"/>"),
         "-_", true},
        {Valid("CHARTYPE", "<content charType=\"ZENKAKUCHAR\"/>"), "株式会社", true},
        {Valid("CHARTYPE", "<content charType=\"ZENKAKUCHAR\"/>"), "株式A", false},
        {Valid("CALENDER", ""), "2024-02-29", true},
        {Valid("CALENDER", ""), "2023-02-29", false},
        {Valid("DATETYPE", ""), "2024-13-01", true},
        {Valid("DATETYPE", ""), "2024/01/01", false},
        {Valid("DATETYPE", "<content type=\"IncludeCalChk\"/>"), "2024-13-01", false},
        {Valid("DATETYPE", "<content type=\"IncludeCalChk\"/>"), "2024-12-31", true},
        {Valid("KORINSTRING", ""), "株式会社①", true},
        {Valid("KORINSTRING", ""), "ｶﾅ", false},
    };
    for (const auto& c : cases) {
        RuleParser parser(c.rule);
        auto rule = parser.Rule();
        ASSERT_NE(rule, nullptr) << c.rule;
        EXPECT_EQ(Check(*rule, c.value), c.passes ? "" : "0007-00002-HCL1234E")
            << c.rule << " with [" << c.value << "]";
    }
}

// UNIQUE reports each repeat of a value but ignores an empty one. EXCLUSIVE lets the first of its
// listed values through and then reports every listed one, the same or another: after SS both SR
// and a second SS are reported, while BS is not in the list and has no effect.
TEST(ValidItem, RulesThatRememberValuesReportEveryLaterOccurrence) {
    struct Case {
        std::string rule;
        std::vector<std::string> values;
        std::vector<bool> reported;
    } cases[] = {
        {Valid("UNIQUE", ""), {"BS", "PL", "BS", "BS", ""}, {false, false, true, true, false}},
        {Valid("EXCLUSIVE", "<content value=\"SS\"/><content value=\"SR\"/>"),
         {"SS", "BS", "SR", "SS"},
         {false, false, true, true}},
    };
    for (const auto& c : cases) {
        RuleParser parser(c.rule);
        // One rule object serves all values of a case, because the values seen so far are kept in
        // it.
        auto rule = parser.Rule();
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(!Check(*rule, c.values[i]).empty(), c.reported[i]) << c.rule << " #" << i;
        }
    }
}

TEST(ValidItem, CompareReportsAStartAfterTheEndOnceBothAreKnown) {
    RuleParser parser(Valid("COMPARE",
                            "<content type=\"SMALLER\" column=\"1\" value=\"C1\"/>"
                            "<content type=\"LARGER\" column=\"1\" value=\"C2\"/>"));
    auto rule = parser.Rule();
    CLCUtility::ClearErrorInfo();
    // The end comes first; the start, later, is compared when it arrives.
    EXPECT_TRUE(rule->DoCheckLine(TestRow{"C2", "2024-03-31"}, 4));
    EXPECT_TRUE(rule->DoCheckLine(TestRow{"C1", "2024-04-01"}, 6));
    EXPECT_EQ(TakeErrors(), "0006-00002-HCL1234E");

    RuleParser ordered(Valid("COMPARE",
                             "<content type=\"SMALLER\" column=\"1\" value=\"C1\"/>"
                             "<content type=\"LARGER\" column=\"1\" value=\"C2\"/>"));
    auto inOrder = ordered.Rule();
    EXPECT_TRUE(inOrder->DoCheckLine(TestRow{"C1", "2024-04-01"}, 3));
    EXPECT_TRUE(inOrder->DoCheckLine(TestRow{"C2", "2024-04-01"}, 4));
    EXPECT_EQ(TakeErrors(), "");
    // A date that is too short ends in an exception rather than an entry, so the form has to be
    // checked before this rule runs.
    EXPECT_THROW(inOrder->DoCheckLine(TestRow{"C2", "2024-1"}, 4), std::out_of_range);
}

// This rule is about the row as a whole, so it has no column and the entry has 0 there. Without
// continue="TRUE" the failure also returns false.
TEST(ValidItem, ElementsCountReportsTheLineOnlyWhenAsked) {
    for (const bool outputRow : {true, false}) {
        RuleParser parser(std::string("<valid id=\"ELEMENTSCOUNT\" errorMsg=\"HCL9840E\"") +
                          (outputRow ? " outputRow=\"TRUE\"" : "") +
                          "><content count=\"3\"/></valid>");
        auto rule = parser.Rule();
        CLCUtility::ClearErrorInfo();
        EXPECT_TRUE(rule->DoCheckLine(TestRow{"a", "b", "c"}, 12));
        EXPECT_FALSE(rule->DoCheckLine(TestRow{"a", "b"}, 12));
        EXPECT_EQ(TakeErrors(), outputRow ? "0012-00000-HCL9840E" : "0000-00000-HCL9840E");
    }
}

// A definition with an unknown id gives a null rule and the generic error, so the caller has to
// test the result before using it.
TEST(ValidItem, UnknownKindIsRefused) {
    RuleParser parser("<valid id=\"NOSUCH\" column=\"2\" errorMsg=\"HCL1234E\"/>");
    CLCUtility::ClearErrorInfo();
    EXPECT_EQ(parser.Rule(), nullptr);
    EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E");
}

TEST(AccountBookValidator, StopsAtTheFirstRuleThatDoesNotGoOn) {
    RuleParser parser(
        "<valid id=\"EXIST\" column=\"2\" errorMsg=\"HCL0001E\" continue=\"TRUE\">"
        "<content value=\"A\"/></valid>"
        "<valid id=\"NOTEXIST\" column=\"2\" errorMsg=\"HCL0002E\"/>"
        "<valid id=\"NOTEXIST\" column=\"3\" errorMsg=\"HCL0003E\"/>");
    CLCAccountBookValidator validator;
    ASSERT_TRUE(validator.MakeValidItems(parser.parser(), "t"));
    // MakeValidItems reads all rules below the item and leaves the parser on the item, so the
    // caller can move on from there.
    EXPECT_EQ(parser.parser()->GetNodeName(), "item");
    EXPECT_EQ(validator.GetRuleCount(), 3u);
    CLCUtility::ClearErrorInfo();
    // B fails the first rule, which goes on, and then the second, which does not. The third rule
    // would refuse C as well, but it is not reached and leaves no entry.
    EXPECT_FALSE(validator.DoCheck(TestRow{"x", "B", "C"}, 5));
    EXPECT_EQ(TakeErrors(), "0005-00002-HCL0001E,0005-00002-HCL0002E");
    // A failing rule that goes on leaves its entry but does not stop the set.
    EXPECT_TRUE(validator.DoCheck(TestRow{"x", "", ""}, 6));
    EXPECT_EQ(TakeErrors(), "0006-00002-HCL0001E");
    // A row without a rule's column is the generic error.
    EXPECT_FALSE(validator.DoCheck(TestRow{"x"}, 7));
    EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E");
    // A set without rules accepts any row, even an empty one.
    EXPECT_TRUE(CLCAccountBookValidator().DoCheck(TestRow{}, 1));
}

}  // namespace
