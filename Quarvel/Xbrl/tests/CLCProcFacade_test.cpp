/*
 * Runs CSV statement files through CLCProcFacade::CsvCheck2 and compares the result entries with
 * the expected names, codes and errors. Tests write Shift_JIS files into a temporary folder, pass
 * a file or a folder with a style version, and often compare entries as name:code:errors. The
 * codes are 0 complete, 1 incomplete, 2 inconsistent between files and 3 format error. An error
 * such as 0006-00002-HCL9680E holds row, column and message code, with 0000-00000 where no
 * position applies. Refusals still return true; a missing definition file throws instead. The
 * KorinStringCheck tests call the character check directly.
 */
#include "Xbrl/CLCProcFacade.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "CLCUtility.h"
#include "Xbrl/CLCFinancialStatementsCSV.h"
#include "XbrlTestSupport.h"

using namespace xbrltest;

namespace {

// These become rows 6 to 9 of the finished file, after the five rows that Header puts in front.
// The codes in the last column have to suit the code lists of the test bundle for the file to
// count as complete.
const std::vector<std::string> kBsItems = {
    "資産,,T,2,A1",
    "現金,100,1,3,A11",
    "売掛金,200,1,3,A12",
    "資産合計,300,1,2,A9",
};
const std::vector<std::string> kPlItems = {"売上高,500,1,2,P1"};

// The defaults equal those of CompletePl, so the two files agree when compared with each other; a
// test overrides an argument to make them differ. The header rows are kind, company, start date,
// end date and title, in that order, which is why a wrong company is reported at row 2 and a wrong
// start date at row 3.
std::string CompleteBs(const std::string& company = "株式会社テスト",
                       const std::string& from = "2024-04-01",
                       const std::string& to = "2025-03-31") {
    return Csv(Header("BS", "貸借対照表", company, from, to) + kBsItems);
}

std::string CompletePl(const std::string& company = "株式会社テスト",
                       const std::string& from = "2024-04-01",
                       const std::string& to = "2025-03-31") {
    return Csv(Header("PL", "損益計算書", company, from, to) + kPlItems);
}

class ProcFacadeTest : public ::testing::Test {
protected:
    // The error list outlives a single test, so entries left by an earlier one have to go before
    // the checks that expect it to be empty.
    void SetUp() override { CLCUtility::ClearErrorInfo(); }

    // Checks folder_ as a whole; the empty first argument means that no single file is named. A
    // refused file does not make the call fail, so the return value is expected to be true here
    // whatever the entries say.
    CLCProcFacade::ResultList CheckFolder(const std::string& version = "3.0") {
        CLCProcFacade::ResultList results;
        EXPECT_TRUE(CLCProcFacade::CsvCheck2("", folder_.path(), version, results));
        EXPECT_TRUE(g_mlErrors.empty()) << "the error list is left empty after every file";
        return results;
    }

    std::vector<std::string> Summary(const CLCProcFacade::ResultList& results) {
        return ResultSummary(results);
    }

    // Being a member, it keeps the test bundle in place for the whole test body. Tests that need a
    // different bundle set up a further ScopedBundle in their own scope.
    ScopedBundle bundle_{TestBundle()};
    TempFolder folder_;
};

TEST_F(ProcFacadeTest, RefusedParametersGiveOneFormatErrorEntry) {
    // A second folder keeps the odd files out of folder_, which holds one good BS file. The cases
    // with version 3.00 or an empty version therefore fail on the version alone.
    TempFolder other;
    const std::string emptyFolder = other.path() + "/empty";
    const std::string subfolderOnly = other.path() + "/only-subfolder";
    fs::create_directories(emptyFolder);
    fs::create_directories(subfolderOnly + "/inner");
    const std::string txt = other.WriteSjis("HOT010_3.0_BS.txt", CompleteBs());
    const std::string empty = other.WriteBytes("HOT010_3.0_PL.csv", "");
    folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());

    // The order of the checks shows in the first case: the .txt file alone gives HCL9370E, but
    // together with a folder the call stops earlier with HCL8280E. A folder that holds nothing but
    // a subfolder counts as empty, and a file of zero bytes is refused with the same code as a
    // missing one. The version is compared as text, so 3.00 does not pass for 3.0.
    struct Case {
        std::string file, folder, version, detail;
    } cases[] = {
        {txt, folder_.path(), "3.0", "0000-00000-HCL8280E"},
        {"", "", "3.0", "0000-00000-HCL9000E"},
        {"", other.path() + "/missing", "3.0", "0000-00000-HCL9240E"},
        {"", emptyFolder, "3.0", "0000-00000-HCL9970E"},
        {"", subfolderOnly, "3.0", "0000-00000-HCL9970E"},
        {"", folder_.path(), "3.00", "0000-00000-HCL9250E"},
        {"", folder_.path(), "", "0000-00000-HCL9250E"},
        {txt, "", "3.0", "0000-00000-HCL9370E"},
        {other.File("missing.csv"), "", "3.0", "0000-00000-HCL9230E"},
        {empty, "", "3.0", "0000-00000-HCL9230E"},
    };
    for (const auto& c : cases) {
        CLCProcFacade::ResultList results;
        ASSERT_TRUE(CLCProcFacade::CsvCheck2(c.file, c.folder, c.version, results));
        ASSERT_EQ(results.size(), 1u) << c.file << " " << c.folder << " " << c.version;
        EXPECT_EQ(results[0].nCheckResult, kResultFormatError);
        // The refusal concerns the call and not a particular file, so the entry carries no name,
        // kind or version.
        EXPECT_EQ(results[0].strFileName, "");
        EXPECT_EQ(results[0].strXbrlType, "");
        EXPECT_EQ(results[0].strStyleVersion, "");
        EXPECT_EQ(results[0].strDetailErrorInfo, c.detail) << c.file << " " << c.folder;
        EXPECT_TRUE(g_mlErrors.empty());
    }
}

TEST_F(ProcFacadeTest, CompleteFilesCarryKindsAndHeaderValues) {
    folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());
    folder_.WriteSjis("HOT010_3.0_PL.csv", CompletePl());
    const auto results = CheckFolder();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& entry : results) {
        EXPECT_EQ(entry.nCheckResult, kResultComplete) << entry.strDetailErrorInfo;
        EXPECT_EQ(entry.strStyleVersion, "3.0");
        EXPECT_EQ(entry.strCorporateName, "株式会社テスト");
        EXPECT_EQ(entry.strFiscalYearFrom, "2024-04-01");
        EXPECT_EQ(entry.strFiscalYearTo, "2025-03-31");
        EXPECT_EQ(entry.strGenericCSV, "");
        EXPECT_EQ(entry.strDetailErrorInfo, "");
    }
    // The entry holds the full path, not just the file name.
    EXPECT_EQ(results[0].strFileName, folder_.File("HOT010_3.0_BS.csv"));
    EXPECT_EQ(results[0].strXbrlType, "BS");
    EXPECT_EQ(results[1].strXbrlType, "PL");
}

TEST_F(ProcFacadeTest, EntriesFollowTheByteOrderOfThePaths) {
    // The files are written out of order so that creation order cannot pass for sorting. Upper
    // case sorts before lower case: B is 0x42, H is 0x48 and a is 0x61, so a.txt comes last.
    folder_.WriteSjis("HOT010_3.0_PL.csv", CompletePl());
    folder_.WriteSjis("a.txt", "x");
    folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());
    folder_.WriteSjis("B.csv", "x");
    EXPECT_EQ(Summary(CheckFolder()),
              (std::vector<std::string>{"B.csv:3:0000-00000-HCL9930E", "HOT010_3.0_BS.csv:0:",
                                        "HOT010_3.0_PL.csv:0:", "a.txt:3:0000-00000-HCL9930E"}));
}

TEST_F(ProcFacadeTest, FolderCompositionRefusesFilesByName) {
    // Files that clash are refused together, not just the later one: two BS files, SS beside SR,
    // or a name without a kind beside one with a kind. Files outside the clash are still examined.
    // The prefix is case-sensitive but the extension is not, and a file refused for its prefix
    // does not count as a second BS. The prefix HOT010_3.0_BS_ has 14 characters and .csv has 4,
    // so 107 more make 125, which passes, and 108 make 126, which is refused.
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {{"HOT010_3.0_BS.csv", "HOT010_3.0_BS_2.csv", "HOT010_3.0_PL.csv"},
         {"HOT010_3.0_BS.csv:3:0000-00000-HCL9130E", "HOT010_3.0_BS_2.csv:3:0000-00000-HCL9130E",
          "HOT010_3.0_PL.csv:0:"}},
        {{"HOT010_3.0_SS.csv", "HOT010_3.0_SR.csv", "HOT010_3.0_BS.csv"},
         {"HOT010_3.0_BS.csv:0:", "HOT010_3.0_SR.csv:3:0000-00000-HCL8020E",
          "HOT010_3.0_SS.csv:3:0000-00000-HCL8020E"}},
        {{"HOT010_3.0.csv", "HOT010_3.0_BS.csv", "readme.txt"},
         {"HOT010_3.0.csv:3:0000-00000-HCL9740E", "HOT010_3.0_BS.csv:3:0000-00000-HCL9740E",
          "readme.txt:3:0000-00000-HCL9930E"}},
        {{"hot010_3.0_BS.csv", "HOT010_3.0_BS.Csv"},
         {"HOT010_3.0_BS.Csv:0:", "hot010_3.0_BS.csv:3:0000-00000-HCL9930E"}},
        {{"HOT010_3.0_BS_a:b.csv"}, {"HOT010_3.0_BS_a:b.csv:3:0000-00000-HCL9060E"}},
        {{"HOT010_3.0_BS_ｶﾅ.csv"}, {"HOT010_3.0_BS_ｶﾅ.csv:3:0000-00000-HCL9060E"}},
        {{"HOT010_3.0_BS_" + std::string(107, 'x') + ".csv"},
         {"HOT010_3.0_BS_" + std::string(107, 'x') + ".csv:0:"}},
        {{"HOT010_3.0_BS_" + std::string(108, 'x') + ".csv"},
         {"HOT010_3.0_BS_" + std::string(108, 'x') + ".csv:3:0000-00000-HCL9660E"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        for (const auto& name : c.names) {
            // The files expected to be complete are of kind BS or PL, so contents are matched to
            // the name for these two. The others are refused by name and can carry BS contents.
            const bool isPl = name.find("_PL") != std::string::npos;
            folder.WriteSjis(name, isPl ? CompletePl() : CompleteBs());
        }
        CLCProcFacade::ResultList results;
        ASSERT_TRUE(CLCProcFacade::CsvCheck2("", folder.path(), "3.0", results));
        EXPECT_EQ(Summary(results), c.expected) << c.names[0];
    }
}

TEST_F(ProcFacadeTest, TotalLineLimitRefusesEveryReadFile) {
    std::vector<std::string> items;
    // With the five header rows each file has 3000 rows, less than the 5000 a single file may
    // have, but together they reach 6000. The limit thus applies to the sum over the folder, and
    // both files are refused while x.csv keeps its own name error.
    for (int i = 0; i < 2995; ++i) {
        items.push_back("売上高,1,1,2,P1");
    }
    folder_.WriteSjis("HOT010_3.0_PL.csv", Csv(Header("PL", "損益計算書") + items));
    folder_.WriteSjis("HOT010_3.0_BS.csv", Csv(Header("BS", "貸借対照表") + items));
    folder_.WriteSjis("x.csv", "x");
    const auto results = CheckFolder();
    EXPECT_EQ(Summary(results), (std::vector<std::string>{"HOT010_3.0_BS.csv:3:0000-00000-HCL9900E",
                                                          "HOT010_3.0_PL.csv:3:0000-00000-HCL9900E",
                                                          "x.csv:3:0000-00000-HCL9930E"}));
    // A file refused at this stage has no kinds or header values taken from it: the kind reads "-"
    // and the company stays empty.
    EXPECT_EQ(results[0].strXbrlType, "-");
    EXPECT_EQ(results[0].strCorporateName, "");
}

TEST_F(ProcFacadeTest, SingleFileLineLimitIsFiveThousandRows) {
    for (const int rows : {5000, 5001}) {
        // Five rows come from Header, so 4995 or 4996 items bring the file to exactly 5000 or 5001
        // rows.
        std::vector<std::string> items(rows - 5, "売上高,1,1,2,P1");
        const std::string file =
            folder_.WriteSjis("HOT010_3.0_PL.csv", Csv(Header("PL", "損益計算書") + items));
        CLCProcFacade::ResultList results;
        ASSERT_TRUE(CLCProcFacade::CsvCheck2(file, "", "3.0", results));
        ASSERT_EQ(results.size(), 1u);
        if (rows == 5000) {
            // Examined: the repeated subject is a content error, not a size refusal.
            EXPECT_EQ(results[0].nCheckResult, kResultIncomplete);
            EXPECT_EQ(results[0].strDetailErrorInfo.find("HCL9900E"), std::string::npos);
        } else {
            EXPECT_EQ(results[0].nCheckResult, kResultFormatError);
            EXPECT_EQ(results[0].strDetailErrorInfo, "0000-00000-HCL9900E");
        }
    }
}

TEST_F(ProcFacadeTest, RefusedCharacterMakesOnlyThatFileAFormatError) {
    // The half-width kana stand in the first row after the header, hence row 6, column 1. The PL
    // file beside it stays complete, and the refused BS file takes no part in a comparison.
    folder_.WriteSjis("HOT010_3.0_BS.csv",
                      Csv(Header("BS", "貸借対照表") + std::vector<std::string>{"ｶﾅ,1,1,2,A9"}));
    folder_.WriteSjis("HOT010_3.0_PL.csv", CompletePl());
    EXPECT_EQ(Summary(CheckFolder()),
              (std::vector<std::string>{"HOT010_3.0_BS.csv:3:0006-00001-HCL8230E",
                                        "HOT010_3.0_PL.csv:0:"}));
}

// The check reads the fields one after another in one piece; the entry names the first refused
// field by its row and column, also where fields cut a character in two (each part is refused
// on its own, though the two read as one character).
TEST(KorinStringCheck, TheFirstRefusedFieldIsNamedByItsRowAndColumn) {
    using Fields = std::vector<std::vector<std::string_view>>;
    // An empty row still counts, so the \x7f after {"a"} and {} is in row 3, and its two empty
    // neighbours put it in column 3. The bytes e7 9b ae form one kanji and e3 80 80 the full-width
    // space; split between fields, they are reported at the field that holds the lead byte.
    const struct Case {
        const char* what;
        Fields rows;
        const char* entry;
    } cases[] = {
        {"all accepted", {{"", "\u79d1\u76ee", "123"}, {}, {"a b", ""}}, ""},
        {"no rows", {}, ""},
        {"first field", {{"\uff76", "\x01"}}, "0001-00001-HCL8230E"},
        {"after empty fields and rows", {{"a"}, {}, {"", "", "\x7f"}}, "0003-00003-HCL8230E"},
        {"the first of two", {{"a", "\uff76"}, {"\x01"}}, "0001-00002-HCL8230E"},
        {"a kanji cut after its lead byte", {{"a", "\xe7", "\x9b\xae"}}, "0001-00002-HCL8230E"},
        {"a space cut across rows", {{"\xe3\x80"}, {"\x80", "b"}}, "0001-00001-HCL8230E"},
    };
    for (const Case& c : cases) {
        CLCFinancialStatementsCSV csv;
        for (const auto& row : c.rows) {
            csv.AppendRow(row);
        }
        // An empty expected entry stands for acceptance: the check must then return true and leave
        // no error.
        EXPECT_EQ(CLCProcFacade::checkValidKorinString(csv), *c.entry == '\0') << c.what;
        EXPECT_EQ(TakeErrors(), c.entry) << c.what;
    }
}

// Read from a file, the fields hold whole characters, and the one piece decides; a refused
// character that trimming drops is no refusal, though the decoder saw it. The reader decodes
// 256 KiB at a time, here the lead byte of the kanji being the last byte of the first piece.
TEST(KorinStringCheck, AFileReadIsCheckedInOnePiece) {
    // This is 262143 bytes, so the first byte of the next character is byte 262144, the last one
    // of a 256 KiB piece. The two-byte kanji after it can be decoded only if its lead byte is
    // carried over to the next piece, and row counting has to go on across the seam for the last
    // case to report row 2.
    const std::string seam(256 * 1024 - 1, 'a');
    TempFolder folder;
    const struct Case {
        const char* what;
        std::string text;
        const char* entry;
    } cases[] = {
        {"all accepted", "\u79d1\u76ee,1\r\n\u3000a\u3000,\u2460\r\n", ""},
        {"a refused field", "a,b\r\nc,d,\uff76\r\ne\r\n", "0002-00003-HCL8230E"},
        {"a refused control trimmed away", "a\v,\fb\r\n", ""},
        {"a kanji across the seam", seam + "\u79d1,b\r\n", ""},
        {"a refused field after the seam", seam + "\u79d1,b\r\nc,\uff76\r\n",
         "0002-00002-HCL8230E"},
    };
    for (const Case& c : cases) {
        CLCFinancialStatementsCSV csv;
        ASSERT_TRUE(csv.ReadCsvFile(folder.WriteSjis("HOT010_3.0_BS.csv", c.text))) << c.what;
        EXPECT_EQ(CLCProcFacade::checkValidKorinString(csv), *c.entry == '\0') << c.what;
        EXPECT_EQ(TakeErrors(), c.entry) << c.what;
    }
}

TEST_F(ProcFacadeTest, StructureAndContentErrorsMakeAFileIncomplete) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string detail;
    } cases[] = {
        {"line 2 is not a B row",
         {"A,BS,,,", "C1,2024-04-01,,,", "C2,2025-03-31,,,", "貸借対照表,,,,", "資産合計,1,1,2,A9"},
         "0002-00001-HCL9770E"},
        {"a general error of the builder leaves only that entry",
         Header("BS", "損益計算書") + std::vector<std::string>{"資産合計,1,1,2,A9_x"},
         "0005-00001-HCL8030E"},
        {"rules that go on report every row",
         Header("BS", "貸借対照表") +
             std::vector<std::string>{"資産合計,1,X,2,A9", "現金,1,Y,2,A_1"},
         "0006-00003-HCL9160E,0007-00003-HCL9160E,0007-00005-HCL9700E"},
        {"subject checks",
         Header("BS", "貸借対照表") +
             std::vector<std::string>{"資産合計,\"1,000\",1,2,A9", "現金,1,1,2,A11"},
         "0006-00002-HCL9680E,0007-00005-HCL8260E"},
        {"fiscal year ends before it begins",
         Header("BS", "貸借対照表", "株式会社テスト", "2025-04-01"), "0004-00002-HCL9860E"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.WriteSjis("HOT010_3.0_BS.csv", Csv(c.lines));
        CLCProcFacade::ResultList results;
        ASSERT_TRUE(CLCProcFacade::CsvCheck2("", folder.path(), "3.0", results));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].nCheckResult, kResultIncomplete) << c.what;
        EXPECT_EQ(results[0].strDetailErrorInfo, c.detail) << c.what;
    }
}

TEST_F(ProcFacadeTest, IncompleteFileKeepsItsKindsAndHeaderValues) {
    // The x in the amount column is a content error found after the header has been read, so the
    // kind and header values remain, unlike in a file refused with a format error.
    folder_.WriteSjis("HOT010_3.0_BS.csv", Csv(Header("BS", "貸借対照表") +
                                               std::vector<std::string>{"資産合計,x,1,2,A9"}));
    const auto results = CheckFolder();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].nCheckResult, kResultIncomplete);
    EXPECT_EQ(results[0].strXbrlType, "BS");
    EXPECT_EQ(results[0].strCorporateName, "株式会社テスト");
    EXPECT_EQ(results[0].strFiscalYearTo, "2025-03-31");
}

TEST_F(ProcFacadeTest, FileWithoutKindInItsNameListsEveryStatementKind) {
    // The second statement brings its own A row and title but no company or dates; those are given
    // once at the top. The kinds found are joined with a comma.
    folder_.WriteSjis("HOT010_3.0.csv",
                      Csv(Header("BS", "貸借対照表") + kBsItems +
                          std::vector<std::string>{"A,PL,,,", "損益計算書,,,,"} + kPlItems));
    const auto results = CheckFolder();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].nCheckResult, kResultComplete) << results[0].strDetailErrorInfo;
    EXPECT_EQ(results[0].strXbrlType, "BS,PL");
}

TEST_F(ProcFacadeTest, DifferingHeaderValuesMakeEveryCompleteFileInconsistent) {
    // A difference is charged to every complete file, not just to the odd one out, since the
    // comparison cannot tell which is right. In the second case the company differs in PL and the
    // start date in SS, yet all three files list both errors. In the third, the PL file has x as
    // an amount and so is incomplete: it keeps its own error, and its other company and end date
    // do not touch BS and SS.
    struct Case {
        const char* what;
        std::string bs, pl, ss;
        std::vector<std::string> expected;
    } cases[] = {
        {"only the third file differs",
         CompleteBs(),
         CompletePl(),
         Csv(Header("SS", "株主資本等変動計算書", "株式会社ほか") +
             std::vector<std::string>{"資本金,1,1,2,S1"}),
         {"HOT010_3.0_BS.csv:2:0002-00002-HCL8080E", "HOT010_3.0_PL.csv:2:0002-00002-HCL8080E",
          "HOT010_3.0_SS.csv:2:0002-00002-HCL8080E"}},
        {"name and start differ in different files",
         CompleteBs(),
         CompletePl("株式会社ほか"),
         Csv(Header("SS", "株主資本等変動計算書", "株式会社テスト", "2024-05-01") +
             std::vector<std::string>{"資本金,1,1,2,S1"}),
         {"HOT010_3.0_BS.csv:2:0002-00002-HCL8080E,0003-00002-HCL8060E",
          "HOT010_3.0_PL.csv:2:0002-00002-HCL8080E,0003-00002-HCL8060E",
          "HOT010_3.0_SS.csv:2:0002-00002-HCL8080E,0003-00002-HCL8060E"}},
        {"an incomplete file is not compared",
         CompleteBs(),
         Csv(Header("PL", "損益計算書", "株式会社ほか", "2024-04-01", "2025-04-30") +
             std::vector<std::string>{"売上高,x,1,2,P1"}),
         Csv(Header("SS", "株主資本等変動計算書") + std::vector<std::string>{"資本金,1,1,2,S1"}),
         {"HOT010_3.0_BS.csv:0:", "HOT010_3.0_PL.csv:1:0006-00002-HCL9680E",
          "HOT010_3.0_SS.csv:0:"}},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        folder.WriteSjis("HOT010_3.0_BS.csv", c.bs);
        folder.WriteSjis("HOT010_3.0_PL.csv", c.pl);
        folder.WriteSjis("HOT010_3.0_SS.csv", c.ss);
        CLCProcFacade::ResultList results;
        ASSERT_TRUE(CLCProcFacade::CsvCheck2("", folder.path(), "3.0", results));
        EXPECT_EQ(Summary(results), c.expected) << c.what;
    }
}

TEST_F(ProcFacadeTest, SingleFileIsCheckedLikeAFolderOfOne) {
    const std::string file = folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());
    folder_.WriteSjis("HOT010_3.0_BS_2.csv", CompleteBs());  // no composition check for one file
    CLCProcFacade::ResultList results;
    ASSERT_TRUE(CLCProcFacade::CsvCheck2(file, "", "3.0", results));
    EXPECT_EQ(Summary(results), (std::vector<std::string>{"HOT010_3.0_BS.csv:0:"}));

    // The name rules still apply to a single file; the lower-case prefix gives the same error as
    // in a folder.
    const std::string badName = folder_.WriteSjis("hot010_3.0_BS.csv", CompleteBs());
    results.clear();
    ASSERT_TRUE(CLCProcFacade::CsvCheck2(badName, "", "3.0", results));
    EXPECT_EQ(Summary(results),
              (std::vector<std::string>{"hot010_3.0_BS.csv:3:0000-00000-HCL9930E"}));
    EXPECT_EQ(results[0].strXbrlType, "-");
}

TEST_F(ProcFacadeTest, MissingDefinitionFailsTheWholeCall) {
    TempFolder bundle;
    fs::create_directories(bundle.path() + "/Xbrl/V3.0");
    // The INI file is present, so the version is recognised and the check gets as far as the
    // definitions, which were not copied. That failure is thrown to the caller rather than
    // returned as an entry.
    fs::copy_file(TestResourceFolder() + "/Lumbra.ini", bundle.path() + "/Xbrl/V3.0/Lumbra.ini");
    ScopedBundle broken(bundle.path());
    folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());
    CLCProcFacade::ResultList results;
    EXPECT_ANY_THROW(CLCProcFacade::CsvCheck2("", folder_.path(), "3.0", results));
}

// The resource folder is judged before its INI file: a bundle without the version's folder is
// refused as such, one whose folder holds no version is a generic error.
TEST_F(ProcFacadeTest, BundleWithoutTheVersionFolderOrItsVersionIsRefused) {
    TempFolder noFolder;
    fs::create_directories(noFolder.path() + "/Xbrl");
    TempFolder noVersion;
    fs::create_directories(noVersion.path() + "/Xbrl/V3.0");
    const std::string file = folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());
    // The same complete file is used for both bundles, so the differing codes come from the bundle
    // alone. Neither case throws, unlike a bundle that has its INI file but lacks the definitions.
    for (const auto& [bundle, detail] : {std::pair{noFolder.path(), "0000-00000-HCL9240E"},
                                         std::pair{noVersion.path(), "0000-00000-HCL9560E"}}) {
        ScopedBundle scoped(bundle);
        CLCProcFacade::ResultList results;
        ASSERT_TRUE(CLCProcFacade::CsvCheck2(file, "", "3.0", results)) << detail;
        ASSERT_EQ(results.size(), 1u) << detail;
        EXPECT_EQ(results[0].nCheckResult, kResultFormatError) << detail;
        EXPECT_EQ(results[0].strDetailErrorInfo, detail);
    }
}

TEST_F(ProcFacadeTest, ConversionIsNotOffered) {
    // The folder would pass an ordinary check, so the format error comes from the requested
    // operation. The call still returns true, with a single entry.
    folder_.WriteSjis("HOT010_3.0_BS.csv", CompleteBs());
    CLCProcFacade::FileList files;
    CLCProcFacade::ResultList results;
    ASSERT_TRUE(
        CLCProcFacade::CsvCheck2("", folder_.path(), "3.0", OPERATION_CONVERT, files, results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].nCheckResult, kResultFormatError);
}

// The data shipped in the resource bundle and the bundled sample folders agree.
class ShippedDataTest : public ::testing::Test {
protected:
    // No ScopedBundle is set in this fixture, so the samples are checked against the shipped
    // definitions and not those of the test bundle.
    void SetUp() override { CLCUtility::ClearErrorInfo(); }
};

TEST_F(ShippedDataTest, CompleteSampleFolderIsComplete) {
    CLCProcFacade::ResultList results;
    ASSERT_TRUE(CLCProcFacade::CsvCheck2(
        "", std::string(LUMBRA_SOURCE_DIR) + "/samples/xbrl/complete", "3.0", results));
    // The count guards the loop below, which would pass without checking anything if the results
    // were empty.
    ASSERT_EQ(results.size(), 4u);
    for (const auto& entry : results) {
        EXPECT_EQ(entry.nCheckResult, kResultComplete)
            << entry.strFileName << ": " << entry.strDetailErrorInfo;
    }
}

TEST_F(ShippedDataTest, FaultSampleFolderShowsEveryResultKind) {
    CLCProcFacade::ResultList results;
    ASSERT_TRUE(CLCProcFacade::CsvCheck2(
        "", std::string(LUMBRA_SOURCE_DIR) + "/samples/xbrl/faults", "3.0", results));
    // Names and codes are compared without the error details. The folder yields the codes 1, 2 and
    // 3; code 0 is covered by the complete sample folder.
    std::vector<std::string> kinds;
    for (const auto& entry : results) {
        kinds.push_back(fs::path(entry.strFileName).filename().string() + ":" +
                        std::to_string(entry.nCheckResult));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"HOT010_3.0_BS.csv:1", "HOT010_3.0_BS_old.txt:3",
                                               "HOT010_3.0_NT.csv:1", "HOT010_3.0_PL.csv:2",
                                               "HOT010_3.0_SC.csv:3", "HOT010_3.0_SS.csv:2"}));
}

}  // namespace
