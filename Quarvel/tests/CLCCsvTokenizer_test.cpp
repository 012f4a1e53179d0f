// The library's CSV tokenizer: the shared table of cases, the physical lines records begin on,
// and the field limit of a record.
#include "CLCCsvTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/CsvTokenCases.h"

namespace {

using csvcases::Records;

struct Tokenized {
    Records records;
    std::vector<std::size_t> lines;  // the line each record begins on
    bool refused = false;
};

Tokenized Tokenize(std::string_view text, CLCCsvTokenizer::Policy policy) {
    Tokenized result;
    CLCCsvTokenizer tokenizer(text, policy);
    CLCCsvTokenizer::Field field;
    std::string scratch;
    std::vector<std::string> record;
    for (;;) {
        const CLCCsvTokenizer::Step step = tokenizer.Next(field);
        if (step != CLCCsvTokenizer::Step::Field) {
            result.refused = step == CLCCsvTokenizer::Step::TooManyFields;
            return result;
        }
        record.emplace_back(tokenizer.Value(field, scratch));
        if (field.bLastOfRecord) {
            result.records.push_back(std::move(record));
            result.lines.push_back(tokenizer.RecordLine());
            record.clear();
        }
    }
}

class SharedCases : public testing::TestWithParam<csvcases::TokenCase> {};

TEST_P(SharedCases, SplitsRecordsAndFields) {
    EXPECT_EQ(Tokenize(GetParam().text, {}).records, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Csv, SharedCases, testing::ValuesIn(csvcases::Cases()),
                         [](const auto& info) { return csvcases::TestName(info.param); });

TEST(CsvTokenizer, RawFieldsKeepQuotesAndUntrimmedValuesKeepSpaces) {
    CLCCsvTokenizer tokenizer(" \"a,b\" ,c\r\n", {.bTrimValues = false});
    CLCCsvTokenizer::Field field;
    std::string scratch;
    ASSERT_EQ(tokenizer.Next(field), CLCCsvTokenizer::Step::Field);
    // A quote that is not the field's first byte opens nothing.
    EXPECT_FALSE(field.bQuoted);
    EXPECT_EQ(field.raw, " \"a");
    ASSERT_EQ(tokenizer.Next(field), CLCCsvTokenizer::Step::Field);
    EXPECT_EQ(tokenizer.Value(field, scratch), "b\" ");
    ASSERT_EQ(tokenizer.Next(field), CLCCsvTokenizer::Step::Field);
    EXPECT_EQ(field.raw, "c");
    EXPECT_TRUE(field.bLastOfRecord);
    EXPECT_EQ(field.lineEnd, "\r\n");
    EXPECT_EQ(field.nColumn, 3u);
    EXPECT_EQ(tokenizer.Next(field), CLCCsvTokenizer::Step::End);
}

TEST(CsvTokenizer, RecordsKnowTheLineTheyBeginOnAfterLineEndsInsideQuotes) {
    const Tokenized result = Tokenize("\n\"a\nb\r\nc\rd\",e\r\nf\n", {});
    EXPECT_EQ(result.records, (Records{{""}, {"a\nb\r\nc\rd", "e"}, {"f"}}));
    EXPECT_EQ(result.lines, (std::vector<std::size_t>{1, 2, 6}));
}

TEST(CsvTokenizer, ARecordWithMoreFieldsThanAllowedIsRefusedWithoutReadingOn) {
    const std::string commas(1000000, ',');
    const Tokenized wide = Tokenize("a,b\n" + commas + "\nc\n", {.nMaxFields = 3});
    EXPECT_TRUE(wide.refused);
    EXPECT_EQ(wide.records, (Records{{"a", "b"}}));
    const Tokenized fits = Tokenize("a,b,c\n", {.nMaxFields = 3});
    EXPECT_FALSE(fits.refused);
    EXPECT_EQ(fits.records, (Records{{"a", "b", "c"}}));
}

// The end of a field is looked for eight bytes at a time: wherever in a word the separator or
// line end stands, and whatever bytes stand before it (bytes below '-' that end nothing, the
// borrow a zero byte leaves, bytes of other characters), the field ends there and nowhere else.
TEST(CsvTokenizer, AFieldEndsAtItsSeparatorWhereverItStandsInAWord) {
    using namespace std::string_literals;
    const std::string fillers[] = {"a", " ", "\"",   "\t",           "\0"s,
                                   "+", "-", "\0-"s, "\xE3\x80\x80", "\xFF"};
    const std::pair<const char*, bool> ends[] = {
        {",", false}, {"\n", true}, {"\r\n", true}, {"\r", true}};
    for (const std::string& filler : fillers) {
        for (std::size_t length = 0; length <= 17; ++length) {
            // The first byte stays plain, so that a quote never opens a field.
            std::string first = "x";
            std::string second = "y";
            for (std::size_t i = 0; i < length; ++i) {
                first += filler[i % filler.size()];
                second += filler[(i + 1) % filler.size()];
            }
            for (const auto& [end, newRecord] : ends) {
                const Records expected =
                    newRecord ? Records{{first}, {second}} : Records{{first, second}};
                const Tokenized result = Tokenize(first + end + second, {.bTrimValues = false});
                ASSERT_EQ(result.records, expected)
                    << "filler " << testing::PrintToString(filler) << ", length " << length
                    << ", end " << testing::PrintToString(std::string(end));
            }
        }
    }
}

}  // namespace
