// The CSV reader: tokenising, the record checks against the definition, rows per page, and the
// character scan of the simple mode.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "CLCCheckScope.h"
#include "DatTestSupport.h"
#include "DetailAccountTitle/CLCDatCsvFile.h"
#include "DetailAccountTitle/CLCDatFailure.h"
#include "tests/CsvTokenCases.h"

namespace {

using dattest::EngineTest;
using Records = std::vector<std::vector<std::string>>;

Records RecordsOf(const CLCDatCsvFile& csv) {
    Records records;
    for (int64_t row = 0; row < csv.GetRecordCount(); ++row) {
        std::vector<std::string> fields;
        for (int64_t column = 0; column < 16; ++column) {
            fields.push_back(csv.GetItem(row, column));
        }
        while (!fields.empty() && fields.back().empty())
            fields.pop_back();
        records.push_back(fields);
    }
    return records;
}

class TokeniserTest : public EngineTest, public testing::WithParamInterface<csvcases::TokenCase> {};

// The shared table of every CSV reader (trailing empty fields are not compared). The verdict of
// the character scan is no concern here: a NUL byte is refused, and its record still kept.
TEST_P(TokeniserTest, SplitsRecordsAndFields) {
    CLCDatCsvFile csv;
    csv.ParseSimply(GetParam().text);
    Records expected = GetParam().records;
    for (auto& fields : expected) {
        while (!fields.empty() && fields.back().empty())
            fields.pop_back();
    }
    EXPECT_EQ(RecordsOf(csv), expected);
}

INSTANTIATE_TEST_SUITE_P(Csv, TokeniserTest, testing::ValuesIn(csvcases::Cases()),
                         [](const auto& info) { return csvcases::TestName(info.param); });

// Records are packed into their own text as they are read (cells, then a length byte each):
// cells of 255 bytes and more, a last record without a line end and nothing to give up, bytes
// that are no UTF-8, a second text read behind the first, and the records rebuilt without the
// empty ones all read back as they were.
TEST_F(EngineTest, PackedRecordsReadBackCellForCell) {
    const std::string long255(255, 'x');
    const std::string long70k(70000, 'y');
    CLCDatCsvFile csv;
    csv.ParseSimply("a," + long255 + ",b\n\"" + long70k + "\",c," + long255 + "\nd,\xFF\xFE,e");
    csv.ParseSimply(",\n\"q\",  r  ,s");
    const Records expected = {
        {"a", long255, "b"}, {long70k, "c", long255}, {"d", "\xFF\xFE", "e"}, {}, {"q", "r", "s"}};
    EXPECT_EQ(RecordsOf(csv), expected);
    EXPECT_EQ(csv.GetItem(2, 3), "");
    csv.DeleteEmptyRecord();
    EXPECT_EQ(RecordsOf(csv), (Records{{"a", long255, "b"},
                                       {long70k, "c", long255},
                                       {"d", "\xFF\xFE", "e"},
                                       {"q", "r", "s"}}));
    csv.SetItem("z", 1, 1);
    EXPECT_EQ(csv.GetItem(1, 1), "z");
    EXPECT_EQ(csv.GetItem(1, 2), long255);
}

TEST_F(EngineTest, SimpleModeReportsTheFirstRefusedCellWithItsPosition) {
    CLCDatCsvFile csv;
    // Half-width katakana and a later refused cell: only the first counts.
    EXPECT_EQ(csv.ParseSimply("a,b\nc,\xEF\xBD\xB1\n\xEF\xBD\xB1,x\n"), -1);
    EXPECT_EQ(Errors(), "2-00002-HCL8230E");
}

// A scan that keeps no records reads the text where it stands; it must find the same first
// refused cell as a scan that copies and keeps the records, quotes and what follows them included.
TEST_F(EngineTest, AScanInPlaceFindsWhatAScanThatKeepsRecordsFinds) {
    const std::string katakana = "\xEF\xBD\xB1";  // half-width ｱ, refused
    const std::string texts[] = {
        "a,b\nc," + katakana + "\n",
        "\"a\"x,b\n\"c\"" + katakana + ",d\n",
        "\"a,\"\"b\"\"\",c\r\n \"" + katakana + "\" ,d",
        "a,b\nc,d\n",
        "\" " + katakana + " \"\n",
    };
    for (const std::string& text : texts) {
        CLCDatCsvFile kept;
        const int keptResult = kept.ParseSimply(text, true);
        const std::string keptErrors = Errors();
        CLCUtility::ClearErrorInfo();
        CLCDatCsvFile scanned;
        EXPECT_EQ(scanned.ParseSimply(text, false), keptResult) << text;
        EXPECT_EQ(Errors(), keptErrors) << text;
        CLCUtility::ClearErrorInfo();
    }
}

// A NUL byte once ended the text, so that nothing after it was read or checked. It is a byte of
// its cell, which the character scan refuses, and the records behind it are read.
TEST_F(EngineTest, ANulByteIsARefusedCharacterOfItsCellNotTheEndOfTheText) {
    CLCDatCsvFile csv;
    EXPECT_EQ(csv.ParseSimply(std::string("a,b\nc,d\0e\nf,g\n", 14)), -1);
    EXPECT_EQ(Errors(), "2-00002-HCL8230E");
    EXPECT_EQ(RecordsOf(csv), (Records{{"a", "b"}, {"c", std::string("d\0e", 3)}, {"f", "g"}}));

    // Behind a quote a NUL neither closes the quotes nor ends the text.
    CLCDatCsvFile quoted;
    EXPECT_EQ(quoted.ParseSimply(std::string("\"a\"\0,b\"\nc\n", 10)), -1);
    EXPECT_EQ(RecordsOf(quoted), (Records{{std::string("a\"\0,b", 5)}, {"c"}}));

    // The verdict-only scan sees it too.
    EXPECT_EQ(CLCDatCsvFile().ParseSimply(std::string("a,b\n\0", 5), false), -1);
}

// Trimming counts in sizes: a text of more than 2 GiB was once measured as a negative length and
// left untrimmed. The text is a mapping of untouched zero pages but for its two ends.
TEST(TrimView, TrimsTextsLongerThan2GiB) {
    const std::size_t size = (std::size_t{1} << 31) + 4096 * 2;
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    char* bytes = static_cast<char*>(mapping);
    bytes[0] = ' ';
    bytes[size - 1] = '\n';
    const std::string_view trimmed = CLCDatCsvFile::TrimView(std::string_view(bytes, size));
    EXPECT_EQ(trimmed.data(), bytes + 1);
    EXPECT_EQ(trimmed.size(), size - 2);
    ::munmap(mapping, size);
}

TEST_F(EngineTest, VerdictOnlyScanOfALargeTextStillFindsTheRefusedCell) {
    // Over 64 KiB of accepted lines of full-width text, then a refused cell.
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "1,漢字かな,ＡＢＣ\r\n";
    }
    EXPECT_EQ(CLCDatCsvFile().ParseSimply(text, false), 0);
    EXPECT_EQ(Errors(), "");

    text += "1,ok,\xEF\xBD\xB1\r\n";
    EXPECT_EQ(CLCDatCsvFile().ParseSimply(text, false), -1);
    EXPECT_EQ(Errors(), "5001-00003-HCL8230E");
}

// Within one check the file is looked at once (the check asks up to three times); the next
// check looks again.
TEST(FileProblem, WithinOneCheckTheAnswerStandsAndTheNextCheckLooksAgain) {
    const std::string path = ::testing::TempDir() + "file-problem.csv";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "1,2\r\n";
    {
        const CLCCheckScope check;
        EXPECT_EQ(CLCDatCsvFile::FileProblem(path), nullptr);
        std::remove(path.c_str());
        EXPECT_EQ(CLCDatCsvFile::FileProblem(path), nullptr);
    }
    const CLCCheckScope next;
    EXPECT_STREQ(CLCDatCsvFile::FileProblem(path), "CSVファイルが存在しません。");
}

TEST(RoughRecordCount, CountsLinesWithContent) {
    EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount(""), 0);
    EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount("ab"), 1);
    EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount("ab\r\ncd\r\nef\r\n"), 3);
    EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount("ab\r\ncd\r\nef"), 3);
    // A run of empty lines counts once.
    EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount("ab\n\n\ncd\n"), 2);
}

TEST(RoughRecordCount, FindsLineEndsAtEveryPlaceInALongText) {
    // Line ends fall at every offset of the eight-byte words the count skips through.
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        for (std::size_t length = 2; length <= 19; ++length) {
            std::string text;
            for (int line = 0; line < 7; ++line) {
                text += std::string(length, static_cast<char>('a' + line)) + lineEnd;
            }
            EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount(text), 7) << length;
            EXPECT_EQ(CLCDatCsvFile::GetRoughRecordCount(text + "tail"), 8) << length;
        }
    }
}

struct RecordCase {
    const char* name;
    std::string csv;
    uint16_t typeCase;
    int expectedResult;
    std::string expectedErrors;
};

class RecordCheckTest : public EngineTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordCheckTest, AcceptsOrRejectsTheFile) {
    const RecordCase& c = GetParam();
    EXPECT_EQ(ReadCsv(c.csv, c.typeCase, "reader_vld.xml"), c.expectedResult) << c.name;
    EXPECT_EQ(Errors(), c.expectedErrors) << c.name;
}

constexpr uint16_t kFirst = TYPECASE_DETAIL;
constexpr uint16_t kSecond = TYPECASE_DETAIL2;
constexpr uint16_t kSchedule = TYPECASE_APPENDED;
const std::string kA10Row = "A10,0,x,4,5,6,7,8,9,10";

INSTANTIATE_TEST_SUITE_P(
    Columns, RecordCheckTest,
    testing::Values(RecordCase{"column count", kA10Row + "\r\n", kSecond, 0, ""},
                    RecordCase{"extra column count", kA10Row + ",11,12\r\n", kSecond, 0, ""},
                    RecordCase{"extra count below columnNum", "A10,0,x,4,5,6,7,8\r\n", kSecond, -1,
                               "0000-00000-HCL9300E"},
                    RecordCase{"unlisted count", kA10Row + ",11\r\n", kSecond, -1,
                               "0000-00000-HCL9300E"},
                    RecordCase{"empty line inside", "A1,0,x,y\r\n\r\nA1,0,x,y\r\n", kSecond, -1,
                               "0000-00000-HCL9300E"},
                    RecordCase{"two line ends at the end", "A1,0,x,y\r\n\r\n", kSecond, -1,
                               "0000-00000-HCL9300E"}),
    [](const auto& info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    FormatKinds, RecordCheckTest,
    testing::Values(
        RecordCase{"empty format kind", ",0,x\r\n", kSecond, -1, "1-00001-HCL9570E"},
        RecordCase{"page 0", "A1(0),0,x,y\r\n", kSecond, -1, "1-00001-HCL9580E"},
        RecordCase{"page not a number", "A1(1x),0,x,y\r\n", kSecond, -1, "1-00001-HCL9580E"},
        RecordCase{"largest page", "A1(100000000),0,x,y\r\n", kSecond, 0, ""},
        RecordCase{"page beyond the largest", "A1(100000001),0,x,y\r\n", kSecond, -1,
                   "1-00001-HCL9580E"},
        RecordCase{"bare id, second generation", "A1,0,x,y\r\n", kSecond, 0, ""},
        RecordCase{"bare id, first generation", "A1,0,x,y\r\n", kFirst, -1, "1-00001-HCL9580E"},
        RecordCase{"bracketed page, first generation", "A1(1),0,x,y\r\n", kFirst, 0, ""},
        RecordCase{"bracketed 2 forbids the bare id", "B,0,x\r\n", kFirst, -1, "1-00001-HCL9580E"},
        RecordCase{"bracketed 2 allows no page", "B(1),0,x\r\n", kSecond, -1, "1-00001-HCL9580E"},
        RecordCase{"report of another version", "C,0,x\r\n", kSecond, -1, "1-00001-HCL9580E"},
        RecordCase{"unknown format kind on record 2", "A1,0,x,y\r\nZ,0,x\r\n", kSecond, -1,
                   "2-00001-HCL9580E"}),
    [](const auto& info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    RowKinds, RecordCheckTest,
    testing::Values(
        RecordCase{"total row", "A1,1,,y\r\n", kSecond, 0, ""},
        RecordCase{"row kind 2", "A1,2,x,y\r\n", kSecond, -1, "1-00002-HCL9600E"},
        RecordCase{"total row the report lacks", "B,1,x\r\n", kSecond, -1, "1-00002-HCL9600E"},
        // The first report whose id begins the format kind decides: A1 has total rows.
        RecordCase{"row kinds of the prefix report", "A10,1,x,4,5,6,7,8,9,10\r\n", kSecond, 0, ""},
        RecordCase{"row kind blank", "A1,,x,y\r\n", kSecond, -1, "1-00002-HCL9590E"},
        RecordCase{"return schedules have no row kind", "A1,2,x,y\r\n", kSchedule, 0, ""}),
    [](const auto& info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    RowsPerPage, RecordCheckTest,
    testing::Values(
        RecordCase{"fourth row of a page", "A1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\n",
                   kSecond, -1, "4-00001-HCL9580E"},
        RecordCase{"rows spread over pages", "A1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\nA1(2),0,a,b\n",
                   kSecond, 0, ""},
        // A page breaks after its total row: a full page and its total row are accepted.
        RecordCase{"full page with its total row",
                   "A1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\nA1(1),1,,b\nA1(2),0,a,b\n", kSecond, 0,
                   ""},
        RecordCase{"detail row after the total row of a full page",
                   "A1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\nA1(1),1,,b\nA1(1),0,a,b\n", kSecond, -1,
                   "5-00001-HCL9580E"},
        RecordCase{"rows without page are not counted", "A1,0,a,b\nA1,0,a,b\nA1,0,a,b\nA1,0,a,b\n",
                   kSecond, 0, ""},
        RecordCase{"return schedules are not counted",
                   "A1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\nA1(1),0,a,b\n", kSchedule, 0, ""}),
    [](const auto& info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Characters, RecordCheckTest,
    testing::Values(
        // Half-width katakana: refused record by record only for the first generation.
        RecordCase{"first generation", "A1(1),0,\xEF\xBD\xB1,y\r\n", kFirst, -1,
                   "0000-00000-HCL9310E"},
        RecordCase{"second generation", "A1,0,\xEF\xBD\xB1,y\r\n", kSecond, 0, ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(EngineTest, UndecodableFileHasNoValidRecord) {
    const std::string definition = dattest::Fixture("reader_vld.xml");
    SetCheck(kSecond, "1.0", definition);
    CLCDOMParser parser;
    ASSERT_TRUE(parser.Initialize());
    ASSERT_TRUE(parser.Parse(definition));
    const std::string csv = m_dir.WriteBytes("HOI999_1.0.csv", "A1,0,\x81\x20,y\r\n");
    EXPECT_EQ(Csv()->ReadFile(csv, &parser), -1);
    EXPECT_EQ(Errors(), "0000-00000-HCL9620E");
}

TEST_F(EngineTest, MissingOrEmptyFileIsAParameterError) {
    const std::string definition = dattest::Fixture("reader_vld.xml");
    SetCheck(kSecond, "1.0", definition);
    CLCDOMParser parser;
    ASSERT_TRUE(parser.Initialize());
    ASSERT_TRUE(parser.Parse(definition));
    for (const std::string& csv :
         {m_dir.str() + "/missing.csv", m_dir.WriteBytes("empty.csv", ""), std::string()}) {
        CLCUtility::ClearErrorInfo();
        EXPECT_EQ(Csv()->ReadFile(csv, &parser), -1) << csv;
        EXPECT_EQ(Errors(), "0000-00000-HCL9230E") << csv;
    }
}

// The numbers of a report (columnNum, columnNumEx, maxOccurs, maxOccursPerTag, bracketed) are
// read with a checked conversion: a value that is no decimal number from 0 to the int range
// breaks the definition (the check fails) instead of saturating or wrapping into a limit.
TEST_F(EngineTest, ReportNumbersOutOfRangeBreakTheDefinition) {
    struct Case {
        const char* attributes;
        bool read;
    };
    const Case cases[] = {
        {R"(columnNum="4" maxOccurs="3" bracketed="1")", true},
        {R"(columnNum="4")", true},  // absent numbers read 0
        {R"(columnNum="4" columnNumEx="6 8" maxOccursPerTag="2147483647")", true},
        {R"(columnNum="-4")", false},
        {R"(columnNum="2147483648")", false},
        {R"(columnNum="4" maxOccurs="99999999999999999999")", false},
        {R"(columnNum="4" columnNumEx="6 x")", false},
        {R"(columnNum="4" maxOccursPerTag="1e3")", false},
        {R"(columnNum="4" bracketed="one")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        CLCUtility::ClearErrorInfo();
        const std::string definition = m_dir.WriteBytes(
            "report_vld.xml",
            std::string(R"(<?xml version="1.0" encoding="UTF-8"?><definition>)") +
                R"(<report id="A1" reportId="HOI999" reportVR="1.0" )" + c.attributes +
                R"(><item id="detail" column="3" meisaiGoukei="0"/>)" + "</report></definition>");
        SetCheck(kSecond, "1.0", definition);
        CLCDOMParser parser;
        ASSERT_TRUE(parser.Initialize());
        ASSERT_TRUE(parser.Parse(definition));
        const std::string csv = m_dir.WriteSjis("HOI999_1.0.csv", "A1,0,x,y\r\n");
        if (c.read) {
            EXPECT_EQ(Csv()->ReadFile(csv, &parser), 0);
        } else {
            EXPECT_THROW(Csv()->ReadFile(csv, &parser), CLCDatFailure);
        }
    }
}

TEST_F(EngineTest, FormatKindMapKeysDropThePage) {
    ASSERT_EQ(ReadCsv("A1(2),0,a,b\r\nA10,0,x,4,5,6,7,8,9,10\r\nA1(3),1,,b\r\n", kSecond,
                      "reader_vld.xml"),
              0);
    const auto kinds = Csv()->GetFormatKubun();
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds.at("A1").columnNum, 4);
    EXPECT_EQ(kinds.at("A1").maxOccurs, 3);
    EXPECT_EQ(Csv()->GetMaxOccursPerTag("A10"), 7);
    EXPECT_EQ(Csv()->GetMaxOccursPerTag("A1"), 0);
    EXPECT_EQ(Csv()->GetRecordCount(), 3);
    EXPECT_EQ(g_nRecordCount, 3);
}

}  // namespace
