// Reading a CSV file's text the way the library splits it, and showing a cell in a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CLCCsvTokenizer.h"
#include "CLICsvConvXML.h"
#include "QuarvelCheckCsv.h"
#include "QuarvelCheckText.h"
#include "tests/CsvTokenCases.h"

namespace {

std::vector<std::vector<std::string>> Values(const QuarvelCheckCsv& csv) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& record : csv.GetRecords()) {
        rows.emplace_back();
        for (const auto& field : record.vecFields) {
            rows.back().emplace_back(field.strValue);
        }
    }
    return rows;
}

TEST(CsvSplit, QuotedFieldKeepsCommasAndLineEndsAndLaterLinesKeepTheirNumbers) {
    QuarvelCheckCsv csv;
    csv.Parse("1,\"3,825,000\",x\r\n2,\"a\nb\",y\n3,,\r\n");
    const std::vector<std::vector<std::string>> expected = {
        {"1", "3,825,000", "x"}, {"2", "a\nb", "y"}, {"3", "", ""}};
    EXPECT_EQ(Values(csv), expected);
    ASSERT_EQ(csv.GetRecords().size(), 3u);
    EXPECT_EQ(csv.GetRecords()[1].nLine, 2u);
    EXPECT_EQ(csv.GetRecords()[2].nLine, 4u);
    EXPECT_EQ(csv.GetRecords()[1].strLineEnd, "\n");
    EXPECT_TRUE(csv.GetRecords()[0].vecFields[1].bQuoted);
    EXPECT_EQ(csv.GetRecords()[0].vecFields[1].strRaw, "\"3,825,000\"");
}

TEST(CsvSplit, LastLineWithoutLineEndAndBlankLinesAreRecords) {
    QuarvelCheckCsv csv;
    csv.Parse("a\r\n\r\nb");
    const std::vector<std::vector<std::string>> expected = {{"a"}, {""}, {"b"}};
    EXPECT_EQ(Values(csv), expected);
    EXPECT_EQ(csv.GetRecords()[2].strLineEnd, "");
}

// The shared table of every CSV reader; the checker shows values untrimmed.
class SharedCases : public testing::TestWithParam<csvcases::TokenCase> {};

TEST_P(SharedCases, SplitsRecordsAndFields) {
    QuarvelCheckCsv csv;
    csv.Parse(GetParam().text);
    auto values = Values(csv);
    for (auto& row : values) {
        for (auto& value : row) {
            value = std::string(CLCCsvTokenizer::Trim(value));
        }
    }
    EXPECT_EQ(values, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Csv, SharedCases, testing::ValuesIn(csvcases::Cases()),
                         [](const auto& info) { return csvcases::TestName(info.param); });

// A closing quote before a space and LF ends the field there: the next line is a record of its
// own, and the quote is no part of any value.
TEST(CsvSplit, ClosingQuoteBeforeSpaceAndLineFeedEndsTheField) {
    QuarvelCheckCsv csv;
    csv.Parse("A1,0,\"x\" \nA1,0,y\n");
    ASSERT_EQ(csv.GetRecords().size(), 2u);
    EXPECT_EQ(csv.GetRecords()[0].vecFields[2].strValue, "x ");
    EXPECT_EQ(csv.GetRecords()[1].nLine, 2u);
    // Written back before CR LF (as fix writes it) the field still ends there.
    const std::string raw(csv.GetRecords()[0].vecFields[2].strRaw);
    EXPECT_EQ(raw, "\"x \"");
    QuarvelCheckCsv again;
    again.Parse("A1,0," + raw + "\r\nA1,0,y\r\n");
    ASSERT_EQ(again.GetRecords().size(), 2u);
    EXPECT_EQ(again.GetRecords()[0].vecFields[2].strValue, "x ");
}

// The library reads the text without its leading white space and line ends: its entry on line 1
// names the first record with something in it.
TEST(CsvSplit, EntriesAreNumberedAsTheLibraryNumbersRecords) {
    QuarvelCheckCsv csv;
    csv.Parse("\r\n \r\nA1,0,a\r\nA1,\"b\r\nc\",d\r\nA1,2,e\r\n");
    ASSERT_EQ(csv.GetRecords().size(), 5u);
    EXPECT_EQ(csv.Value(1, 3), "a");
    EXPECT_EQ(csv.Value(2, 3), "d");
    EXPECT_EQ(csv.Value(3, 3), "e");
    EXPECT_EQ(csv.Value(4, 1), "");
    EXPECT_EQ(csv.RecordForEntry(3)->nLine, 6u);
    EXPECT_EQ(csv.GetRecords()[0].nEntryLine, 0u);
    EXPECT_EQ(csv.GetRecords()[4].nEntryLine, 3u);
}

// End to end: the library's entry for a refused character, on a file that begins with an empty
// line, names the record the value shown comes from.
TEST(CsvSplit, TheValueShownIsTheOneTheLibrarysEntryNames) {
    const std::string path =
        std::string(LUMBRA_TEST_FIXTURES) + "/leading-empty-line/HOI020_4.0.csv";
    const auto result = CLICsvConvXML().CsvCheckToDetailAccountTitle2(path.c_str(), "4.0");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->DetailErrorInfo, "2-00005-HCL8230E");
    QuarvelCheckCsv csv;
    std::string error;
    ASSERT_TRUE(csv.Load(path, error)) << error;
    EXPECT_EQ(csv.Value(2, 5), "株式会社南風物産\uFF71");
    EXPECT_EQ(csv.RecordForEntry(2)->nLine, 3u);
}

// Records are split again when asked for: in any order, far from the start and after quoted
// line ends, each has its own fields, line and number.
TEST(CsvSplit, RecordsAskedForInAnyOrderAreThoseOfOnePass) {
    std::string text = "\r\n";
    std::vector<std::vector<std::string>> expected;
    std::vector<std::size_t> lines;
    std::size_t line = 2;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        if (i % 7 == 3) {
            // A quoted line end, and a closing quote with text after it before LF.
            text += "A" + n + ",\"x\r\ny\",\"z\" \n";
            expected.push_back({"A" + n, "x\r\ny", "z "});
            lines.push_back(line);
            line += 2;
        } else {
            text += "A" + n + "," + n + "\r\n";
            expected.push_back({"A" + n, n});
            lines.push_back(line);
            line += 1;
        }
    }
    QuarvelCheckCsv csv;
    csv.Parse(text);
    const auto records = csv.GetRecords();
    ASSERT_EQ(records.size(), 101u);
    std::vector<std::vector<std::string>> values = Values(csv);
    values.erase(values.begin());
    EXPECT_EQ(values, expected);
    for (const std::size_t i : {99u, 0u, 64u, 3u, 33u, 32u, 31u, 98u, 10u}) {
        const QuarvelCheckCsv::Record record = records[i + 1];
        std::vector<std::string> fields;
        for (const auto& field : record.vecFields) {
            fields.emplace_back(field.strValue);
        }
        EXPECT_EQ(fields, expected[i]) << i;
        EXPECT_EQ(record.nLine, lines[i]) << i;
        EXPECT_EQ(record.nEntryLine, i + 1) << i;
        EXPECT_EQ(csv.Value(i + 1, 1), "A" + std::to_string(i));
    }
    // A search by line moves the iterators as it likes.
    const auto found = std::lower_bound(
        records.begin(), records.end(), lines[50],
        [](const QuarvelCheckCsv::Record& record, std::size_t at) { return record.nLine < at; });
    EXPECT_EQ(found - records.begin(), 51);
    EXPECT_EQ(found->vecFields.front().strValue, "A50");
}

// One line of commas costs no field beyond the limit: the record is refused.
TEST(CsvSplit, ARecordWithMoreFieldsThanAnyFormIsRefused) {
    QuarvelCheckCsv csv;
    std::string error;
    EXPECT_FALSE(csv.Parse("A1,0,x\r\n" + std::string(1000000, ','), error));
    EXPECT_EQ(error, "has more than 256 fields on line 2");
    EXPECT_TRUE(csv.GetRecords().empty());
    EXPECT_TRUE(csv.Parse(std::string(QuarvelCheckCsv::kMaxFields - 1, ','), error));
}

TEST(CsvDecode, EncodingIsTakenFromTheBytes) {
    struct Case {
        std::string bytes;
        bool decodes;
        QuarvelCheckCsv::Encoding encoding;
        std::string text;
    };
    const Case cases[] = {
        {"\x82\xa0,1\r\n", true, QuarvelCheckCsv::Encoding::kWindows31j, "あ,1\r\n"},
        {"\xe3\x81\x82,1\r\n", true, QuarvelCheckCsv::Encoding::kUtf8, "あ,1\r\n"},
        {"\xef\xbb\xbf\xe3\x81\x82", true, QuarvelCheckCsv::Encoding::kUtf8WithBom, "あ"},
        {"plain,1\r\n", true, QuarvelCheckCsv::Encoding::kWindows31j, "plain,1\r\n"},
        // a lone lead byte on line 2 is neither
        {"a\r\n\x82\r\n", false, QuarvelCheckCsv::Encoding::kWindows31j, ""},
        {"\xef\xbb\xbf\x82\xa0", false, QuarvelCheckCsv::Encoding::kWindows31j, ""},
    };
    for (const Case& c : cases) {
        std::string text, error;
        QuarvelCheckCsv::Encoding encoding = QuarvelCheckCsv::Encoding::kWindows31j;
        EXPECT_EQ(QuarvelCheckCsv::Decode(c.bytes, text, encoding, error), c.decodes) << c.bytes;
        if (c.decodes) {
            EXPECT_EQ(encoding, c.encoding) << c.bytes;
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_NE(error.find("line"), std::string::npos) << error;
        }
    }
}

TEST(CellShown, ControlCharactersAreEscapedAndLongValuesCutAtFortyCharacters) {
    const std::string forty(40, 'x');
    std::string kana40;
    for (int i = 0; i < 40; ++i) {
        kana40 += "あ";  // three bytes each: the limit counts characters
    }
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"2800000円", "2800000円"},          {"a\tb\r\nc", "a\\tb\\r\\nc"},
        {std::string("\x01z", 2), "\\x01z"}, {forty, forty},
        {forty + "y", forty + "…"},          {kana40 + "ん", kana40 + "…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuarvelCheckText::Shown(c.value), c.shown);
    }
}

TEST(Windows31j, OnlyTextThatReadsBackUnchangedIsEncoded) {
    EXPECT_EQ(QuarvelCheckText::ToWindows31j("ア,１"), std::string("\x83\x41,\x82\x50"));
    EXPECT_FALSE(QuarvelCheckText::ToWindows31j("𠮷"));
    EXPECT_FALSE(QuarvelCheckText::ToWindows31j("😀"));
    // Characters the converter maps one way only, or drops: no form that reads back as them.
    for (const char* text : {"¥", "ヷ", "ヺ", "a\u200Bb"}) {
        EXPECT_FALSE(QuarvelCheckText::ToWindows31j(text)) << text;
    }
    // Of two byte forms the one that reads back is written (U+3231 as 0x878A).
    EXPECT_EQ(QuarvelCheckText::ToWindows31j("㈱"), std::string("\x87\x8A"));
    EXPECT_EQ(QuarvelCheckText::FirstCharacterWithoutWindows31j("a😀"), "U+1F600 😀");
}

}  // namespace
