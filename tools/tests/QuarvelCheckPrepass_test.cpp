// The pass over every line: each kind of layout fault with its line and counts, all of them in
// one pass, and nothing for a sound file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CLCLoadResource.h"
#include "QuarvelCheckPrepass.h"

namespace {

constexpr const char* kRow =
    "2,0,,,株式会社北斗商事,5,05,12,15,5,06,04,15,三井住友銀行,神田支店,1500000,,";

struct Case {
    const char* szName;
    std::string strText;
    std::vector<std::pair<std::size_t, std::string>> vecFaults;  // line, message
};

// 1002 lines of too few columns and a blank line: the first 1000 of the kind listed, the rest
// counted at the end; the blank line, of another kind, listed.
Case ManyFaultsOfOneKind() {
    Case c{"ManyFaultsOfOneKind", {}, {}};
    for (std::size_t line = 1; line <= 1002; ++line) {
        c.strText += "2,0,,,\n";
        if (line <= 1000) {
            c.vecFaults.emplace_back(line, "5列（この様式は18列）");
        }
    }
    c.strText += "\n" + std::string(kRow) + "\n";
    c.vecFaults.emplace_back(1003, "空行");
    c.vecFaults.emplace_back(0, "ほか2行にも同じ種類の誤り（最初の1000行まで表示）");
    return c;
}

std::vector<Case> Cases() {
    const std::string row = kRow;
    return {
        ManyFaultsOfOneKind(),
        {"Sound", row + "\r\n" + row + "\r\n", {}},
        {"SoundWithoutLastLineEnd", row + "\r\n" + row, {}},
        {"TrailingEmptyColumns", row + "\r\n" + row + ",,\r\n", {{2, "20列（この様式は18列）"}}},
        {"MissingColumns", "2,0,,,\r\n", {{1, "5列（この様式は18列）"}}},
        {"BlankLines", row + "\n\n" + row + "\n\n", {{2, "空行"}, {4, "空行"}}},
        {"BlankLineOfCommas", row + "\n,,,\n", {{2, "空行"}}},
        {"HeaderRow",
         "区分,金額,摘要\n" + row + "\n",
         {{1, "見出し行（項目名の行）はこの様式に書かない"}}},
        {"UnknownFormatKind", row + "\n9,0,1\n", {{2, "フォーマット区分「9」はこの様式にない"}}},
        {"EveryFaultInOnePass",
         "区分,金額\n" + row + ",\n\n9,0\n" + row + "\n",
         {{1, "見出し行（項目名の行）はこの様式に書かない"},
          {2, "19列（この様式は18列）"},
          {3, "空行"},
          {4, "フォーマット区分「9」はこの様式にない"}}},
    };
}

std::vector<std::pair<std::size_t, std::string>> Faults(
    const std::vector<QuarvelCheckEntry>& entries) {
    std::vector<std::pair<std::size_t, std::string>> faults;
    for (const QuarvelCheckEntry& entry : entries) {
        faults.emplace_back(entry.nLine, entry.strMessage);
    }
    return faults;
}

// The case's text as a Windows-31J file of its own.
std::string WrittenFile(const Case& c) {
    // Named by the text too: cases of two suites share names and may run at once.
    const std::string path = ::testing::TempDir() + "prepass-" + c.szName + "-" +
                             std::to_string(std::hash<std::string>()(c.strText)) + ".csv";
    std::ofstream(path, std::ios::binary) << QuarvelCheckText::ToWindows31j(c.strText).value();
    return path;
}

// The shipped definition of HOI020 4.0, which the cases are written for.
QuarvelCheckDefinition Hoi020Definition() {
    QuarvelCheckDefinition definition;
    std::string error;
    EXPECT_TRUE(definition.Load(
        QuarvelCheckDefinition::FileFor(CLCLoadResource().getBundlePath(), "HOI020", "4.0"), "4.0",
        error))
        << error;
    return definition;
}

class QuarvelCheckPrepassTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuarvelCheckPrepassTest, ReportsEachLayoutFaultWithItsLine) {
    const QuarvelCheckDefinition definition = Hoi020Definition();
    QuarvelCheckCsv csv;
    csv.Parse(GetParam().strText);
    std::vector<std::pair<std::size_t, std::string>> faults;
    for (const QuarvelCheckEntry& entry : QuarvelCheckPrepass::Scan(csv, definition)) {
        EXPECT_FALSE(entry.strFault.empty());
        faults.emplace_back(entry.nLine, entry.strMessage);
    }
    EXPECT_EQ(faults, GetParam().vecFaults);
    EXPECT_EQ(Faults(QuarvelCheckPrepass::ScanFile(WrittenFile(GetParam()), &definition, 0)),
              GetParam().vecFaults)
        << "read a record at a time";
}

INSTANTIATE_TEST_SUITE_P(Files, QuarvelCheckPrepassTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.szName;
                         });

}  // namespace

// Financial statements: five columns on every line, as the library's check definition says.
namespace {

constexpr const char* kStatementHead = "A,PL,,,\r\nB,株式会社北斗商事,,,\r\nC1,2024-04-01,,,\r\n";

std::vector<Case> StatementCases() {
    const std::string head = kStatementHead;
    return {
        {"Sound", head + "C2,2025-03-31,,,\r\n", {}},
        {"SoundWithoutLastLineEnd", head + "C2,2025-03-31,,,", {}},
        {"BlankLine", head + "\r\nC2,2025-03-31,,,\r\n", {{4, "空行"}}},
        {"LineOfCommasIsBlank", head + ",,,,\r\n", {{4, "空行"}}},
        {"SpacesAreBlank", head + "  \r\nC2,2025-03-31,,,\r\n", {{4, "空行"}}},
        {"TrailingEmptyColumn", head + "C2,2025-03-31,,,,\r\n", {{4, "6列（この様式は5列）"}}},
        {"EveryFaultInOnePass",
         head + "C2,2025-03-31\r\n\r\n売上高,98000000,1,4\r\n\r\n",
         {{4, "2列（この様式は5列）"}, {5, "空行"}, {6, "4列（この様式は5列）"}, {7, "空行"}}},
    };
}

class QuarvelCheckStatementPrepassTest : public ::testing::TestWithParam<Case> {};

TEST_P(QuarvelCheckStatementPrepassTest, ReportsBlankLinesAndColumnCountsWithTheirLines) {
    const std::size_t columns = QuarvelCheckPrepass::StatementColumns();
    ASSERT_EQ(columns, 5u);
    QuarvelCheckCsv csv;
    csv.Parse(GetParam().strText);
    EXPECT_EQ(Faults(QuarvelCheckPrepass::ScanStatement(csv, columns)), GetParam().vecFaults);
    EXPECT_EQ(Faults(QuarvelCheckPrepass::ScanFile(WrittenFile(GetParam()), nullptr, columns)),
              GetParam().vecFaults)
        << "read a record at a time";
}

INSTANTIATE_TEST_SUITE_P(Statements, QuarvelCheckStatementPrepassTest,
                         ::testing::ValuesIn(StatementCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.szName;
                         });

QuarvelCheckEntry LibraryEntry(std::size_t line, std::size_t column, const char* code) {
    QuarvelCheckEntry entry;
    entry.nLine = line;
    entry.nColumn = column;
    entry.strCode = code;
    return entry;
}

// What the library already reports at a line is said once: the pass's words become the entry's
// reason. Lines are matched as each reader numbers them: the detail reader from the first line
// that has something, the statement reader from the first line.
TEST(QuarvelCheckPrepassJoined, AFaultTheLibraryReportsAtTheSameLineIsSaidOnce) {
    const struct {
        const char* szName;
        std::string strText;
        bool bStatement;
        std::vector<QuarvelCheckEntry> vecLibrary;
        std::vector<std::string> vecJoined;  // "line code: message / reason"
    } cases[] = {
        {"HeaderRowReportedAsFormatKind",
         std::string("区分,金額,摘要\n") + kRow + "\n9,0\n",
         false,
         {LibraryEntry(1, 1, "HCL9580E")},
         {"3 : フォーマット区分「9」はこの様式にない / ",
          "1 HCL9580E:  / 見出し行（項目名の行）はこの様式に書かない"}},
        {"ColumnCountWithoutALineIsKept",
         std::string(kRow) + ",,\n",
         false,
         {LibraryEntry(0, 0, "HCL9300E")},
         {"1 : 20列（この様式は18列） / ", "0 HCL9300E:  / "}},
        {"LineOfCommasReportedAsEmptyFormatKind",
         std::string(kRow) + "\n,,,\n",
         false,
         {LibraryEntry(2, 1, "HCL9570E")},
         {"2 HCL9570E:  / 空行"}},
        {"StatementLineCountedFromTheFirstLine",
         "\r\n" + std::string(kStatementHead) + "C2,2025-03-31,,,,\r\n",
         true,
         {LibraryEntry(1, 0, "HCL9840E")},
         {"5 : 6列（この様式は5列） / ", "1 HCL9840E:  / 空行"}},
    };
    const QuarvelCheckDefinition definition = Hoi020Definition();
    for (const auto& c : cases) {
        QuarvelCheckCsv csv;
        csv.Parse(c.strText);
        const auto findings = c.bStatement ? QuarvelCheckPrepass::ScanStatement(csv, 5)
                                           : QuarvelCheckPrepass::Scan(csv, definition);
        std::vector<std::string> joined;
        for (const QuarvelCheckEntry& entry :
             QuarvelCheckPrepass::Joined(csv, findings, c.vecLibrary, c.bStatement)) {
            joined.push_back(std::to_string(entry.nLine) + " " + entry.strCode + ": " +
                             entry.strMessage + " / " + entry.strReason);
        }
        EXPECT_EQ(joined, c.vecJoined) << c.szName;
        // A record printed as it is keeps only what it does not say itself.
        const auto alone =
            QuarvelCheckPrepass::NotReported(csv, findings, c.vecLibrary, c.bStatement);
        EXPECT_EQ(alone.size(), c.vecJoined.size() - c.vecLibrary.size()) << c.szName;
    }
}

}  // namespace
