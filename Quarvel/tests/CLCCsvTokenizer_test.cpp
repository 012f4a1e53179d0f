// The library's CSV tokenizer: the shared table of cases, the physical lines records begin on,
// and the field limit of a record.
#include "CLCCsvTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/CsvTokenCases.h"

namespace {

using csvcases::Records;

// What one run of the tokenizer gave. On a refusal, the records completed before it stay in the
// lists.
struct Tokenized {
    Records records;
    std::vector<std::size_t> lines;  // the line each record begins on
    bool refused = false;
};

// Runs of unquoted fields are read with UnquotedFields (`room` at a time, 0 for none), the
// rest with Next, as the statement reader does.
Tokenized Tokenize(std::string_view text, CLCCsvTokenizer::Policy policy, std::size_t room = 0) {
    Tokenized result;
    CLCCsvTokenizer tokenizer(text, policy);
    CLCCsvTokenizer::Field field;
    std::string scratch;
    std::vector<std::string> record;
    std::size_t ends[4];
    for (;;) {
        bool recordEnded = false;
        const std::size_t first = tokenizer.Position();
        const std::size_t count = tokenizer.UnquotedFields(ends, room, recordEnded);
        for (std::size_t i = 0, begin = first; i < count; begin = ends[i++] + 1) {
            const std::string_view value = text.substr(begin, ends[i] - begin);
            record.emplace_back(policy.bTrimValues ? CLCCsvTokenizer::Trim(value) : value);
        }
        if (recordEnded) {
            result.records.push_back(std::move(record));
            result.lines.push_back(tokenizer.RecordLine());
            record.clear();
        }
        if (count != 0) {
            continue;
        }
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

TEST_P(SharedCases, SplitsRecordsAndFieldsInRunsOfUnquotedFields) {
    for (const std::size_t room : {1, 2, 4}) {
        EXPECT_EQ(Tokenize(GetParam().text, {}, room).records, GetParam().records) << room;
    }
}

INSTANTIATE_TEST_SUITE_P(Csv, SharedCases, testing::ValuesIn(csvcases::Cases()),
                         [](const auto& info) { return csvcases::TestName(info.param); });

// With trimming off, the space before the quote makes it ordinary text, so the comma inside splits
// too. The line gives three fields: space, quote, a; then b, quote, space; then c.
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
    // Columns count from 1, so the third field reports 3.
    EXPECT_EQ(field.nColumn, 3u);
    EXPECT_EQ(tokenizer.Next(field), CLCCsvTokenizer::Step::End);
}

TEST(CsvTokenizer, RecordsKnowTheLineTheyBeginOnAfterLineEndsInsideQuotes) {
    for (const std::size_t room : {0, 1, 4}) {
        const Tokenized result = Tokenize("\n\"a\nb\r\nc\rd\",e\r\nf\n", {}, room);
        EXPECT_EQ(result.records, (Records{{""}, {"a\nb\r\nc\rd", "e"}, {"f"}}));
        EXPECT_EQ(result.lines, (std::vector<std::size_t>{1, 2, 6}));
    }
}

TEST(CsvTokenizer, ARecordWithMoreFieldsThanAllowedIsRefusedWithoutReadingOn) {
    const std::string commas(1000000, ',');
    for (const std::size_t room : {0, 2, 4}) {
        const Tokenized wide = Tokenize("a,b\n" + commas + "\nc\n", {.nMaxFields = 3}, room);
        EXPECT_TRUE(wide.refused);
        EXPECT_EQ(wide.records, (Records{{"a", "b"}}));
        const Tokenized fits = Tokenize("a,b,c\n", {.nMaxFields = 3}, room);
        EXPECT_FALSE(fits.refused);
        EXPECT_EQ(fits.records, (Records{{"a", "b", "c"}}));
    }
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

// What a reader sees of a text cut into two pieces at `cut`: each field's value, whether it
// ended its record, and the tokenizer's position, line and record after it (offsets in the
// whole text). Runs of unquoted fields (`room` at a time, 0 for none) show the tokenizer only
// after their last field.
std::vector<std::string> ReadInTwoPieces(std::string_view text, std::size_t cut, std::size_t room) {
    std::vector<std::string> seen;
    std::size_t offset = 0;
    std::size_t fieldsRead = 0;
    std::string scratch;
    const auto state = [&](const CLCCsvTokenizer& tokenizer) {
        return " @" + std::to_string(offset + tokenizer.Position()) + " line " +
               std::to_string(tokenizer.Line()) + " record " +
               std::to_string(tokenizer.RecordLine()) + "/" +
               std::to_string(offset + tokenizer.RecordOffset()) + "/" +
               std::to_string(tokenizer.RecordCount());
    };
    for (const bool final : {false, true}) {
        const std::string_view piece = final ? text.substr(offset) : text.substr(0, cut);
        CLCCsvTokenizer tokenizer(piece, {}, final, fieldsRead);
        CLCCsvTokenizer::Field field;
        std::size_t ends[4];
        for (;;) {
            bool recordEnded = false;
            const std::size_t first = tokenizer.Position();
            const std::size_t count = tokenizer.UnquotedFields(ends, room, recordEnded);
            for (std::size_t i = 0, begin = first; i < count; begin = ends[i++] + 1) {
                const bool last = recordEnded && i + 1 == count;
                seen.push_back(
                    std::string(CLCCsvTokenizer::Trim(piece.substr(begin, ends[i] - begin))) +
                    (last ? " |" : " ,"));
                fieldsRead = last ? 0 : fieldsRead + 1;
            }
            if (count != 0) {
                seen.back() += state(tokenizer);
                continue;
            }
            const CLCCsvTokenizer::Step step = tokenizer.Next(field);
            if (step != CLCCsvTokenizer::Step::Field) {
                seen.push_back("step " + std::to_string(static_cast<int>(step)) + state(tokenizer));
                break;
            }
            seen.push_back(std::string(tokenizer.Value(field, scratch)) +
                           (field.bLastOfRecord ? " |" : " ,") + state(tokenizer));
            fieldsRead = field.bLastOfRecord ? 0 : fieldsRead + 1;
        }
        offset += tokenizer.Position();
    }
    return seen;
}

// Drops what a run does not show: the tokenizer after a field that is not the last of its run.
void KeepStatesOf(const std::vector<std::string>& runs, std::vector<std::string>& fields) {
    ASSERT_EQ(runs.size(), fields.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].find(" @") == std::string::npos) {
            fields[i].erase(std::min(fields[i].find(" @"), fields[i].size()));
        }
    }
}

// Random numbers for the texts below, the same on every run.
class Random {
public:
    explicit Random(unsigned seed) : m_seed(seed) {}
    unsigned Below(unsigned bound) {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 16) % bound;
    }

private:
    unsigned m_seed;
};

// The text cut at `cut` reads the same in runs of `room` fields as field by field.
void ExpectRunsReadAsNext(const std::string& text, std::size_t cut,
                          std::initializer_list<std::size_t> rooms) {
    const std::vector<std::string> fields = ReadInTwoPieces(text, cut, 0);
    for (const std::size_t room : rooms) {
        const std::vector<std::string> runs = ReadInTwoPieces(text, cut, room);
        std::vector<std::string> expected = fields;
        KeepStatesOf(runs, expected);
        ASSERT_EQ(runs, expected) << testing::PrintToString(text) << " cut at " << cut << ", room "
                                  << room;
    }
}

// Runs of unquoted fields are read as Next reads them, field by field, whatever the text and
// wherever a piece ends: quotes at and after a field's first byte, every line end, NUL, blanks
// that are trimmed, characters of several bytes, and a cut anywhere, in a character too.
TEST(CsvTokenizer, RunsOfUnquotedFieldsReadAsNextDoesWhereverThePieceEnds) {
    using namespace std::string_literals;
    const std::string alphabet[] = {",",   "\"",           "\r",           "\n", " ", "a",
                                    "\0"s, "\xE3\x80\x80", "\xE7\xA7\x91", ",",  "a"};
    Random random(12345);
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        const unsigned length = random.Below(24);
        for (unsigned i = 0; i < length; ++i) {
            text += alphabet[random.Below(std::size(alphabet))];
        }
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            ExpectRunsReadAsNext(text, cut, {1, 3});
        }
    }
}

// The same for texts longer than the 64 bytes whose field ends are found together: fields that
// end on either side of such a block's edge, fields longer than a block, and blocks without
// any end at all.
TEST(CsvTokenizer, RunsOfUnquotedFieldsReadAsNextDoesOverLongTexts) {
    using namespace std::string_literals;
    const std::string alphabet[] = {",", "\"", "\r", "\n", " ", "\0"s, "\xE7\xA7\x91", "\r\n"};
    Random random(54321);
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        const unsigned length = 60 + random.Below(200);
        // Mostly plain bytes, so that fields of every length up to a few blocks come up.
        const unsigned plainRun = 1 + random.Below(90);
        while (text.size() < length) {
            text += random.Below(plainRun) == 0 ? alphabet[random.Below(std::size(alphabet))] : "a";
        }
        for (const std::size_t cut : {text.size() / 3, text.size()}) {
            ExpectRunsReadAsNext(text, cut, {1, 4});
        }
    }
}

}  // namespace
