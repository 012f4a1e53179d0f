#include "Xbrl/CLCCsvFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "CLCMacOSNative.h"

#include "XbrlTestSupport.h"
#include "tests/CsvTokenCases.h"

using namespace xbrltest;

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvFileParse, FollowsTheServicesReadingOfQuotesAndLineEnds) {
    struct Case {
        const char* what;
        // The ideographic space is a literal of its own because a letter a straight after \x80
        // would be read as one more hex digit.
        std::string text;
        // An empty line is a row with one empty field, while an empty text has no row at all.
        Rows rows;
    } cases[] = {
        {"quoted comma, CR LF", "a,\"b,c\",d\r\n", {{"a", "b,c", "d"}}},
        {"doubled quote stays two quotes", "\"a\"\"b\"\n", {{"a\"\"b"}}},
        {"closing quote before space and line feed", "\"ab\" \nx\n", {{"ab"}, {"x"}}},
        {"closing quote before text keeps the field open", "\"ab\"x,y\nz", {{"ab\"x,y\nz"}}},
        {"quote inside an unquoted field", "a\"b,c\n", {{"a\"b", "c"}}},
        {"final line end adds no row, empty line does", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"lone carriage return ends a row", "a\rb", {{"a"}, {"b"}}},
        {"open quote runs to the end", "\"open\nline\n", {{"open\nline"}}},
        {"ideographic and ASCII spaces are trimmed",
         "\xE3\x80\x80"
         "a ,b\n",
         {{"a", "b"}}},
        {"trailing comma gives an empty field", "a,\n", {{"a", ""}}},
        {"empty text", "", {}},
    };
    // A quote closes its field only when nothing but spaces stands between it and the comma or
    // line end. So "ab"x,y does not end at the second quote, and the comma and line feed after it
    // stay in the one field.
    for (const auto& c : cases) {
        CLCCsvFile csv;
        ASSERT_TRUE(csv.ParseCsvData(c.text.c_str())) << c.what;
        EXPECT_EQ(RowsOf(csv), c.rows) << c.what;
    }
}

// Each field is moved down behind the one before it, over the separators and trimmed spaces
// read so far, a distance that may be shorter than the field: at every distance a field of
// every length keeps its bytes and leaves the text after it as it was.
TEST(CsvFileParse, FieldsOfEveryLengthKeepTheirBytesWhenMovedDown) {
    const auto pattern = [](size_t length, size_t seed) {
        std::string field;
        for (size_t i = 0; i < length; ++i) {
            field += static_cast<char>('a' + (seed * 7 + i) % 26);
        }
        return field;
    };
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t distance = 0; distance <= 18; ++distance) {
            // Empty fields before it, and a trimmed space for an odd distance.
            const std::string before(distance / 2, ',');
            const std::string space(distance % 2, ' ');
            const std::string field = pattern(length, distance);
            const std::string next = pattern(length + 3, distance + 1);
            CLCCsvFile csv;
            ASSERT_TRUE(csv.ParseCsvData(before + space + field + "," + next + "\n"));
            std::vector<std::string> expected(distance / 2);
            expected.push_back(field);
            expected.push_back(next);
            ASSERT_EQ(RowsOf(csv), Rows{expected}) << length << " bytes, " << distance << " down";
        }
    }
}

class SharedCases : public testing::TestWithParam<csvcases::TokenCase> {};

// The shared table of every CSV reader, through the piece-wise parse.
TEST_P(SharedCases, SplitsRecordsAndFields) {
    CLCCsvFile csv;
    ASSERT_TRUE(csv.ParseCsvData(std::string_view(GetParam().text)));
    EXPECT_EQ(RowsOf(csv), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Csv, SharedCases, testing::ValuesIn(csvcases::Cases()),
                         [](const auto& info) { return csvcases::TestName(info.param); });

// The file's text arrives a piece at a time: wherever the pieces break, and byte by byte, the
// rows are those of the whole text.
class PieceReader : public CLCCsvFile {
public:
    Rows Read(const std::vector<std::string_view>& pieces) {
        for (const std::string_view piece : pieces) {
            ParsePiece(piece);
        }
        ParseAvailable(true);
        // The buffer is cut to the write position of the parse, so that bytes beyond the last one
        // written cannot show up in the rows.
        m_strCsvData.resize(m_state.write);
        return RowsOf(*this);
    }
};

TEST_P(SharedCases, SplitsTheSameWhereverThePiecesBreak) {
    const std::string_view text = GetParam().text;
    // The cuts at 0 and at the full size are included, so an empty first piece and an empty last
    // piece are covered too.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        EXPECT_EQ(PieceReader().Read({text.substr(0, cut), text.substr(cut)}), GetParam().records)
            << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        bytes.push_back(text.substr(i, 1));
    }
    EXPECT_EQ(PieceReader().Read(bytes), GetParam().records);
}

TEST(CsvFileRead, DecodesWindows31J) {
    TempFolder folder;
    const std::string path = folder.WriteSjis("a.csv", "A,BS\r\n株式会社①,ｶﾅ\r\n");
    CLCCsvFile csv;
    ASSERT_TRUE(csv.ReadCsvFile(path));
    EXPECT_EQ(RowsOf(csv), (Rows{{"A", "BS"}, {"株式会社①", "ｶﾅ"}}));
    EXPECT_EQ(csv.GetLineCount(), 2u);
}

// A file larger than the piece the reader takes at a time (256 KiB) reads as the same text
// parsed whole, also where a two-byte character has its lead byte as a piece's last byte.
TEST(CsvFileRead, FileOfSeveralPiecesReadsAsOneText) {
    constexpr size_t kPiece = 256 * 1024;
    TempFolder folder;
    for (const size_t pad : {kPiece - 2, kPiece - 1, kPiece}) {
        const std::string text =
            std::string(pad, 'a') + "株式,b\r\n" + std::string(kPiece, 'c') + ",ｶﾅ\r\nd\r\n";
        const std::optional<std::string> bytes = CLCMacOSNative::encodeSJIS(text);
        ASSERT_TRUE(bytes);
        CLCCsvFile read;
        ASSERT_TRUE(read.ReadCsvFile(folder.WriteBytes("big.csv", *bytes))) << pad;
        CLCCsvFile parsed;
        ASSERT_TRUE(parsed.ParseCsvData(text));
        EXPECT_EQ(RowsOf(read), RowsOf(parsed)) << pad;
        EXPECT_EQ(read.GetLineCount(), 3u) << pad;
    }
}

// Whether every character read was accepted by the character check is the decoder's word, and
// only for text the decoder wrote: text added otherwise, a file with a refused character and a
// file that is not Windows-31J leave it false.
TEST(CsvFileRead, KnowsWhetherTheDecoderAcceptedEveryCharacter) {
    TempFolder folder;
    const std::string accepted = folder.WriteSjis("ok.csv", "科目,1\r\n①,Ａ\r\n");
    CLCCsvFile csv;
    EXPECT_FALSE(csv.AllKorinDecoded()) << "nothing read";
    ASSERT_TRUE(csv.ReadCsvFile(accepted));
    EXPECT_TRUE(csv.AllKorinDecoded());
    ASSERT_TRUE(csv.ParseCsvData("a\n"));
    EXPECT_FALSE(csv.AllKorinDecoded()) << "parsed text added";
    ASSERT_TRUE(csv.ReadCsvFile(accepted));
    csv.AppendRow({"a"});
    EXPECT_FALSE(csv.AllKorinDecoded()) << "a row added";
    ASSERT_TRUE(csv.ReadCsvFile(accepted.c_str(), 0, CLCCsvFile::kMaxTextBytes));
    EXPECT_TRUE(csv.IsBeyondLimits());
    EXPECT_TRUE(csv.AllKorinDecoded()) << "stopped at the row limit";
    ASSERT_TRUE(csv.ReadCsvFile(folder.WriteSjis("kana.csv", "科目,ｶﾅ\r\n")));
    EXPECT_FALSE(csv.AllKorinDecoded()) << "half-width katakana";
    ASSERT_TRUE(csv.ReadCsvFile(folder.WriteBytes("bad.csv", "a,\x82\n")));
    EXPECT_FALSE(csv.AllKorinDecoded()) << "not Windows-31J";
}

TEST(CsvFileRead, UnusableFilesAreTheGenericErrorAndUndecodableOnesHaveNoRows) {
    TempFolder folder;
    const std::string empty = folder.WriteBytes("empty.csv", "");
    // A pipe is refused at once, not waited on for a writer.
    const std::string pipe = folder.File("pipe.csv");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path :
         {empty, folder.File("missing.csv"), folder.File("missing.csv/inner.csv"), folder.path(),
          pipe, std::string()}) {
        CLCUtility::AddCsvErrorInfo(1, 1, "HCL0000E");
        CLCCsvFile csv;
        EXPECT_FALSE(csv.ReadCsvFile(path)) << path;
        EXPECT_EQ(TakeErrors(), "0000-00000-HCL9560E") << path;
    }
    EXPECT_FALSE(CLCCsvFile().ReadCsvFile(static_cast<const char*>(nullptr)));
    TakeErrors();

    CLCCsvFile undecodable;
    EXPECT_TRUE(undecodable.ReadCsvFile(folder.WriteBytes("bad.csv", "a,\x82\n")));
    EXPECT_EQ(undecodable.GetLineCount(), 0u);

    // A NUL byte is a character of its field (for the character check to refuse), not the end
    // of the text.
    CLCCsvFile withZero;
    EXPECT_TRUE(
        withZero.ReadCsvFile(folder.WriteBytes("zero.csv", std::string("a,b\nc\0d\ne\n", 10))));
    EXPECT_EQ(RowsOf(withZero), (Rows{{"a", "b"}, {std::string("c\0d", 3)}, {"e"}}));
    EXPECT_EQ(TakeErrors(), "");
}

}  // namespace
