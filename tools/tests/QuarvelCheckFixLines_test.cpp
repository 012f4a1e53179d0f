// The fixer's repairs of whole lines and of cells a spreadsheet changed: each repair on the
// smallest file that shows it, with the copy's text and the report's words.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckFixer.h"
#include "QuarvelCheckPrepass.h"

namespace {

// Parses small CSV texts, passes them to QuarvelCheckFixer::Fix and compares the repaired bytes,
// the list of changes and the error text. Most tests first load a form's definition from the
// resource bundle, because Fix takes column counts and format kinds from it; one passes no
// definition at all. The parameterised cases show one kind of repair or refusal each, while the
// later tests cover long lists, characters that cannot be encoded and a form with a further column
// count. This row has exactly the 18 columns of HOI020 4.0, so the texts built from it are off
// only by what is appended.
constexpr const char* kRow =
    "2,0,,,株式会社北斗商事,5,05,12,15,5,06,04,15,三井住友銀行,神田支店,1500000,,";

struct Case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* szName;
    const char* szReportId;
    const char* szVersion;
    bool bRowKinds;
    std::string strIn;
    std::string strOut;  // the copy as UTF-8 text
    std::vector<std::string>
        what;  // each change or line left alone, as "line: what" / "before→after"
};

std::string Described(const QuarvelCheckChange& change) {
    // Columns count from 1, which leaves 0 free to mark a change to the whole line, described by
    // strWhat instead of a before and after.
    if (change.nColumn == 0) {
        return std::to_string(change.nLine) + ": " + change.strWhat;
    }
    return std::to_string(change.nLine) + "," + std::to_string(change.nColumn) + ": " +
           change.strBefore + " → " + change.strAfter;
}

// Line numbers in the expected changes are those of the input: the blank lines are reported as 2
// and 3 although the copy has only two lines. A line left alone appears in the copy unchanged and
// is still listed.
std::vector<Case> Cases() {
    // A std::string is needed here, since two character pointers cannot be joined with +.
    const std::string row = kRow;
    return {
        {"TrailingEmptyColumns",
         "HOI020",
         "4.0",
         true,
         row + ",,\r\n",
         row + "\r\n",
         {"1: 2 empty column(s) past the form's 18 removed"}},
        {"BlankLines",
         "HOI020",
         "4.0",
         true,
         row + "\r\n\r\n,,,\r\n" + row + "\r\n",
         row + "\r\n" + row + "\r\n",
         {"2: blank line removed", "3: blank line removed"}},
        {"HeaderRow",
         "HOI020",
         "4.0",
         true,
         "区分,金額\r\n" + row + "\r\n",
         row + "\r\n",
         {"1: header row removed"}},
        {"RegistrationNumberWithT",
         "HOI020",
         "4.0",
         true,
         "2,0,T8020001077391,,,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n",
         "2,0,8020001077391,,,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n",
         {"1,3: T8020001077391 → 8020001077391"}},
        {"AsciiInFullWidthText",
         "HOI020",
         "4.0",
         true,
         "2,0,,,ABC商事1,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n",
         "2,0,,,ＡＢＣ商事１,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n",
         {"1,5: ABC商事1 → ＡＢＣ商事１"}},
        {"ShortenedFormatKind",
         "HOB016",
         "5.0",
         false,
         "601-1,株式会社東西,1000,153,,,,\r\n",
         "0601-1,株式会社東西,1000,153,,,,\r\n",
         {"1,1: 601-1 → 0601-1"}},
        {"UnknownFormatKindLeftAlone",
         "HOI020",
         "4.0",
         true,
         row + "\r\n9,0\r\n",
         row + "\r\n9,0\r\n",
         {"2: left alone: the form has no format kind \"9\""}},
        {"MissingColumnsLeftAlone",
         "HOI020",
         "4.0",
         true,
         "2,0,,\r\n",
         "2,0,,\r\n",
         {"1: left alone: 4 columns, the form has 18"}},
    };
}

// Uses only the report and version of the case. A failed load is recorded but does not stop the
// caller, because ASSERT macros cannot be used in a function that returns a value.
QuarvelCheckDefinition Definition(const Case& c) {
    QuarvelCheckDefinition definition;
    std::string error;
    EXPECT_TRUE(definition.Load(QuarvelCheckDefinition::FileFor(CLCLoadResource().getBundlePath(),
                                                                c.szReportId, c.szVersion),
                                c.szVersion, error))
        << error;
    return definition;
}

class QuarvelCheckFixLinesTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuarvelCheckFixLinesTest, RepairsAndListsEachChange) {
    const Case& c = GetParam();
    // Fix gets this by pointer, so it has to live at least until that call returns.
    const QuarvelCheckDefinition definition = Definition(c);
    QuarvelCheckCsv csv;
    csv.Parse(c.strIn);
    std::string bytes;
    std::string error;
    std::vector<QuarvelCheckChange> changes;
    std::vector<std::size_t> lineEnds;
    // Stops here on failure, since the bytes and changes compared below are the results of a
    // successful run.
    ASSERT_TRUE(
        QuarvelCheckFixer::Fix(csv, &definition, c.bRowKinds, bytes, changes, lineEnds, error))
        << error;
    // Fix produces Windows-31J, so the bytes are turned back into UTF-8 before they are compared
    // with the literals.
    EXPECT_EQ(QuarvelCheckText::FromWindows31j(bytes), c.strOut);
    std::vector<std::string> what;
    for (const QuarvelCheckChange& change : changes) {
        what.push_back(Described(change));
    }
    // Comparing the full lists also catches an extra change, a missing one or a different order.
    EXPECT_EQ(what, c.what);
}

INSTANTIATE_TEST_SUITE_P(Repairs, QuarvelCheckFixLinesTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.szName;
                         });

// A file of many faulty lines saved with LF: every line is still written, the first 1000 left
// alone are listed and one entry counts the rest; the line ends changed are one run.
TEST(QuarvelCheckFixLines, LinesLeftAlonePastTheFirstThousandAreCounted) {
    // Only the report and version matter here; the input is built below and the row-kinds flag is
    // given to Fix directly.
    Case c{"", "HOI020", "4.0", true, "", "", {}};
    const QuarvelCheckDefinition definition = Definition(c);
    std::string in;
    std::string text;
    // Two lines more than the 1000 that are listed singly, which is where the count of 2 in the
    // last entry comes from.
    for (int i = 0; i < 1002; ++i) {
        in += "2,0,,\n";
        // The expected copy keeps the faulty cells and differs only in its line ends, because
        // lines left alone are still rewritten with CR LF.
        text += "2,0,,\r\n";
    }
    QuarvelCheckCsv csv;
    csv.Parse(in);
    std::string bytes;
    std::string error;
    std::vector<QuarvelCheckChange> changes;
    std::vector<std::size_t> lineEnds;
    ASSERT_TRUE(QuarvelCheckFixer::Fix(csv, &definition, true, bytes, changes, lineEnds, error));
    // No decoding is needed, as digits, commas and line ends have the same bytes in both
    // encodings.
    EXPECT_EQ(bytes, text);
    // A run is stored as its first and last line, so 1002 changed line ends take two numbers.
    EXPECT_EQ(lineEnds, (std::vector<std::size_t>{1, 1002}));
    // One entry for each of the first 1000 lines and one for the remainder; index 999 is therefore
    // the last line named.
    ASSERT_EQ(changes.size(), 1001u);
    EXPECT_EQ(Described(changes[999]), "1000: left alone: 4 columns, the form has 18");
    EXPECT_EQ(changes.back().nLine, 0u);
    EXPECT_TRUE(changes.back().bLeftAlone);
    EXPECT_EQ(changes.back().line, QuarvelCheckChange::Line::kMoreLeftAlone);
    EXPECT_EQ(changes.back().nCount, 2u);
}

// Both lines hold a character that cannot be encoded. The message has to name the second as well,
// so Fix must keep going after the first one before it returns false.
TEST(QuarvelCheckFixLines, EveryCharacterWithoutWindows31jIsListedBeforeStopping) {
    Case c{"", "HOI020", "4.0", true, "", "", {}};
    const QuarvelCheckDefinition definition = Definition(c);
    QuarvelCheckCsv csv;
    csv.Parse(
        "2,0,,,株式会社〜商事,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n"
        "2,0,,,𠮷野商店,5,05,12,15,5,06,04,15,横浜銀行,関内支店,1500,,\r\n");
    std::string bytes;
    std::string error;
    std::vector<QuarvelCheckChange> changes;
    std::vector<std::size_t> lineEnds;
    EXPECT_FALSE(QuarvelCheckFixer::Fix(csv, &definition, true, bytes, changes, lineEnds, error));
    EXPECT_EQ(error,
              "line 1, column 5: U+301C 〜 has no Windows-31J form; "
              "line 2, column 5: U+20BB7 𠮷 has no Windows-31J form");

    // The last argument selects the Japanese wording. The error string still holds the English
    // text from the run before, so the exact match also shows that it is replaced and not appended
    // to.
    EXPECT_FALSE(
        QuarvelCheckFixer::Fix(csv, &definition, true, bytes, changes, lineEnds, error, true));
    EXPECT_EQ(error,
              "1行目 5列: U+301C 〜 はWindows-31Jにない文字、"
              "2行目 5列: U+20BB7 𠮷 はWindows-31Jにない文字");
}

// A file full of such characters gets a message of bounded length: the first are named, the
// rest counted.
TEST(QuarvelCheckFixLines, UnencodableCharactersPastTheFirstAreCounted) {
    QuarvelCheckCsv csv;
    std::string text;
    const std::size_t lines = QuarvelCheckFixer::kMaxUnencodableListed + 250;
    for (std::size_t i = 0; i < lines; ++i) {
        // One such character to a line makes the line number equal to the count of characters
        // found so far.
        text += "𠮷\r\n";
    }
    csv.Parse(text);
    std::string bytes;
    std::string error;
    std::vector<QuarvelCheckChange> changes;
    std::vector<std::size_t> lineEnds;
    // Without a definition there is no form to compare with, yet the encoding check must still
    // refuse the text.
    EXPECT_FALSE(QuarvelCheckFixer::Fix(csv, nullptr, false, bytes, changes, lineEnds, error));
    EXPECT_NE(error.find("line 100, column 1: U+20BB7"), std::string::npos);
    EXPECT_EQ(error.find("line 101,"), std::string::npos);
    EXPECT_NE(error.find("; and 250 more such characters"), std::string::npos);
}

// A report may allow further column counts (columnNumEx, as a preparer's own form can): a record
// of such a count is sound for the line pass and for fix, as it is for the library; other counts
// are still faults.
TEST(QuarvelCheckFixLines, FurtherColumnCountsOfAReportAreAcceptedAsTheLibraryAcceptsThem) {
    const std::string shipped =
        QuarvelCheckDefinition::FileFor(CLCLoadResource().getBundlePath(), "HOI020", "4.0");
    std::ifstream in(shipped, std::ios::binary);
    std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string columns = "columnNum=\"18\"";
    // Must hold before the replacement: find would otherwise return npos, and replace throws for a
    // position past the end.
    ASSERT_NE(xml.find(columns), std::string::npos);
    // Changes the first report with this count only, and keeps 18 as the regular number beside the
    // additional 20.
    xml.replace(xml.find(columns), columns.size(), columns + " columnNumEx=\"20\"");
    const std::string file = ::testing::TempDir() + "further-columns-HOI020_4.0_vld.xml";
    // The temporary stream is closed at the end of this statement, so Load reads a complete file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << xml;
    QuarvelCheckDefinition definition;
    std::string error;
    ASSERT_TRUE(definition.Load(file, "4.0", error)) << error;

    const std::string row = kRow;  // 18 columns
    // The three records have 20, 22 and 19 columns: 18 plus two empty ones, 18 plus a, b and two
    // empty ones, and 18 plus one empty one.
    const std::string text = row + ",,\r\n" + row + ",a,b,,\r\n" + row + ",\r\n";
    QuarvelCheckCsv csv;
    ASSERT_TRUE(csv.Parse(text, error)) << error;
    std::vector<std::string> faults;
    for (const QuarvelCheckEntry& entry : QuarvelCheckPrepass::Scan(csv, definition)) {
        faults.push_back(std::to_string(entry.nLine) + ": " + entry.strMessage);
    }
    EXPECT_EQ(faults,
              (std::vector<std::string>{"2: 22列（この様式は18列）", "3: 19列（この様式は18列）"}));

    std::string bytes;
    std::vector<QuarvelCheckChange> changes;
    std::vector<std::size_t> lineEnds;
    ASSERT_TRUE(QuarvelCheckFixer::Fix(csv, &definition, true, bytes, changes, lineEnds, error));
    std::vector<std::string> what;
    for (const QuarvelCheckChange& change : changes) {
        what.push_back(Described(change));
    }
    // 20 columns stay; 22 lose their two empty ones down to 20; 19 loses its empty one.
    EXPECT_EQ(QuarvelCheckText::FromWindows31j(bytes),
              row + ",,\r\n" + row + ",a,b\r\n" + row + "\r\n");
    EXPECT_EQ(what, (std::vector<std::string>{"2: 2 empty column(s) past the form's 18 removed",
                                              "3: 1 empty column(s) past the form's 18 removed"}));
}

}  // namespace
