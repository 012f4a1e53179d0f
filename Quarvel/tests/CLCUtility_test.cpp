/*
 * Checks how entries for the error list are written, collected and limited, which characters a
 * text may hold, and how codes lead to their messages. Entries gather in the shared list
 * g_mlErrors, and the shared g_nRecordCount decides how wide their line numbers are, so the tests
 * on the list run in a fixture that resets both. The Add functions append to that list, and
 * GetError then sorts it, drops duplicates, applies the count and size limits and joins the rest
 * with commas. The character tests keep no state: they compare the verdict on a text with expected
 * ranges, at many positions and lengths. The last test ties the row numbers of the message table
 * to its ids.
 */
#include "CLCUtility.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/unistr.h>

#include "CLCErrorInfo.h"
#include "CLCMessageCatalog.h"
#include "DatMsgTable.h"

namespace {

// The list and the record count outlive a single test, so both are reset on the way in and on the
// way out. A count of 0 is the starting state that the tests rely on: line numbers then get four
// digits, and parameter errors lose their number.
class ErrorListTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLCUtility::ClearErrorInfo();
        g_nRecordCount = 0;
    }
    void TearDown() override {
        CLCUtility::ClearErrorInfo();
        g_nRecordCount = 0;
    }
};

struct EntryCase {
    int64_t recordCount;
    const char* line;
    const char* column;
    const char* code;
    const char* expected;
};

// The line number is padded to the number of digits in the record count, so 250 records turn "12"
// into "012" and 123456 records turn "7" into "000007". A count of 0 gives four digits, and the
// column gets five in either case. Line "9999" marks a parameter error, whose column is the
// parameter's number: it is kept when there is a count and becomes zeros when there is none. Line
// zero is written "0000" even where the count asks for three digits.
TEST_F(ErrorListTest, EntryPaddingFollowsRecordCount) {
    const EntryCase cases[] = {
        {0, "12", "3", "HCL9620E", "0012-00003-HCL9620E"},
        {0, "9999", "4", "HCL9250E", "0000-00000-HCL9250E"},                // parameter error
        {0, "123456", "12345678", "HCL9620E", "123456-12345678-HCL9620E"},  // never cut to width
        {0, nullptr, nullptr, nullptr, "0000-00000-"},
        {0, "", "", "HCL9560E", "0000-00000-HCL9560E"},
        {250, "12", "3", "HCL9620E", "012-00003-HCL9620E"},
        {250, "9999", "4", "HCL9250E", "9999-00004-HCL9250E"},  // keeps its parameter number
        {250, "0", "0", "HCL9300E", "0000-00000-HCL9300E"},
        {250, "0000", "1", "HCL9300E", "0000-00001-HCL9300E"},
        {5, "3", "1", "HCL9300E", "3-00001-HCL9300E"},
        {123456, "7", "1", "HCL9300E", "000007-00001-HCL9300E"},
        // 31 bytes at most.
        {0, "1234567890", "1234567890", "HCL9620E", "1234567890-1234567890-HCL9620E"},
        {0, "12345678901", "1234567890", "HCL9620E", "12345678901-1234567890-HCL9620E"},
        {0, "123456789012", "1234567890", "HCL9620E", "123456789012-1234567890-HCL9620"},
    };
    for (const EntryCase& c : cases) {
        // Has to be set before the entry is built, because the same three inputs give different
        // text under another count.
        g_nRecordCount = c.recordCount;
        CLCErrorInfo info;
        info.SetInfo(c.line, c.column, c.code);
        EXPECT_EQ(info.GetErrorInfo(), c.expected)
            << "records " << c.recordCount << ", line " << (c.line ? c.line : "(null)")
            << ", column " << (c.column ? c.column : "(null)");
    }
}

TEST_F(ErrorListTest, AddOverloadsWriteNumbersInDecimal) {
    // The braces make the arguments int64_t, which selects the overloads taking numbers instead of
    // text.
    CLCUtility::AddCsvErrorInfo(int64_t{12}, int64_t{3}, "HCL9620E");
    CLCUtility::AddCsvErrorInfo(int64_t{7}, "00002", "HCL9300E");
    CLCUtility::AddCsvErrorInfo("1", "1", "HCL9310E");
    CLCUtility::AddParamErrorInfoDefinition(2, "HCL9250E");
    CLCUtility::AddParamErrorInfoDefinition("HCL9950E");
    EXPECT_EQ(g_mlErrors, (std::vector<std::string>{"0012-00003-HCL9620E", "0007-00002-HCL9300E",
                                                    "0001-00001-HCL9310E", "0000-00000-HCL9250E",
                                                    "0000-00000-HCL9950E"}));

    g_nRecordCount = 250;
    // The five entries from above are still in the list, and the comparison below is against the
    // whole list.
    CLCUtility::ClearErrorInfo();
    CLCUtility::AddParamErrorInfoDefinition(4, "HCL9250E");
    CLCUtility::AddCsvErrorInfo(int64_t{0}, int64_t{0}, "HCL9300E");
    EXPECT_EQ(g_mlErrors, (std::vector<std::string>{"9999-00004-HCL9250E", "0000-00000-HCL9300E"}));
}

// GetError changes the stored list as well as returning text: the three entries added here leave
// two behind, in sorted order.
TEST_F(ErrorListTest, DetailErrorInfoIsSortedUniqueAndCommaJoined) {
    EXPECT_EQ(CLCUtility::GetError(), "");

    CLCUtility::AddCsvErrorInfo(int64_t{3}, int64_t{1}, "HCL9620E");
    CLCUtility::AddCsvErrorInfo(int64_t{1}, int64_t{2}, "HCL9620E");
    CLCUtility::AddCsvErrorInfo(int64_t{3}, int64_t{1}, "HCL9620E");
    EXPECT_EQ(CLCUtility::GetError(), "0001-00002-HCL9620E,0003-00001-HCL9620E");
    EXPECT_EQ(g_mlErrors, (std::vector<std::string>{"0001-00002-HCL9620E", "0003-00001-HCL9620E"}));

    // Entries added later go behind the sorted ones until the next GetError.
    CLCUtility::AddCsvErrorInfo(int64_t{0}, int64_t{9}, "HCL9620E");
    // By its text this entry belongs at the front, so finding it at the back shows that adding
    // does not sort.
    EXPECT_EQ(g_mlErrors.back(), "0000-00009-HCL9620E");
    EXPECT_EQ(CLCUtility::GetError(),
              "0000-00009-HCL9620E,0001-00002-HCL9620E,0003-00001-HCL9620E");
}

// Entries collected before the exception are discarded, so the result holds the exception entry
// alone.
TEST_F(ErrorListTest, ExceptionEntryReplacesTheWholeList) {
    CLCUtility::AddCsvErrorInfo(int64_t{1}, int64_t{1}, "HCL9620E");
    CLCUtility::AddCsvErrorInfo(int64_t{2}, int64_t{1}, "HCL9620E");
    CLCUtility::AddOtherExceptionErrorInfo();
    EXPECT_EQ(g_mlErrors, std::vector<std::string>{"0000-00000-HCL9560E"});
    EXPECT_EQ(CLCUtility::GetError(), "0000-00000-HCL9560E");
}

TEST_F(ErrorListTest, CountLimitKeepsTheFirst100000EntriesAndAddsTheMarker) {
    // 100,001 distinct entries of 19 bytes: 2,000,000 bytes with commas, under the size limit.
    for (int64_t i = 0; i <= 100000; ++i) {
        CLCUtility::AddCsvErrorInfo(i / 10000, i % 10000, "HCL9620E");
    }
    const std::string detail = CLCUtility::GetError();
    // 100,000 entries of 19 bytes, each with its comma, and then the marker without one. The
    // marker comes on top of the 100,000.
    EXPECT_EQ(detail.size(), 100000u * 20 + 19);
    EXPECT_EQ(detail.substr(0, 20), "0000-00000-HCL9620E,");
    // The last 39 bytes are one entry, a comma and the marker. Sorted by its text the marker would
    // stand near the front, so it has to be added after the sorting.
    EXPECT_EQ(detail.substr(detail.size() - 39), "0009-09999-HCL9620E,0000-00000-HCL9920E");
    EXPECT_EQ(detail.find("0010-00000-HCL9620E"), std::string::npos);
}

TEST_F(ErrorListTest, SizeLimitCutsAtAWholeEntry) {
    // Entries of 31 bytes; 2,097,152 / 32 = 65,536 fit exactly with their commas.
    char column[32];
    // 70,000 entries exceed the size limit but stay below the count limit of 100,000, so the size
    // alone decides here.
    for (int i = 0; i < 70000; ++i) {
        std::snprintf(column, sizeof column, "%012d", i);
        // Line, column and code would give 6 + 1 + 12 + 1 + 14 = 34 bytes. The cut at 31 leaves
        // three of the six X, and the comma makes it 32 bytes per entry.
        CLCUtility::AddCsvErrorInfo("000001", column, "HCL9620EXXXXXX");
    }
    const std::string detail = CLCUtility::GetError();
    const std::string marker = "0000-00000-HCL9920E";
    // Stops the test here if the text is too short, since the unsigned subtraction below would
    // wrap around and substr would throw.
    ASSERT_GE(detail.size(), marker.size());
    EXPECT_EQ(detail.substr(detail.size() - marker.size()), marker);
    // Still ends with the comma that stood before the marker, which is why its size must be a
    // multiple of 32. The marker itself is not counted against the limit.
    const std::string kept = detail.substr(0, detail.size() - marker.size());
    EXPECT_LE(kept.size(), 2097152u);
    EXPECT_EQ(kept.size() % 32, 0u) << "cut inside an entry";
    EXPECT_EQ(kept.size() / 32, 65536u);
    EXPECT_EQ(kept.substr(0, 32), "000001-000000000000-HCL9620EXXX,");
}

TEST(KorinCharacters, AcceptedRangesAreExact) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // An accepted text may hold several characters, as all of them must pass; a refused one needs
    // just one bad character. Many refused cases lie directly beside a bound, such as U+009F
    // before U+00A0 and U+FF66 after U+FF65.
    const Case cases[] = {
        {"", true},
        {"ABCxyz 019~", true},
        {"\t\r\n", true},
        {"ひらがなカタカナ漢字", true},
        {"\u2460", true},                    // circled digit one
        {"\u00a0\u00ff\u0370\u04ff", true},  // range bounds
        {"\u2000\u206f\u2150\u22ff\u2460\u257f\u25a0\u25ff", true},
        {"\u3000\u30ff\u3200\u33ff\u4e00\u9fff\uf900\ufaff", true},
        {"\uff00\uff65\uffa0\uffef", true},
        {"\x01", false},
        {"\x0b", false},
        {"\x7f", false},
        {"\u0080", false},
        {"\u009f", false},
        {"\u0100", false},
        {"\u2100", false},
        {"\u2580", false},
        {"\u3100", false},
        {"\uff66", false},  // half-width katakana
        {"\uff9f", false},
        {"\ufff0", false},
        {"\U0001F600", false},    // outside the Basic Multilingual Plane
        {"ok\xff", false},        // not UTF-8
        {"\xed\xa0\x80", false},  // a surrogate written as UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCUtility::IsKorinAvailableString(std::string(c.text)), c.accepted) << c.text;
    }
    // A null pointer is accepted just like an empty text.
    EXPECT_TRUE(CLCUtility::IsKorinAvailableString(static_cast<const char*>(nullptr)));
}

// Every character of the Basic Multilingual Plane, alone and inside runs of plain ASCII (which
// the scan takes 32 bytes at a time), against the service's published ranges.
TEST(KorinCharacters, EveryCharacterIsJudgedByTheRangesWhereverItStands) {
    // Both ends of each pair are included. This list is separate from the one the check uses, so a
    // change to the accepted ranges has to be made here too.
    const std::pair<char32_t, char32_t> ranges[] = {
        {0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0370, 0x04FF},
        {0x2000, 0x206F}, {0x2150, 0x22FF}, {0x2460, 0x257F}, {0x25A0, 0x25FF}, {0x3000, 0x30FF},
        {0x3200, 0x33FF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF00, 0xFF65}, {0xFFA0, 0xFFEF},
    };
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        bool expected = false;
        for (const auto& [first, last] : ranges) {
            expected = expected || (c >= first && c <= last);
        }
        std::string utf8;
        icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(utf8);
        ASSERT_EQ(CLCUtility::IsKorinAvailableString(utf8), expected) << std::hex << uint32_t{c};
        // At most 23 bytes in all, so this text is shorter than one block of 32.
        ASSERT_EQ(CLCUtility::IsKorinAvailableString("abcdefghij" + utf8 + "klmnopqrst"), expected)
            << std::hex << uint32_t{c};
        // At least 47 bytes, with the character at offset 20, inside the first full block.
        ASSERT_EQ(CLCUtility::IsKorinAvailableString("abcdefghijklmnopqrst" + utf8 +
                                                     "\u6f22\u5b57abcdefghijklmnopqrst"),
                  expected)
            << std::hex << uint32_t{c};
    }
}

// The scan takes plain ASCII and the common kanji 32 bytes at a time up to the first other
// character: a character is judged the same at every place of a block, across its end, after a
// run of kanji, and cut short at the end of the text.
TEST(KorinCharacters, ACharacterIsJudgedTheSameAtEveryPlaceOfAWord) {
    // The refused group also holds broken sequences: a lead byte with too few bytes behind it, a
    // stray continuation byte after a complete character, and a lead byte followed by another. The
    // last one is well formed but encodes U+A000, just past the kanji range.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"\t", "\n", "\r", " ", "~", "\u00a0", "\u4e00", "\u5000\u9fff", "\u5000\u3000",
          "\u6f22\u5b57\u6f22\u5b57\u6f22\u5b57"},
         true},
        {{"\x1f", "\x7f", "\xff", "\uff66", "\u5000\u3100", "\xe5\x80x", "\xe9\x80", "\x80",
          "\u5000\x80", "\xe5\xe6\x80\x80", "\xe5\x80\x80\x80", "\xea\x80\x80"},
         false}};
    for (const auto& [characters, accepted] : cases) {
        for (const std::string& character : characters) {
            // Up to 65 letters in front move the character over the block ends at 32 and 64.
            for (std::size_t before = 0; before <= 65; ++before) {
                // With 0 the character ends the text, so a cut-off sequence has nothing behind it;
                // 33 leaves more than a whole block to follow.
                for (const std::size_t after : {0, 1, 2, 7, 9, 17, 33}) {
                    const std::string text =
                        std::string(before, 'a') + character + std::string(after, 'b');
                    ASSERT_EQ(CLCUtility::IsKorinAvailableString(text), accepted)
                        << testing::PrintToString(text);
                    const std::string afterKanji = "\u6f22\u5b57" + text;
                    ASSERT_EQ(CLCUtility::IsKorinAvailableString(afterKanji), accepted)
                        << testing::PrintToString(afterKanji);
                }
            }
        }
    }
}

// The values sit at the edges of each class, such as '@' and '[' around the capitals. The second
// argument of IsNumber tells whether zero counts as a digit.
TEST(CharacterPredicates, ClassifyCodeUnits) {
    EXPECT_FALSE(CLCUtility::IsZenkakuChar(u'\x7f'));
    EXPECT_TRUE(CLCUtility::IsZenkakuChar(u'\x80'));
    EXPECT_TRUE(CLCUtility::IsAlphabetChar(u'A') && CLCUtility::IsAlphabetChar(u'z'));
    EXPECT_FALSE(CLCUtility::IsAlphabetChar(u'@') || CLCUtility::IsAlphabetChar(u'[') ||
                 CLCUtility::IsAlphabetChar(u'\xff21'));  // full-width A
    EXPECT_TRUE(CLCUtility::IsNumber(u'0') && CLCUtility::IsNumber(u'9'));
    EXPECT_FALSE(CLCUtility::IsNumber(u'\xff10'));  // full-width zero
    EXPECT_TRUE(CLCUtility::IsUnderScore(u'_') && CLCUtility::IsHyphen(u'-'));
    EXPECT_FALSE(CLCUtility::IsHyphen(u'\x2212'));
    EXPECT_TRUE(CLCUtility::IsNumber('0', true));
    EXPECT_FALSE(CLCUtility::IsNumber('0', false));
    EXPECT_TRUE(CLCUtility::IsNumber('1', false) && CLCUtility::IsNumber('9', false));
    EXPECT_FALSE(CLCUtility::IsNumber(':', true) || CLCUtility::IsNumber('/', true) ||
                 CLCUtility::IsNumber('\xb1', true));
}

// The character scan counts in sizes: a text of more than 2 GiB was once measured as a negative
// length, never scanned, and accepted. The text is a mapping of untouched zero pages, with a
// refused character (half-width katakana) at its start.
TEST(KorinCharacters, TextsLongerThan2GiBAreScanned) {
    // 2,147,487,744 bytes, more than a signed 32-bit length can hold.
    const std::size_t size = (std::size_t{1} << 31) + 4096;
    // Pages get memory when they are first touched, so the mapping costs little until it is read.
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    std::memcpy(mapping, "\xEF\xBD\xB1", 3);
    // The view carries the size, since the text is full of NUL bytes, and it avoids copying 2 GiB.
    // NUL is a refused character too, so a scan that runs at all must refuse this text.
    EXPECT_FALSE(
        CLCUtility::IsKorinAvailableString(std::string_view(static_cast<char*>(mapping), size)));
    ::munmap(mapping, size);
}

TEST(MessageTable, RowsAreAddressedByTheirIdAndCodesFindTheirMessages) {
    for (std::size_t i = 0; i < kDatMsgTableSize; ++i) {
        // A row's id is also its index, so a row inserted in the middle shifts every id behind it.
        EXPECT_EQ(DatMsgTable[i].nId, static_cast<int64_t>(i));
    }
    EXPECT_STREQ(DatMsgTable[14].szCode, "HCL9560E");
    EXPECT_EQ(DatMsgTable[8].nFatal, 0);  // size limit: the file could be examined
    EXPECT_EQ(DatMsgTable[13].nFatal, 1);

    EXPECT_STREQ(CLCMessageCatalog::MessageForCode("HCL9560E"), "想定しないエラーが発生しました。");
    EXPECT_STREQ(CLCMessageCatalog::MessageForEntry("0000-00000-HCL9920E"),
                 "詳細エラー情報のファイルサイズが2MBを超えています。");
    EXPECT_STREQ(CLCMessageCatalog::MessageForCode("HCL9350E"),
                 "指定されたファイル名が正しくありません。\n命名規則通りのファイル名であるか、"
                 "確認してください。\n（例：HOI010_1.0.csv）");
    // An empty or unknown code gives a null pointer, which callers must test for before using the
    // message as text.
    EXPECT_EQ(CLCMessageCatalog::MessageForCode(""), nullptr);
    EXPECT_EQ(CLCMessageCatalog::MessageForCode("HCL0000E"), nullptr);
}

}  // namespace
