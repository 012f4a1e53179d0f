/*
 * Tests the two stages in which a financial statement is checked. In the first, a mediator loads
 * rule sets from an XML definition and runs them over the rows of the parsed CSV. In the second, a
 * builder turns the rows into layered account items, a code list is read for them and completes
 * them, and the mediator walks the result. Faults from both stages go to one global error list,
 * which the tests compare as text of line, column and code. The tuple checker, the money range and
 * the overlap check are also called directly.
 */
#include "Xbrl/CLCValidateMediator2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "Xbrl/CLCAccountBookListBuilder2.h"
#include "Xbrl/CLCFinancialStatementsCSV.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

CLCFinancialStatementsCSV Statement(const std::vector<std::string>& lines) {
    // A parse failure is recorded against the running test, but the statement is still returned.
    CLCFinancialStatementsCSV csv;
    EXPECT_TRUE(csv.ParseCsvData(Csv(lines).c_str()));
    return csv;
}

class StructureTest : public ::testing::Test {
protected:
    // The error list is global, so entries left by another test would be taken for this one's.
    void SetUp() override { CLCUtility::ClearErrorInfo(); }
};

TEST_F(StructureTest, LineLimitIsFiveThousandRows) {
    // The limit itself is still allowed: 5000 rows pass and 5001 give an entry without line or
    // column.
    for (const size_t rows : {5000u, 5001u}) {
        CLCFinancialStatementsCSV csv = Statement(std::vector<std::string>(rows, "x,1,1,2,A1"));
        // No definition is loaded, because the limit doesn't depend on the rules.
        CLCValidateMediator2 mediator("BS");
        EXPECT_EQ(mediator.CheckLinesWithinLimits(csv), rows == 5000);
        EXPECT_EQ(TakeErrors(), rows == 5000 ? "" : "0000-00000-HCL9900E");
    }
}

TEST_F(StructureTest, HeaderTitleAndRuleChecksReportTheFirstFault) {
    const std::vector<std::string> items = {"資産,,T,2,A1"};
    struct Case {
        const char* what;
        std::string kind;
        std::vector<std::string> lines;
        bool passes;
        std::string errors;
    } cases[] = {
        {"complete statement", "BS", Header("BS", "貸借対照表") + items, true, ""},
        {"file name announces another kind", "BS", Header("PL", "損益計算書") + items, false,
         "0001-00002-HCL9750E"},
        {"second statement in a file of one kind", "BS",
         Header("BS", "貸借対照表") + items + std::vector<std::string>{"A,PL,,,", "損益計算書,,,,"},
         false, "0007-00001-HCL9750E"},
        {"several statements in a file of no kind", "-",
         Header("BS", "貸借対照表") + items +
             std::vector<std::string>{"A,PL,,,", "損益計算書,,,,", "売上,1,1,2,P1"},
         true, ""},
        {"B row right after a later A row", "-",
         Header("BS", "貸借対照表") + items + std::vector<std::string>{"A,PL,,,", "B,x,,,"}, false,
         "0008-00001-HCL8220E"},
        {"C1 row right after a later A row", "-",
         Header("BS", "貸借対照表") + items + std::vector<std::string>{"A,PL,,,", "C1,x,,,"}, false,
         "0008-00001-HCL9850E"},
        {"item row right after a later A row", "-",
         Header("BS", "貸借対照表") + items + std::vector<std::string>{"A,PL,,,", "売上,1,1,2,P1"},
         false, "0008-00002-HCL9710E"},
        {"only the four header rows",
         "BS",
         {"A,BS,,,", "B,x,,,", "C1,2024-04-01,,,", "C2,2025-03-31,,,"},
         false,
         "0004-00001-HCL9710E"},
        {"line 1 is not an A row", "BS", {"B,x,,,", "A,BS,,,"}, false, "0001-00001-HCL9760E"},
        {"line 3 is a C2 row",
         "BS",
         {"A,BS,,,", "B,x,,,", "C2,2025-03-31,,,", "C1,2024-04-01,,,"},
         false,
         "0003-00001-HCL9780E"},
        {"line 4 is not a C2 row",
         "BS",
         {"A,BS,,,", "B,x,,,", "C1,2024-04-01,,,", "x,,T,2,A1"},
         false,
         "0004-00001-HCL9790E"},
        {"an item row where the title belongs passes the title rules",
         "BS",
         {"A,BS,,,", "B,x,,,", "C1,2024-04-01,,,", "C2,2025-03-31,,,", "資産,,T,2,A1"},
         true,
         ""},
        {"a rule that stops", "BS", Header("XX", "貸借対照表") + items, false,
         "0001-00002-HCL8040E"},
        {"fiscal year ends before it begins", "BS",
         Header("BS", "貸借対照表", "x", "2025-04-01", "2025-03-31") + items, false,
         "0004-00002-HCL9860E"},
        {"rules that go on check every row", "BS",
         Header("BS", "貸借対照表") +
             std::vector<std::string>{"a,1,X,2,A1", "b,1,1,2,A_1", "c,1,Y,2,A9"},
         false, "0006-00003-HCL9160E,0007-00005-HCL9700E,0008-00003-HCL9160E"},
        {"a short row", "BS", Header("BS", "貸借対照表") + std::vector<std::string>{"a,1"}, false,
         "0006-00000-HCL9840E"},
        {"an empty file", "BS", {}, false, "0000-00001-HCL9770E"},
    };
    for (const auto& c : cases) {
        // A new mediator for each case, since some rules remember the rows they have seen.
        CLCValidateMediator2 mediator(c.kind);
        ASSERT_TRUE(mediator.ConstructValidators(TestDefinition()));
        const auto csv = Statement(c.lines);
        // ExecCheck is false as soon as anything was reported, also when every failing rule was
        // set to go on.
        EXPECT_EQ(mediator.ExecCheck(csv), c.passes) << c.what;
        EXPECT_EQ(TakeErrors(), c.errors) << c.what;
    }
}

// The specific pass after a format pass visits only the rows that the format pass noted; alone
// it walks every row. Both must report alike, also for statements after a later A row.
TEST_F(StructureTest, SpecificPassAloneReportsAsAfterTheFormatPass) {
    const auto csv = Statement(Header("BS", "貸借対照表") +
                               std::vector<std::string>{"a,1,X,2,A1", "b,1,1,2,B1", "A,PL,,,",
                                                        "損益計算書,,,,", "c,1,1,2,A_1",
                                                        "d,1,T,2,D1", "e,1,Y,2,E-1", "f,1,2,2,F1"});
    // The dash admits the second statement in this file.
    CLCValidateMediator2 both("-");
    ASSERT_TRUE(both.ConstructValidators(TestDefinition()));
    EXPECT_FALSE(both.ExecCheck(csv));
    const std::string afterFormatPass = TakeErrors();
    EXPECT_EQ(afterFormatPass, "0006-00003-HCL9160E,0010-00005-HCL9700E,0012-00003-HCL9160E");
    CLCValidateMediator2 alone("-");
    ASSERT_TRUE(alone.ConstructValidators(TestDefinition()));
    // The specific pass returns true although it leaves entries, because the rules go on. A caller
    // of this pass alone has to read the error list as well.
    EXPECT_TRUE(alone.ExecSpecificCheck(csv.GetCsvLineItelator(), csv.GetCsvLineEndItelator()));
    EXPECT_EQ(TakeErrors(), afterFormatPass);
}

// Rule sets without file state are shared between mediators: a mediator that reads its
// definition twice holds every rule twice (each reports its entry, the list shows one), and no
// other mediator sees that.
TEST_F(StructureTest, AMediatorAddingRulesLeavesSharedSetsAlone) {
    const auto csv = Statement(Header("BS", "貸借対照表") + std::vector<std::string>{"a,1,X,2,A1"});
    // One mediator is built before the doubled one and one after it. The first would show a change
    // to a set already handed out, the second a change to what later mediators are given.
    CLCValidateMediator2 before("BS");
    ASSERT_TRUE(before.ConstructValidators(TestDefinition()));
    CLCValidateMediator2 twice("BS");
    ASSERT_TRUE(twice.ConstructValidators(TestDefinition()));
    // The second call adds to the rules already held instead of replacing them.
    ASSERT_TRUE(twice.ConstructValidators(TestDefinition()));
    CLCValidateMediator2 after("BS");
    ASSERT_TRUE(after.ConstructValidators(TestDefinition()));
    EXPECT_FALSE(twice.ExecCheck(csv));
    // The raw list is counted first, since the text from TakeErrors shows the two equal entries as
    // one.
    EXPECT_EQ(g_mlErrors.size(), 2u);
    EXPECT_EQ(TakeErrors(), "0006-00003-HCL9160E");
    // A count of 2 here would mean that the rules added to the other mediator had reached a shared
    // set.
    for (CLCValidateMediator2* mediator : {&before, &after}) {
        EXPECT_FALSE(mediator->ExecCheck(csv));
        EXPECT_EQ(g_mlErrors.size(), 1u);
        EXPECT_EQ(TakeErrors(), "0006-00003-HCL9160E");
    }
}

TEST_F(StructureTest, EmptyRuleSetsPassEveryRow) {
    TempFolder folder;
    // The only item has no rules, and the other line types aren't mentioned at all. Both have to
    // behave as empty sets, not as errors.
    folder.WriteBytes("d.xml", "<d><RecordCheck><item id=\"x\" lineType=\"B\"/></RecordCheck></d>");
    CLCValidateMediator2 mediator("BS");
    ASSERT_TRUE(mediator.ConstructValidators(folder.File("d.xml")));
    // The title would fail the test definition, and the row has only four fields; without rules
    // neither matters.
    const auto csv = Statement(Header("BS", "whatever") + std::vector<std::string>{"a,b,c,d"});
    EXPECT_TRUE(mediator.ExecCheck(csv));
    EXPECT_EQ(TakeErrors(), "");
}

// Rules that remember a file's earlier rows start afresh with every file, also when the rule
// sets of one definition serve several files at once; rules that remember nothing are shared.
TEST_F(StructureTest, RulesWithFileStateSeeEachFileAlone) {
    TempFolder folder;
    // UNIQUE, EXCLUSIVE and COMPARE remember earlier rows, while SELECT judges each row by itself.
    // The definition mixes both sorts, so that state which is kept per file and sets which are
    // shared meet in one mediator.
    const std::string definition = folder.WriteBytes(
        "d.xml",
        "<d><RecordCheck><item id=\"a\" lineType=\"A\">"
        "<valid id=\"UNIQUE\" column=\"2\" errorMsg=\"HCL8050E\" continue=\"TRUE\"/>"
        "<valid id=\"EXCLUSIVE\" column=\"2\" errorMsg=\"HCL8210E\" continue=\"TRUE\">"
        "<content value=\"SS\"/><content value=\"SE\"/></valid></item>"
        "<item id=\"c\" lineType=\"C\">"
        "<valid id=\"COMPARE\" column=\"2\" errorMsg=\"HCL9860E\" continue=\"FALSE\">"
        "<content type=\"SMALLER\" column=\"1\" value=\"C1\"/>"
        "<content type=\"LARGER\" column=\"1\" value=\"C2\"/></valid></item>"
        "<item id=\"i\" lineType=\"ORIGINAL_ACCOUNT\">"
        "<valid id=\"SELECT\" column=\"3\" errorMsg=\"HCL9160E\" continue=\"TRUE\">"
        "<content value=\"1\"/></valid></item></RecordCheck></d>");
    const std::vector<std::string> item = {"x,1,1,2,A1"};
    // Each file alone passes; state carried over from the file before would report the
    // repeated kind, the second of the exclusive kinds and a year starting after the last end.
    const auto first = Statement(Header("SS", "t", "x", "2024-04-01", "2025-03-31") + item);
    const auto second = Statement(Header("SS", "t", "x", "2026-04-01", "2027-03-31") +
                                  std::vector<std::string>{"A,SS,,,", "t,,,,", "y,1,2,2,A2"});
    // With true, both mediators hold their sets before any file is checked; with false, the second
    // is built after the first has finished. State could leak in either order.
    for (const bool together : {false, true}) {
        CLCValidateMediator2 one("-");
        ASSERT_TRUE(one.ConstructValidators(definition));
        // Optional because the moment of construction is what the two rounds vary.
        std::optional<CLCValidateMediator2> other;
        if (together) {
            other.emplace("-");
            ASSERT_TRUE(other->ConstructValidators(definition));
        }
        EXPECT_TRUE(one.ExecCheck(first));
        EXPECT_EQ(TakeErrors(), "");
        if (!together) {
            other.emplace("-");
            ASSERT_TRUE(other->ConstructValidators(definition));
        }
        // The second file repeats its kind within itself: reported there alone.
        EXPECT_FALSE(other->ExecCheck(second));
        EXPECT_EQ(TakeErrors(), "0006-00002-HCL8050E,0006-00002-HCL8210E,0008-00003-HCL9160E");
    }
}

// The three sets of an item row run as one: a rule that stops ends the check before the later
// sets and rows, and a rule reading a column the row lacks is the generic error.
TEST_F(StructureTest, ItemRowSetsStopAlike) {
    TempFolder folder;
    // One rule for each of the three sets: the first goes on after a failure, the second stops,
    // and the third reads column 7, which rows of five fields don't have.
    const std::string definition = folder.WriteBytes(
        "d.xml",
        "<d><RecordCheck><item id=\"i\" lineType=\"ACOUNTITEM\">"
        "<valid id=\"SELECT\" column=\"3\" errorMsg=\"HCL9160E\" continue=\"TRUE\">"
        "<content value=\"T\"/></valid></item>"
        "<item id=\"l\" lineType=\"ORIGINAL_ACOUNT_CHILDREN\">"
        "<valid id=\"RANGE\" column=\"4\" errorMsg=\"HCL8270E\" continue=\"FALSE\">"
        "<content min=\"3\" max=\"9\"/></valid></item>"
        "<item id=\"s\" lineType=\"ORIGINAL_ACCOUNT\">"
        "<valid id=\"EXIST\" column=\"7\" errorMsg=\"HCL9700E\" continue=\"TRUE\">"
        "<content value=\"ANYVALUE\"/></valid></item></RecordCheck></d>");
    struct Case {
        std::vector<std::string> items;
        std::string errors;
    } cases[] = {
        {{"x,1,1,2,A1", "y,1,T,3,A2"}, "0006-00003-HCL9160E,0006-00004-HCL8270E"},
        {{"y,1,T,3,A2"}, "0000-00000-HCL9560E"},
    };
    for (const auto& c : cases) {
        CLCValidateMediator2 mediator("BS");
        ASSERT_TRUE(mediator.ConstructValidators(definition));
        EXPECT_FALSE(mediator.ExecCheck(Statement(Header("BS", "t") + c.items)));
        EXPECT_EQ(TakeErrors(), c.errors) << c.items[0];
    }
}

// An unknown rule kind, XML that ends too early and a file that doesn't exist all make
// ConstructValidators return false with the same entry, so a caller can't tell them apart by the
// code.
TEST_F(StructureTest, UnreadableDefinitionIsTheGenericError) {
    TempFolder folder;
    folder.WriteBytes("unknown.xml",
                      "<d><RecordCheck><item id=\"x\" lineType=\"B\"><valid id=\"NOSUCH\"/>"
                      "</item></RecordCheck></d>");
    folder.WriteBytes("broken.xml", "<d><RecordCheck>");
    for (const auto& path :
         {folder.File("unknown.xml"), folder.File("broken.xml"), folder.File("missing.xml")}) {
        CLCValidateMediator2 mediator("BS");
        EXPECT_FALSE(mediator.ConstructValidators(path)) << path;
        EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E") << path;
    }
}

// The subject checks over statements built and completed from the test code lists.
std::string SubjectErrors(const std::vector<std::string>& lines, bool* passed = nullptr) {
    // Clears the list itself, since the SubjectChecks tests have no fixture to do it.
    CLCUtility::ClearErrorInfo();
    const auto csv = Statement(lines);
    CLCAccountBookListBuilder2 builder;
    std::string name, from, to;
    // The order matters from here on: the books must exist before the code list can be read for
    // them, and the list must be read before it can complete the items.
    builder.AnalyzeFinancialStatement(csv, name, from, to);
    CLCKamokuCodeListCSV codeList;
    EXPECT_TRUE(codeList.ReadCsvFile(TestResourceFolder(), builder.GetAccountBook2()));
    // The result is ignored on purpose of the comparison: what the completion reports stays in the
    // list and is returned together with the entries of the walk.
    builder.SetPropertyAfterLayered(codeList);
    // The walk over the layered items uses the code list, not the rule definition, so none is
    // loaded.
    CLCValidateMediator2 mediator("-");
    const bool result = mediator.ExecCheckAfterLayered(builder.GetAccountBook2(), codeList);
    if (passed != nullptr) {
        *passed = result;
    }
    return TakeErrors();
}

std::vector<std::string> Bs(const std::vector<std::string>& items) {
    return Header("BS", "貸借対照表") + items;
}
std::vector<std::string> Nt(const std::vector<std::string>& items) {
    return Header("NT", "個別注記表") + items;
}

// Each case breaks one rule, or shows where it ends. A company subject is the ID of a known
// element, a hyphen and a suffix: A1-01 is accepted, Z9-01 has no such element, and A1-_1 has a
// suffix that is refused, while A1-0- passes with its second hyphen. A repeated ID is reported at
// its later occurrence, and only within one statement. An amount with a comma has the wrong form
// (HCL9680E), whereas too many digits or decimals are a matter of range (HCL9450E).
TEST(SubjectChecks, SubjectsAgainstTheCodeList) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string errors;
    } cases[] = {
        {"standard subjects in place", Bs({"資産,,T,2,A1", "現金,1,1,3,A11", "合計,1,1,2,A9"}), ""},
        {"repeated subject without a parent", Bs({"合計,1,1,2,A9", "合計,2,1,2,A9"}),
         "0007-00005-HCL8090E"},
        {"repeated in two statements",
         Bs({"合計,1,1,2,A9", "A,BS,,,", "貸借対照表,,,,", "合計,2,1,2,A9"}), ""},
        {"one subject ID, two names", Bs({"資産,,T,2,A1", "現金,1,1,3,A11", "預金,1,1,3,A11"}),
         "0008-00001-HCL8250E"},
        {"subject outside its code list parent", Bs({"現金,1,1,2,A11"}), "0006-00005-HCL8260E"},
        {"company subject of a known section", Bs({"資産,,T,2,A1", "保険,1,1,3,A1-01"}), ""},
        {"company subject of an unknown section", Bs({"保険,1,1,2,Z9-01"}), "0006-00005-HCL9700E"},
        {"company subject starting with a hyphen", Bs({"保険,1,1,2,-01"}), "0006-00005-HCL9700E"},
        {"company subject with an underscore", Bs({"保険,1,1,2,A1-_1"}), "0006-00005-HCL9700E"},
        {"company subjects after one of a section: bad suffixes, longer element names",
         Bs({"資産,,T,2,A1", "保険,1,1,3,A1-01", "保険,1,1,3,A1-_1", "保険,1,1,3,A1-",
             "保険,1,1,3,A1Z-01", "保険,1,1,3,A11-01", "保険,1,1,3,A1-02", "保険,1,1,3,A1-0-"}),
         "0008-00005-HCL9700E,0009-00005-HCL9700E,0010-00005-HCL9700E"},
        {"company subject repeated", Bs({"保険,1,1,2,A9-1", "保険,1,1,2,A9-1"}),
         "0007-00005-HCL8090E"},
        {"company heading with a value", Bs({"保険,1,T,2,A9-1"}), "0006-00002-HCL9810E"},
        {"company subject with an invalid type", Bs({"保険,1,t,2,A9-1"}), "0006-00003-HCL9830E"},
        {"empty subject ID", Bs({"保険,1,1,2,"}), ""},
        {"amount with a thousands comma", Bs({"合計,\"1,000\",1,2,A9"}), "0006-00002-HCL9680E"},
        {"amount with three decimals", Bs({"合計,-1.125,1,2,A9"}), "0006-00002-HCL9450E"},
        {"amount of sixteen digits", Bs({"合計,1234567890123456,1,2,A9"}), "0006-00002-HCL9450E"},
        {"amount of fifteen digits and two decimals", Bs({"合計,-123456789012345.12,1,2,A9"}), ""},
        {"empty amount reads 0", Bs({"合計,,1,2,A9"}), ""},
        {"abstract element as text", Bs({"資産,,2,2,A1"}), "0006-00003-HCL9040E"},
        {"abstract element without type or value", Bs({"資産,,,2,A1"}), ""},
        {"abstract element with a value", Bs({"資産,x,T,2,A1"}), "0006-00002-HCL9810E"},
        {"element as heading", Bs({"合計,,T,2,A9"}), "0006-00003-HCL9820E"},
        {"element without type is not checked further", Bs({"合計,abc,,2,A9"}), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SubjectErrors(c.lines), c.errors) << c.what;
    }
}

// Items remember the code list rows their completion found; the walk trusts them only for the
// code list that completed them.
TEST(SubjectChecks, TheWalkFollowsTheCodeListItIsGiven) {
    CLCUtility::ClearErrorInfo();
    TempFolder other;
    // The sixth field names the parent. Here A11 belongs under A9, while the statement below has
    // it under A1, which the test resource list accepts.
    other.WriteSjis("kamokuCodeList_BS.csv",
                    "A1,instant,,true,,,資産,xbrli:item,2,\r\n"
                    "A11,instant,debit,,,A9,現金,xbrli:item,3,\r\n"
                    "A9,instant,debit,,,,資産合計,xbrli:item,2,\r\n");
    // Declared outside the block, so that the books outlive the statement and the builder they
    // came from.
    CLCAccountBookListBuilder2::Books books;
    CLCKamokuCodeListCSV codeList;
    {
        const auto csv = Statement(Bs({"資産,,T,2,A1", "現金,1,1,3,A11", "保険,1,1,3,A1-01"}));
        CLCAccountBookListBuilder2 builder;
        std::string name, from, to;
        ASSERT_TRUE(builder.AnalyzeFinancialStatement(csv, name, from, to));
        ASSERT_TRUE(codeList.ReadCsvFile(TestResourceFolder(), builder.AccountBooks()));
        // The completion belongs to this code list alone. The other list, read later, never
        // completes these items.
        ASSERT_TRUE(builder.SetPropertyAfterLayered(codeList));
        books = builder.TakeAccountBooks();
    }
    // Taken after the completion, to see that items which aren't the completed objects themselves
    // lead to the same answers.
    const auto copies = books;
    CLCKamokuCodeListCSV otherList;
    // Read for the same books, so that both lists cover the same statement kind and differ only in
    // content.
    ASSERT_TRUE(otherList.ReadCsvFile(other.path(), books));
    struct Case {
        const char* what;
        const CLCAccountBookListBuilder2::Books* books;
        const CLCKamokuCodeListCSV* codeList;
        std::string errors;
    } cases[] = {
        {"the completing list", &books, &codeList, ""},
        {"copies, the completing list", &copies, &codeList, ""},
        {"another list: A11 belongs under A9", &books, &otherList, "0007-00005-HCL8260E"},
        {"copies, another list", &copies, &otherList, "0007-00005-HCL8260E"},
    };
    for (const auto& c : cases) {
        CLCValidateMediator2 mediator("-");
        EXPECT_EQ(mediator.ExecCheckAfterLayered(*c.books, *c.codeList), c.errors.empty())
            << c.what;
        EXPECT_EQ(TakeErrors(), c.errors) << c.what;
    }
}

// Company subjects in a row share their section's lookup only while the element name stays
// the same: names of every length that differ in one byte, at the front or the back, are told
// apart.
TEST(SubjectChecks, CompanySubjectsOfNeighbouringSectionsAreToldApart) {
    CLCUtility::ClearErrorInfo();
    TempFolder folder;
    // One heading, under which the lookup is shared.
    std::string list = "H,instant,,true,,,見出し,xbrli:item,2,\r\n";
    std::vector<std::string> items{"見出し,,T,2,H"};
    std::string expected;
    int line = 7;
    for (size_t size = 1; size <= 20; ++size) {
        const std::string known(size, 'K');
        std::string back = known;
        back.back() = 'L';
        std::string front = known;
        front.front() = 'L';
        list += known + ",instant,,,,,名,xbrli:item,2,\r\n";
        for (const std::string& element : {known, back, known, front, known}) {
            // The line number as suffix keeps all IDs different, so no entry for a repeated ID
            // gets mixed in.
            items.push_back("保険,1,1,3," + element + "-" + std::to_string(line));
            if (element != known) {
                char entry[32];
                std::snprintf(entry, sizeof entry, "%s%04d-00005-HCL9700E",
                              expected.empty() ? "" : ",", line);
                expected += entry;
            }
            ++line;
        }
    }
    // Written only now, since the loop above collects the list's rows along with the items.
    folder.WriteSjis("kamokuCodeList_BS.csv", list);
    const auto csv = Statement(Bs(items));
    CLCAccountBookListBuilder2 builder;
    std::string name, from, to;
    ASSERT_TRUE(builder.AnalyzeFinancialStatement(csv, name, from, to));
    CLCKamokuCodeListCSV codeList;
    ASSERT_TRUE(codeList.ReadCsvFile(folder.path(), builder.AccountBooks()));
    // The completion itself looks up the sections and reports them; no mediator takes part in this
    // test.
    EXPECT_FALSE(builder.SetPropertyAfterLayered(codeList));
    EXPECT_EQ(TakeErrors(), expected);
}

TEST(SubjectChecks, RepeatedIdsAmongManyAreEachReported) {
    std::vector<std::string> items;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        // i = 999 gets the ID 499, 1999 gets 1499 and 2999 gets 2499. Each repeats an ID met 500
        // rows earlier.
        const int id = i % 1000 == 999 ? i - 500 : i;  // every thousandth repeats an earlier one
        items.push_back("保険,1,1,2,A9-" + std::to_string(id));
        if (id != i) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%s%04d-00005-HCL8090E", expected.empty() ? "" : ",",
                          6 + i);
            expected += entry;
        }
    }
    EXPECT_EQ(SubjectErrors(Bs(items)), expected);
}

// Straight calls keep the IDs met between them, however many there are.
TEST(SubjectChecks, OverlapCheckRemembersIdsAcrossCalls) {
    CLCUtility::ClearErrorInfo();
    std::vector<std::string> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back("保険,1,1,2,A9-" + std::to_string(i));
    }
    items.push_back("保険,1,1,2,Z9-1");  // an unknown section: reported elsewhere, not here
    const auto csv = Statement(Bs(items));
    CLCAccountBookListBuilder2 builder;
    std::string name, from, to;
    ASSERT_TRUE(builder.AnalyzeFinancialStatement(csv, name, from, to));
    CLCKamokuCodeListCSV codeList;
    ASSERT_TRUE(codeList.ReadCsvFile(TestResourceFolder(), builder.AccountBooks()));
    // A reference into the builder's books, so the builder has to stay alive while the items are
    // walked.
    const auto& top = builder.AccountBooks().front().GetAccountItems2();
    // One mediator for both passes, because it is the mediator that remembers the IDs.
    CLCValidateMediator2 mediator("-");
    for (int pass = 0; pass < 2; ++pass) {
        size_t passed = 0;
        for (const auto& item : top) {
            passed += mediator.checkOverlapSBJCode(codeList, "BS", item) ? 1 : 0;
        }
        // In the first pass all 301 items are new. In the second each of the 300 known IDs is a
        // repeat, and only Z9-1 still passes, since its section is unknown and it isn't judged
        // here.
        EXPECT_EQ(passed, pass == 0 ? top.size() : 1u);
    }
    const std::string errors = TakeErrors();
    // The first entry is 19 characters long: 4 for the line, 5 for the column, 8 for the code and
    // 2 hyphens.
    EXPECT_EQ(errors.substr(0, 19), "0006-00005-HCL8090E");
    // 300 entries are joined by 299 commas.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), ','), 299);
}

TEST(SubjectChecks, TuplesFollowTheirCodeList) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string errors;
    } cases[] = {
        {"children in order, required ones present",
         Nt({"方針,,T,2,N1", "その他,,T,3,N10", "項目名,a,2,4,N11", "補足,b,2,4,N12",
             "内容,c,2,4,N13"}),
         ""},
        {"optional child left out",
         Nt({"方針,,T,2,N1", "その他,,T,3,N10", "項目名,a,2,4,N11", "内容,c,2,4,N13"}), ""},
        {"children in reverse order",
         Nt({"方針,,T,2,N1", "その他,,T,3,N10", "内容,c,2,4,N13", "項目名,a,2,4,N11"}),
         "0007-00005-HCL8260E,0009-00005-HCL8260E"},
        {"required child missing", Nt({"方針,,T,2,N1", "その他,,T,3,N10", "項目名,a,2,4,N11"}),
         "0007-00005-HCL8260E"},
        {"child the code list does not list",
         Nt({"方針,,T,2,N1", "その他,,T,3,N10", "項目名,a,2,4,N11", "継続,x,2,4,N2",
             "内容,c,2,4,N13"}),
         "0009-00005-HCL8260E"},
        {"child repeated", Nt({"情報,,T,2,T1", "内容,a,2,3,T11", "内容,b,2,3,T11"}),
         "0008-00005-HCL8260E"},
        {"grandchild under a tuple child",
         Nt({"方針,,T,2,N1", "その他,,T,3,N10", "項目名,a,2,4,N11", "継続,x,2,5,N2",
             "内容,c,2,4,N13"}),
         "0009-00005-HCL8260E"},
        {"tuple repeated directly",
         Nt({"情報,,T,2,T1", "内容,a,2,3,T11", "情報,,T,2,T1", "内容,b,2,3,T11"}), ""},
        {"tuple after another tuple of its layer",
         Nt({"情報,,T,2,T1", "内容,a,2,3,T11", "別,,T,2,T2", "内容,b,2,3,T21", "情報,,T,2,T1",
             "内容,c,2,3,T11"}),
         "0010-00005-HCL8260E"},
        {"tuple after an item of its layer",
         Nt({"情報,,T,2,T1", "内容,a,2,3,T11", "継続,x,2,2,N2", "情報,,T,2,T1", "内容,c,2,3,T11"}),
         "0009-00005-HCL8260E"},
        {"tuple repeated under a parent, again under the next parent occurrence",
         Nt({"方針,,T,2,N1", "その他,,T,3,N10", "項目名,a,2,4,N11", "内容,c,2,4,N13",
             "その他,,T,3,N10", "項目名,a,2,4,N11", "内容,c,2,4,N13"}),
         ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SubjectErrors(c.lines), c.errors) << c.what;
    }
}

TEST(TupleChecker, TracksOpenTuplesPerLayer) {
    CLCValidateMediator2::CLCTupleChecker checker;
    // 0 means that the tuple hasn't been met yet.
    EXPECT_EQ(checker.getCheckType(3, "T"), 0);
    EXPECT_TRUE(checker.add(3, "T"));
    // A tuple already open on its layer isn't added again, and the false tells the caller so.
    EXPECT_FALSE(checker.add(3, "T"));
    // 1 means open on the layer asked for; 3, below, is the answer for layer 4 while the tuple is
    // open on layer 3.
    EXPECT_EQ(checker.getCheckType(3, "T"), 1);
    EXPECT_EQ(checker.getCheckType(4, "T"), 3);
    EXPECT_TRUE(checker.add(4, "U"));
    EXPECT_TRUE(checker.add(3, "V"));  // closes T and everything deeper
    EXPECT_FALSE(checker.isOpenType("T"));
    EXPECT_FALSE(checker.isOpenType("U"));
    // 2 means met before but closed since, which is how a tuple that returns after another one can
    // be recognised.
    EXPECT_EQ(checker.getCheckType(3, "T"), 2);
    // Closing ends the open state but keeps the memory of the tuple. Only clear, below, makes it
    // count as never met.
    checker.close(3);
    EXPECT_FALSE(checker.isOpenType("V"));
    EXPECT_TRUE(checker.isExistTuple("V"));
    checker.clear(3, "V");
    EXPECT_FALSE(checker.isExistTuple("V"));
}

// The sign and the point don't count as digits: -123456789012345 has 15 and passes. A sixteenth
// integer digit is refused with or without a fraction, and so is a third decimal, as in -1.255.
TEST(MoneyRange, FifteenIntegerDigitsAndTwoDecimals) {
    struct Case {
        const char* text;
        bool inRange;
    } cases[] = {
        {"123456789012345", true},
        {"1234567890123456", false},
        {"-123456789012345", true},
        {"+1.25", true},
        {"-1.25", true},
        {"-1.255", false},
        {"0.1", true},
        {"1234567890123456.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLCValidateMediator2::isMoneyRange(c.text), c.inRange) << c.text;
    }
}

}  // namespace
