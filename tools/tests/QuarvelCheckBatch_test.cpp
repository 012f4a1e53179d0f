// Checking files by their names: entries name the column by the definition's item and show the
// cell; --json gives one object per file; folders of statements give one result per file.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLCLoadResource.h"
#include "QuarvelCheckBatch.h"

namespace fs = std::filesystem;

namespace {

// Both roots come from macros that the build must define. This one already ends in "names", so
// tests that need another fixture folder start again from LUMBRA_TEST_FIXTURES.
const fs::path kFixtures = fs::path(LUMBRA_TEST_FIXTURES) / "names";
const fs::path kSamples = fs::path(LUMBRA_SOURCE_DIR) / "samples";

using Row = std::tuple<std::size_t, std::size_t, std::string, std::string, std::string>;

// Flattens entries into tuples so that a whole result can be compared with a literal table. The
// order is line, column, column name, value, code. Line and column have the same type, so swapping
// them here would still compile and would only show up as failing tests.
std::vector<Row> Rows(const QuarvelCheckFileResult& result) {
    std::vector<Row> rows;
    for (const QuarvelCheckEntry& entry : result.vecEntries) {
        rows.emplace_back(entry.nLine, entry.nColumn, entry.strColumnName, entry.strValue,
                          entry.strCode);
    }
    return rows;
}

// Takes a path through the same two steps for a file or a folder: Plan turns it into targets, then
// Check gives one or more results for each target. Results are joined in plan order, and the tests
// rely on that when they pick one by index.
std::vector<QuarvelCheckFileResult> CheckPath(const fs::path& path) {
    const QuarvelCheckBatch batch(CLCLoadResource().getBundlePath());
    std::vector<QuarvelCheckFileResult> results;
    for (const QuarvelCheckTarget& target : QuarvelCheckNames::Plan({path.string()})) {
        for (QuarvelCheckFileResult& result : batch.Check(target)) {
            results.push_back(std::move(result));
        }
    }
    return results;
}

// Each case lists every entry expected of its file, in order, so an extra or missing entry fails
// as well as a wrong name.
TEST(EntryColumnsAndValues, EachEntryNamesItsColumnByTheItemOfItsRecordsReport) {
    const struct {
        std::string file;
        std::vector<Row> rows;
    } cases[] = {
        // the parts of a date are named by their date; an amount with a unit shows the unit
        {(kSamples / "detail" / "HOI020_4.0_content-errors.csv").string(),
         {{2, 6, "振出年月日", "4", "HCL9620E"},
          {2, 10, "支払期日", "5", "HCL9620E"},
          {2, 16, "金額", "2800000円", "HCL9620E"}}},
        // a total row's stray detail is named by the detail column, not "合計行の明細欄"
        {(kFixtures / "HOI020_4.0_entries.csv").string(),
         {{2, 5, "振出人", "株式会社北斗商事", "HCL9610E"}}},
        // the same column number means another item in each sheet of a form
        {(kFixtures / "HOI040_4.0_entries.csv").string(),
         {{1, 9, "期末現在高", "50万", "HCL9620E"},
          {2, 8, "期末現在高", "abc", "HCL9620E"},
          {2, 9, "期中の受取利息額", "8000円", "HCL9620E"},
          {3, 11, "担保の内容", std::string(45 * 3, '\0'), "HCL9620E"}}},
    };
    for (const auto& c : cases) {
        const auto results = CheckPath(c.file);
        // The fatal form is needed here: results[0] is read next, and an empty vector would be
        // read out of bounds.
        ASSERT_EQ(results.size(), 1u) << c.file;
        EXPECT_EQ(results[0].verdict, QuarvelCheckFileResult::Verdict::kContentErrors);
        std::vector<Row> rows = Rows(results[0]);
        std::vector<Row> expected = c.rows;
        // The long value is compared by its length: 45 characters of three bytes each.
        for (std::size_t i = 0; i < rows.size() && i < expected.size(); ++i) {
            // A leading null character marks a value whose text is not spelled out in the table;
            // here it is 45 * 3 = 135 bytes. front() needs a non-empty string, so every expected
            // value in the table must have at least one character.
            if (std::get<3>(expected[i]).front() == '\0') {
                EXPECT_EQ(std::get<3>(rows[i]).size(), std::get<3>(expected[i]).size());
                // Once the sizes have been compared, the placeholder replaces the real text, so
                // the comparison of whole rows below still checks the line, column, name and code
                // of this entry.
                std::get<3>(rows[i]) = std::get<3>(expected[i]);
            }
        }
        EXPECT_EQ(rows, expected) << c.file;
    }
}

TEST(EntryColumnsAndValues, LongValueIsShortenedOnlyInTheLineForPeople) {
    const auto results = CheckPath(kFixtures / "HOI040_4.0_entries.csv");
    ASSERT_EQ(results.size(), 1u);
    const std::string line = QuarvelCheckReport::Describe(results[0].vecEntries.back());
    EXPECT_NE(line.find("line 3, column 11 担保の内容 \""), std::string::npos) << line;
    // The ellipsis right before the closing quote shows that the value was cut, and the code and
    // message must follow it uncut.
    EXPECT_NE(line.find("長…\": HCL9620E 読み込んだCSVファイルの設定値が正しくありません。"),
              std::string::npos)
        << line;
}

TEST(EntryColumnsAndValues, StatementEntriesNameTheColumnOfTheirLineKind) {
    const auto results = CheckPath(kSamples / "xbrl" / "faults");
    // Rows of all the files in the folder are pooled, so an expected row is found whichever file
    // gave it. Neither the order nor further entries matter here.
    std::vector<Row> rows;
    for (const QuarvelCheckFileResult& result : results) {
        for (const Row& row : Rows(result)) {
            rows.push_back(row);
        }
    }
    const std::vector<Row> someOfThem = {
        {9, 2, "値", "8,300,000", "HCL9680E"},
        {24, 5, "科目コード", "10A230010_1", "HCL9700E"},
        {2, 2, "法人名", "株式会社みなと商会", "HCL8080E"},
        {8, 1, "科目名", "ﾒﾓ", "HCL8230E"},
    };
    for (const Row& row : someOfThem) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end())
            << std::get<2>(row) << " " << std::get<3>(row);
    }
}

TEST(JsonReport, OneObjectPerFileWithTheRecordFieldsAndEntries) {
    std::ostringstream out;
    // The second argument selects JSON and the third asks for colour. Both are on, so the search
    // for the escape character below would catch colour codes leaking into JSON.
    QuarvelCheckReport report(out, true, true);
    for (const auto& result : CheckPath(kSamples / "detail")) {
        report.Print(result);
    }
    // The status is 1 because only one of the three files conforms.
    EXPECT_EQ(report.Finish(), 1);
    std::vector<nlohmann::ordered_json> objects;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        // parse throws on a malformed line, which fails the test, so each line must be a complete
        // object by itself. The ordered type keeps keys as they were printed; the plain json type
        // would sort them and make the key order check below meaningless.
        objects.push_back(nlohmann::ordered_json::parse(line));
    }
    ASSERT_EQ(objects.size(), 3u);  // two forms and the file whose name fits none
    EXPECT_EQ(out.str().find('\033'), std::string::npos);  // no colour in JSON

    const nlohmann::ordered_json& conforming = objects[0];
    std::vector<std::string> keys;
    for (const auto& item : conforming.items()) {
        keys.push_back(item.key());
    }
    const std::vector<std::string> expectedKeys = {
        "file",   "verdict",         "command",    "reportId", "version",
        "Result", "DetailErrorInfo", "Conformity", "entries"};
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(conforming["verdict"], "conforms");
    EXPECT_EQ(conforming["Conformity"], 1);
    EXPECT_TRUE(conforming["entries"].empty());

    const nlohmann::ordered_json& faulty = objects[1];
    EXPECT_EQ(faulty["DetailErrorInfo"], "2-00006-HCL9620E,2-00010-HCL9620E,2-00016-HCL9620E");
    ASSERT_EQ(faulty["entries"].size(), 3u);
    const nlohmann::ordered_json expectedEntry = nlohmann::ordered_json::parse(
        R"({"line":2,"column":16,"columnName":"金額","value":"2800000円","firstColumn":16,)"
        R"("lastColumn":16,"wholeValue":"2800000円","code":"HCL9620E",)"
        R"("message":"読み込んだCSVファイルの設定値が正しくありません。",)"
        R"("expected":"金額: 必須、半角数字15桁まで、負数は先頭に-、例 1500000",)"
        R"("reason":"\"2800000円\": 数字以外の文字「円」"})");
    EXPECT_EQ(faulty["entries"][2], expectedEntry);

    EXPECT_EQ(objects[2]["verdict"], "skipped");
    // The value is turned into a string first because find on a JSON value looks up a key, not a
    // piece of text.
    EXPECT_NE(objects[2]["reason"].get<std::string>().find("fits no form"), std::string::npos);
}

// A skipped file counts as not examined and is also named in brackets. For the detail folder, 1 +
// 1 + 1 covers its three files and the status is 1.
TEST(PeopleReport, SummaryCountsEachVerdictAndOnlyAllConformingExitsZero) {
    const struct {
        fs::path path;
        std::string summary;
        int status;
    } cases[] = {
        {kSamples / "forms" / "HOI010_4.0.csv",
         "Summary: 1 conforming, 0 with content errors, 0 not examined\n", 0},
        {kSamples / "detail",
         "Summary: 1 conforming, 1 with content errors, 1 not examined (1 skipped by name)\n", 1},
        {kSamples / "xbrl" / "complete",
         "Summary: 4 conforming, 0 with content errors, 0 not examined\n", 0},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        QuarvelCheckReport report(out, false, false);
        for (const auto& result : CheckPath(c.path)) {
            report.Print(result);
        }
        EXPECT_EQ(report.Finish(), c.status) << c.path;
        const std::string text = out.str();
        // The text from the last "Summary" to the end must match, final newline included, so
        // nothing may be printed after the summary. Without that word, substr would throw.
        EXPECT_EQ(text.substr(text.rfind("Summary")), c.summary) << text;
        EXPECT_EQ(text.find('\033'), std::string::npos);
    }
}

TEST(PeopleReport, ColourMarksTheVerdictWhenAsked) {
    std::ostringstream out;
    QuarvelCheckReport report(out, false, true);
    for (const auto& result : CheckPath(kSamples / "detail" / "HOI020_4.0_content-errors.csv")) {
        report.Print(result);
    }
    // 33 is the terminal code for yellow and 0 resets it, so only the verdict words are coloured
    // and the text after them is not.
    EXPECT_NE(out.str().find("\033[33mcontent errors\033[0m"), std::string::npos) << out.str();
}

// The result depends on the environment of the run: started by hand in a terminal without
// NO_COLOR, the same call may answer differently.
TEST(PeopleReport, NoColourWithNoColorSetOrWithoutATerminal) {
    // The tests run with NO_COLOR set and their output is not a terminal.
    EXPECT_FALSE(QuarvelCheckReport::ColourWanted(1));
}

}  // namespace

namespace {

TEST(PeopleReport, FileSavedAsUtf8PointsToFix) {
    const fs::path utf8 = fs::path(LUMBRA_TEST_FIXTURES) / "fix" / "HOI010_4.0_utf8_lf.csv";
    const auto results = CheckPath(utf8);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].verdict, QuarvelCheckFileResult::Verdict::kConforms);
    // The note carries the full path as given, so the quoted command can be run as it stands.
    EXPECT_EQ(results[0].strNote, "saved as UTF-8, not Windows-31J: \"quarvel-check fix " +
                                      utf8.string() + "\" writes a Windows-31J copy");
}

}  // namespace

namespace {

// Gives each test an empty folder of its own under the system's temporary directory and removes it
// afterwards, even when an assertion failed.
class Folder : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate processes out of each other's folder.
        m_root = fs::temp_directory_path() /
                 ("quarvel-check-batch-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run that had the same process id must go first, since copy_file
        // fails when its target exists.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

TEST_F(Folder, BreakdownStatementBesideCompleteStatementsIsJudgedOnce) {
    for (const auto& file : fs::directory_iterator(kSamples / "xbrl" / "complete")) {
        fs::copy_file(file.path(), m_root / file.path().filename());
    }
    fs::copy_file(kSamples / "detail" / "HOI010_4.0.csv", m_root / "HOI010_4.0.csv");
    std::ostringstream out;
    QuarvelCheckReport report(out, false, false);
    std::vector<std::string> judged;
    for (const auto& result : CheckPath(m_root)) {
        judged.push_back(fs::path(result.strPath).filename().string() + " " + result.strCommand);
        report.Print(result);
    }
    // The files are copied in whatever order the directory gives them, yet results are expected in
    // name order. Five files give five results: the statements go through xbrl, while the
    // breakdown statement goes through detail2 and does not appear a second time.
    const std::vector<std::string> expected = {"HOI010_4.0.csv detail2", "HOT010_3.0_BS.csv xbrl",
                                               "HOT010_3.0_NT.csv xbrl", "HOT010_3.0_PL.csv xbrl",
                                               "HOT010_3.0_SS.csv xbrl"};
    EXPECT_EQ(judged, expected) << out.str();
    EXPECT_EQ(report.Finish(), 0) << out.str();
}

TEST_F(Folder, NameWithLineBreaksIsCheckedAndPrintedOnItsOwnLine) {
    // The free text of a name may hold line breaks, as the library allows; printed raw they
    // would forge report lines.
    const std::string name = "HOI010_4.0_a\nSummary: 9 conforming\r\n.csv";
    fs::copy_file(kSamples / "detail" / "HOI010_4.0.csv", m_root / name);
    std::ostringstream out;
    QuarvelCheckReport report(out, false, false);
    for (const auto& result : CheckPath(m_root / name)) {
        report.Print(result);
    }
    EXPECT_EQ(report.Finish(), 0) << out.str();
    // The doubled backslashes stand for a visible backslash and letter, so the name stays on one
    // line. The whole output is compared below, which leaves room for one real summary line only.
    const std::string shown = (m_root / "HOI010_4.0_a\\nSummary: 9 conforming\\r\\n.csv").string();
    EXPECT_EQ(out.str(), shown +
                             " (detail2 4.0): conforms\n"
                             "Summary: 1 conforming, 0 with content errors, 0 not examined\n");
}

TEST_F(Folder, PathThatTheLibraryWouldTrimIsNotCheckedAsAnotherFile) {
    // The library trims every path: "HOI010_4.0.csv " would be checked as "HOI010_4.0.csv".
    fs::copy_file(kSamples / "detail" / "HOI010_4.0.csv", m_root / "HOI010_4.0.csv");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the check. It differs from the neighbouring file, so a trimmed path would show up as
    // a second conforming result.
    std::ofstream(m_root / "HOI010_4.0.csv ") << "not a statement\r\n";
    const auto results = CheckPath(m_root);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].verdict, QuarvelCheckFileResult::Verdict::kConforms);
    // The reported path keeps its trailing space, which is what tells the two files apart.
    EXPECT_EQ(results[1].strPath, (m_root / "HOI010_4.0.csv ").string());
    EXPECT_EQ(results[1].verdict, QuarvelCheckFileResult::Verdict::kSkipped);
    EXPECT_NE(results[1].strReason.find("white space"), std::string::npos);
}

TEST(JsonReport, NamesAndValuesThatAreNotUtf8StillGiveValidJson) {
    std::ostringstream out;
    QuarvelCheckReport report(out, true, false);
    // The record is filled by hand, so the bytes reach the report without any file or library
    // call.
    CLICsvConvXbrlResultXML statements;
    statements.Result = "S_OK";
    statements.XbrlCsvFileCount = 1;
    // Neither byte can stand here in UTF-8: 0xff never occurs in it and 0x82 only continues a
    // sequence. Each is expected back as one U+FFFD, two in all. The JSON library by default
    // throws when it writes such bytes.
    statements.CsvFileNameArray = {"HOT010_3.0_\xff\x82.csv"};
    statements.CorporateNameArray = {"\x82\xa0"};
    report.PrintXbrlRecord(statements);
    QuarvelCheckFileResult file;
    file.strPath = "d/\xfe.csv";
    file.verdict = QuarvelCheckFileResult::Verdict::kSkipped;
    report.Print(file);
    std::istringstream lines(out.str());
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["CsvFileNameArray"][0], "HOT010_3.0_\uFFFD\uFFFD.csv");
    EXPECT_EQ(objects[1]["file"], "d/\uFFFD.csv");
}

}  // namespace

namespace {

// The pass over every line runs on every file checked by name, statements included; what the
// library reports at the same line is said once, with the pass's words as its reason.
TEST(EveryLineFirst, TheFaultsOfEveryLineComeBeforeTheLibrarysEntriesInEveryKindOfFile) {
    using Said = std::tuple<std::size_t, std::string, std::string, std::string>;
    const fs::path fixtures = fs::path(LUMBRA_TEST_FIXTURES);
    const struct {
        fs::path path;
        QuarvelCheckFileResult::Verdict verdict;
        std::vector<Said> said;  // line, fault, code, reason
    } cases[] = {
        {fixtures / "prepass" / "HOI020_4.0.csv",
         QuarvelCheckFileResult::Verdict::kContentErrors,
         {{2, "columns", "", ""},
          {3, "blank", "", ""},
          {5, "kind", "", ""},
          {1, "", "HCL9580E", "見出し行（項目名の行）はこの様式に書かない"}}},
        {fixtures / "statements",
         QuarvelCheckFileResult::Verdict::kContentErrors,
         {{11, "columns", "", ""}, {8, "", "HCL9840E", "空行"}}},
        {kSamples / "detail" / "HOI010_4.0.csv", QuarvelCheckFileResult::Verdict::kConforms, {}},
        {kSamples / "xbrl" / "complete" / "HOT010_3.0_PL.csv",
         QuarvelCheckFileResult::Verdict::kConforms,
         {}},
    };
    for (const auto& c : cases) {
        const auto results = CheckPath(c.path);
        ASSERT_FALSE(results.empty()) << c.path;
        // A folder can give several results, and only the last one is compared with the table.
        const QuarvelCheckFileResult& result = results.back();
        EXPECT_EQ(result.verdict, c.verdict) << c.path;
        std::vector<Said> said;
        for (const QuarvelCheckEntry& entry : result.vecEntries) {
            // The reason is compared only for entries without a fault; for the others it is
            // blanked, so the table does not depend on their wording.
            said.emplace_back(entry.nLine, entry.strFault, entry.strCode,
                              entry.strFault.empty() ? entry.strReason : "");
            EXPECT_FALSE(entry.bNote) << c.path;
        }
        EXPECT_EQ(said, c.said) << c.path;
    }
}

}  // namespace
