/*
 * Checks the single validation rules and the rule sets that run them, by building both from small
 * XML definitions and feeding them rows. RuleParser puts the rule text into a definition and
 * leaves the DOM parser on the item element, from which a rule or a whole set is made. Most tables
 * go through Verdict, which runs a value through the rule alone and through a set of that one rule
 * and expects the same entries. Results are read from the shared error list, so it has to be
 * cleared before a check whose entries are compared.
 */
#include "Xbrl/CLCValidItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "CLCRegex.h"
#include "Xbrl/CLCAccountBookValidator.h"
#include "Xbrl/CLCValidDateType.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

// Parses <item> around the given rules and keeps the parser on the item element.
class RuleParser {
public:
    // Leaves the parser on the item, where both Rule() and MakeValidItems start. The two steps
    // down rely on the item being the first child of RecordCheck, and that being the first child
    // of the root.
    explicit RuleParser(const std::string& validElements) {
        text_ = "<d><RecordCheck><item id=\"t\" lineType=\"B\">" + validElements +
                "</item></RecordCheck></d>";
        EXPECT_TRUE(parser_.Initialize());
        EXPECT_TRUE(parser_.Parse(text_.c_str(), "rules", "UTF-8"));
        parser_.MoveFirstChild();  // RecordCheck
        parser_.MoveFirstChild();  // item
    }
    ~RuleParser() { parser_.Terminate(); }

    // The first rule of the item.
    std::unique_ptr<CLCValidItem> Rule() {
        // Steps down to the first <valid>, builds the rule there and steps back up, so that the
        // parser stands on the item again for the next call. The result is null for an unknown
        // kind.
        parser_.MoveFirstChild();
        auto rule = CLCValidItem::CreateValidItem(&parser_, "t");
        parser_.MoveParent();
        return rule;
    }
    CLCDOMParser* parser() { return &parser_; }

private:
    // Declared before the parser and so destroyed after it: the XML text lives as long as the
    // parser does.
    std::string text_;
    CLCDOMParser parser_;
};

std::string Valid(const std::string& kind, const std::string& contents,
                  const std::string& extra = "") {
    // With continue="TRUE" a failing rule still returns true from DoCheckLine. The tests that use
    // this helper therefore judge a value by the entry in the error list, not by the returned
    // flag.
    return "<valid id=\"" + kind + "\" column=\"2\" errorMsg=\"HCL1234E\" continue=\"TRUE\"" +
           extra + ">" + contents + "</valid>";
}

// Runs one value through the rule as column 2 of line 7: the entry it reports, or "".
std::string Check(CLCValidItem& rule, const std::string& value) {
    CLCUtility::ClearErrorInfo();
    const bool passed = rule.DoCheckLine(TestRow{"x", value}, 7);
    std::string errors = TakeErrors();
    // A rule may return true and still have reported, but a false result without an entry would
    // stop a check without telling why.
    EXPECT_EQ(passed || !errors.empty(), true);
    return errors;
}

// The same through a rule set of that one rule, which tests the common kinds in its own loop.
std::string CheckInSet(const std::string& ruleText, const std::string& value) {
    RuleParser parser(ruleText);
    // A new set for each value, so a rule that remembers earlier values starts empty here.
    CLCAccountBookValidator rules;
    EXPECT_TRUE(rules.MakeValidItems(parser.parser(), "t"));
    CLCUtility::ClearErrorInfo();
    rules.DoCheck(TestRow{"x", value}, 7);
    return TakeErrors();
}

// The entry of a rule of the given kind and contents for the value: "" when it passes. Fails
// the test when the rule and its rule set disagree.
std::string Verdict(const std::string& ruleText, const std::string& value) {
    RuleParser parser(ruleText);
    // The rule is built anew on each call. Kinds that remember earlier values can't be tested
    // through this function, since they would never see a second value.
    auto rule = parser.Rule();
    EXPECT_NE(rule, nullptr) << ruleText;
    if (rule == nullptr) {
        return "no rule";
    }
    const std::string alone = Check(*rule, value);
    // The same text is parsed a second time for the set, so the two runs share nothing but the
    // error list, which is cleared before each.
    EXPECT_EQ(CheckInSet(ruleText, value), alone) << ruleText << " with [" << value << "]";
    return alone;
}

// Holds values on both sides of each rule's limit. Lengths count UTF-16 units: five characters of
// two units fill a length of 10, and one more letter is refused. DATETYPE alone looks at the form,
// so month 13 passes until IncludeCalChk adds the calendar, while CALENDER refuses 29 February in
// 2023 but not in 2024. An empty value passes CHARTYPE, but not SELECT or EXIST with ANYVALUE.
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
        EXPECT_EQ(Verdict(c.rule, c.value), c.passes ? "" : "0007-00002-HCL1234E")
            << c.rule << " with [" << c.value << "]";
    }
}

// The date form is matched by hand; it must answer as the pattern it stands for, on dates with
// every byte in every place, bytes added and left out, and random texts of the bytes that matter.
TEST(ValidItem, DateFormMatchesItsPattern) {
    // The pattern also settles whether a line break after the date is accepted; the matcher has to
    // follow it there too.
    const CLCRegex pattern("^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$");
    const std::string date = "2024-04-01";
    std::vector<std::string> texts = {"", "-", date, date + "\n", "\n" + date, date + date};
    // Runs one place past the last character, so that bytes are also added at the end.
    for (size_t place = 0; place <= date.size(); ++place) {
        // At the last place, 10, place + 1 would be 11, and substr throws for a start beyond the
        // size. The minimum keeps it at 10, which gives the unchanged date.
        texts.push_back(date.substr(0, place) + date.substr(std::min(place + 1, date.size())));
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            texts.push_back(date.substr(0, place) + c + date.substr(place));
            // Only an existing character can be replaced; place 10 is good for insertion alone.
            if (place < date.size()) {
                std::string changed = date;
                changed[place] = c;
                texts.push_back(changed);
            }
        }
    }
    // The explicit length of 13 keeps the final zero byte, at which a plain literal would end.
    const std::string bytes("0189-/ a\n\r\x80\xff\0", 13);
    // The fixed seed, used without a distribution, gives the same texts on every run and platform,
    // so a mismatch can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // 8 to 12 bytes, around the 10 of a date.
        std::string text(8 + random() % 5, ' ');
        for (char& c : text) {
            c = bytes[random() % bytes.size()];
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // ASSERT ends the test at the first mismatch; one wrong byte class could otherwise print
        // thousands.
        ASSERT_EQ(CLCValidDateType::HasDateForm(text), pattern.rgx(text)) << "[" << text << "]";
    }
}

// The byte count settles most values; the count of UTF-16 units decides the rest.
TEST(ValidItem, LengthCountsUnitsAtItsLimit) {
    const std::string kanji = "株";                 // 3 bytes, 1 unit
    const std::string accented = "\xC3\xA9";        // 2 bytes, 1 unit
    const std::string nonBmp = "\xF0\xA0\x80\x8B";  // 4 bytes, 2 units
    const auto times = [](const std::string& text, int count) {
        std::string repeated;
        for (int i = 0; i < count; ++i) {
            repeated += text;
        }
        return repeated;
    };
    // Well-formed UTF-8 of n bytes has at most n and at least n/3 units. For MAX 4, "abcd" (4
    // bytes) must fit and five kanji (15 bytes, more than 3 * 4) can't, while four accented
    // letters (8 bytes) have to be counted. The rows lie in all three ranges. The type "min" is
    // refused even at exactly the stated length.
    struct Case {
        const char* type;
        int length;
        std::string value;
        bool passes;
    } cases[] = {
        {"MAX", 4, "abcd", true},
        {"MAX", 4, "abcde", false},
        {"MAX", 4, times(kanji, 4), true},
        {"MAX", 4, times(kanji, 5), false},
        {"MAX", 4, times(accented, 4), true},
        {"MAX", 4, times(accented, 4) + "a", false},
        {"MAX", 4, times(nonBmp, 2), true},
        {"MAX", 4, times(nonBmp, 2) + "a", false},
        {"MAX", 3, times(nonBmp, 2), false},
        {"MAX", 4, "\xFF\xFE\xFD\xFC", true},  // one unit per ill-formed byte
        {"MAX", 3, "\xFF\xFE\xFD\xFC", false},
        {"MAX", 0, "", true},
        {"MAX", 0, "a", false},
        {"FIX", 4, times(kanji, 4), true},
        {"FIX", 4, times(kanji, 3), false},
        {"FIX", 4, "abc", false},
        {"FIX", 4, times(nonBmp, 2), true},
        {"FIX", 4, nonBmp + "ab", true},
        {"FIX", 4, nonBmp + "a", false},
        {"FIX", 0, "", true},
        {"min", 4, "abcd", false},
    };
    for (const auto& c : cases) {
        const std::string rule = Valid("LENGTH", "<content length=\"" + std::to_string(c.length) +
                                                     "\" type=\"" + c.type + "\"/>");
        EXPECT_EQ(Verdict(rule, c.value), c.passes ? "" : "0007-00002-HCL1234E")
            << c.type << " " << c.length << " with [" << c.value << "]";
    }
}

// Every ASCII unit against each class alone, every non-ASCII character as full-width, and a
// refused byte at every place of values of up to nine bytes.
TEST(ValidItem, CharTypeAdmitsExactlyItsClasses) {
    // Pairs the name used in a definition with the CLCUtility test for one UTF-16 unit, which
    // serves as the reference for the rule.
    struct Class {
        const char* name;
        bool (*admits)(char16_t);
    } classes[] = {
        {"ALPHABET", CLCUtility::IsAlphabetChar},   {"NUMBER", CLCUtility::IsNumber},
        {"UNDERSCORE", CLCUtility::IsUnderScore},   {"HYPHEN", CLCUtility::IsHyphen},
        {"ZENKAKUCHAR", CLCUtility::IsZenkakuChar},
    };
    for (const auto& charClass : classes) {
        const std::string rule =
            Valid("CHARTYPE", std::string("<content charType=\"") + charClass.name + "\"/>");
        // Below 0x80 one unit is one byte in UTF-8, so each can stand alone as a value, the zero
        // byte included.
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            EXPECT_EQ(Verdict(rule, std::string(1, static_cast<char>(unit))).empty(),
                      charClass.admits(unit))
                << charClass.name << " " << static_cast<int>(unit);
        }
        // Whatever the class answers for one kanji it must answer for the others too, also for an
        // ill-formed byte and half-width kana.
        for (const std::string text : {"株", "\xC3\xA9", "\xF0\xA0\x80\x8B", "\xFF", "ｶ"}) {
            EXPECT_EQ(Verdict(rule, text).empty(), charClass.admits(u'\u682A'))
                << charClass.name << " [" << text << "]";
        }
    }
    const std::string idRule =
        Valid("CHARTYPE",
              "<content charType=\"ALPHABET\"/><content charType=\"NUMBER\"/>"
              "<content charType=\"HYPHEN\"/>");
    // Nine bytes are one more than an eight-byte word, so the refused byte is also tried beyond
    // the eighth place.
    for (size_t size = 1; size <= 9; ++size) {
        EXPECT_EQ(Verdict(idRule, std::string(size, 'a')), "") << size;
        for (size_t place = 0; place < size; ++place) {
            std::string value(size, '7');
            // All other bytes are digits, which the rule admits, so the entry can come only from
            // this place.
            value[place] = '_';
            EXPECT_EQ(Verdict(idRule, value), "0007-00002-HCL1234E") << value;
        }
    }
}

// UNIQUE reports a value from its second occurrence on. EXCLUSIVE lets the first of its listed
// values pass and reports each listed one after it: SS passes, BS isn't listed, then SR and the
// second SS are reported.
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
        // One rule object takes all the values of a case, because what it remembers lives in the
        // rule.
        auto rule = parser.Rule();
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(!Check(*rule, c.values[i]).empty(), c.reported[i]) << c.rule << " #" << i;
        }
    }
}

// COMPARE picks its rows by column 1: C1 brings the smaller date and C2 the larger one, both read
// from column 2. Nothing can be reported until both have arrived, and the entry then names the
// line of the row that completed the pair.
TEST(ValidItem, CompareReportsAStartAfterTheEndOnceBothAreKnown) {
    RuleParser parser(Valid("COMPARE",
                            "<content type=\"SMALLER\" column=\"1\" value=\"C1\"/>"
                            "<content type=\"LARGER\" column=\"1\" value=\"C2\"/>"));
    auto rule = parser.Rule();
    CLCUtility::ClearErrorInfo();
    // The end comes first; the start, later, is compared when it arrives.
    EXPECT_TRUE(rule->DoCheckLine(TestRow{"C2", "2024-03-31"}, 4));
    // True although the dates are in the wrong order, since the rule is set to go on.
    EXPECT_TRUE(rule->DoCheckLine(TestRow{"C1", "2024-04-01"}, 6));
    EXPECT_EQ(TakeErrors(), "0006-00002-HCL1234E");

    RuleParser ordered(Valid("COMPARE",
                             "<content type=\"SMALLER\" column=\"1\" value=\"C1\"/>"
                             "<content type=\"LARGER\" column=\"1\" value=\"C2\"/>"));
    auto inOrder = ordered.Rule();
    EXPECT_TRUE(inOrder->DoCheckLine(TestRow{"C1", "2024-04-01"}, 3));
    // Equal dates are in order: only a start later than the end is reported.
    EXPECT_TRUE(inOrder->DoCheckLine(TestRow{"C2", "2024-04-01"}, 4));
    EXPECT_EQ(TakeErrors(), "");
    // A date that is too short leaves the rule as an exception, so whoever calls DoCheckLine
    // directly has to expect it.
    EXPECT_THROW(inOrder->DoCheckLine(TestRow{"C2", "2024-1"}, 4), std::out_of_range);
}

TEST(ValidItem, ElementsCountReportsTheLineOnlyWhenAsked) {
    for (const bool outputRow : {true, false}) {
        RuleParser parser(std::string("<valid id=\"ELEMENTSCOUNT\" errorMsg=\"HCL9840E\"") +
                          (outputRow ? " outputRow=\"TRUE\"" : "") +
                          "><content count=\"3\"/></valid>");
        auto rule = parser.Rule();
        CLCUtility::ClearErrorInfo();
        EXPECT_TRUE(rule->DoCheckLine(TestRow{"a", "b", "c"}, 12));
        // False here, unlike the rules from Valid: this definition has no continue attribute, so a
        // failure stops.
        EXPECT_FALSE(rule->DoCheckLine(TestRow{"a", "b"}, 12));
        EXPECT_EQ(TakeErrors(), outputRow ? "0012-00000-HCL9840E" : "0000-00000-HCL9840E");
    }
}

TEST(ValidItem, UnknownKindIsRefused) {
    RuleParser parser("<valid id=\"NOSUCH\" column=\"2\" errorMsg=\"HCL1234E\"/>");
    CLCUtility::ClearErrorInfo();
    // The kind is refused when the rule is built, before any row is seen. Callers get null and the
    // generic entry with line and column 0.
    EXPECT_EQ(parser.Rule(), nullptr);
    EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E");
}

TEST(AccountBookValidator, StopsAtTheFirstRuleThatDoesNotGoOn) {
    // Only the first rule goes on after a failure. In the row x, B, C all three would fail, but
    // the second one ends the check, so HCL0003E must not appear.
    RuleParser parser(
        "<valid id=\"EXIST\" column=\"2\" errorMsg=\"HCL0001E\" continue=\"TRUE\">"
        "<content value=\"A\"/></valid>"
        "<valid id=\"NOTEXIST\" column=\"2\" errorMsg=\"HCL0002E\"/>"
        "<valid id=\"NOTEXIST\" column=\"3\" errorMsg=\"HCL0003E\"/>");
    CLCAccountBookValidator validator;
    ASSERT_TRUE(validator.MakeValidItems(parser.parser(), "t"));
    // MakeValidItems has to bring the parser back to the item, or a caller walking through several
    // items would lose its place.
    EXPECT_EQ(parser.parser()->GetNodeName(), "item");
    EXPECT_EQ(validator.GetRuleCount(), 3u);
    CLCUtility::ClearErrorInfo();
    EXPECT_FALSE(validator.DoCheck(TestRow{"x", "B", "C"}, 5));
    EXPECT_EQ(TakeErrors(), "0005-00002-HCL0001E,0005-00002-HCL0002E");
    // A failing rule that goes on leaves its entry but does not stop the set.
    EXPECT_TRUE(validator.DoCheck(TestRow{"x", "", ""}, 6));
    // The returned true means only that nothing stopped the set. Whether the row is free of faults
    // shows in the error list.
    EXPECT_EQ(TakeErrors(), "0006-00002-HCL0001E");
    // A row without a rule's column is the generic error.
    EXPECT_FALSE(validator.DoCheck(TestRow{"x"}, 7));
    EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E");
    // Without rules there is no column to read, so even an empty row passes.
    EXPECT_TRUE(CLCAccountBookValidator().DoCheck(TestRow{}, 1));
}

// Rules on one column that follow each other read the field once; a rule of another column or
// kind between them reads its own.
TEST(AccountBookValidator, RulesSharingAColumnEachSeeTheirField) {
    // The code becomes the last digit of the error number, so each entry tells which rule of the
    // set wrote it.
    const auto rule = [](const char* kind, int column, int code, const char* contents) {
        return "<valid id=\"" + std::string(kind) + "\" column=\"" + std::to_string(column) +
               "\" errorMsg=\"HCL000" + std::to_string(code) + "E\" continue=\"TRUE\">" + contents +
               "</valid>";
    };
    // The columns run 2, 2, 3, 2, 2, 3, 3. A field kept from the rule before would show up where
    // the column changes, in rules 3, 4 and 6.
    RuleParser parser(rule("LENGTH", 2, 1, "<content length=\"2\" type=\"MAX\"/>") +
                      rule("SELECT", 2, 2, "<content value=\"ab\"/>") +
                      rule("CHARTYPE", 3, 3, "<content charType=\"NUMBER\"/>") +
                      rule("DATETYPE", 2, 4, "") + rule("NOTEXIST", 2, 5, "") +
                      rule("EXIST", 3, 6, "<content value=\"ANYVALUE\"/>") +
                      rule("NOTEXIST", 3, 7, ""));
    CLCAccountBookValidator validator;
    ASSERT_TRUE(validator.MakeValidItems(parser.parser(), "t"));
    // The expected entries are ordered by line and column, not by the order of the rules: in the
    // third row rule 3 runs before rule 4, but its entry for column 3 comes later. In the last row
    // rules 1 and 2 pass, then rule 3 misses its column; rules 4 and 5, which would fail, no
    // longer run.
    const struct {
        TestRow row;
        const char* errors;
    } cases[] = {
        {TestRow{"x", "ab", "12"}, "0007-00002-HCL0004E,0007-00002-HCL0005E,0007-00003-HCL0007E"},
        {TestRow{"x", "abc", ""},
         "0007-00002-HCL0001E,0007-00002-HCL0002E,0007-00002-HCL0004E,0007-00002-HCL0005E,"
         "0007-00003-HCL0006E"},
        {TestRow{"x", "", "1a"},
         "0007-00002-HCL0002E,0007-00002-HCL0004E,0007-00003-HCL0003E,0007-00003-HCL0007E"},
        {TestRow{"x", "ab"}, "0000-00000-HCL9560E"},
    };
    for (const auto& c : cases) {
        CLCUtility::ClearErrorInfo();
        validator.DoCheck(c.row, 7);
        EXPECT_EQ(TakeErrors(), c.errors);
    }
}

}  // namespace
