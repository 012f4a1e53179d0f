#include "CLCMacOSNative.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

// ----- Windows-31J texts -----------------------------------------------------------------------

TEST(Windows31J, DecodesTheBytesThatDifferBetweenShiftJISVariants) {
    // 0x5C and 0x7E stay ASCII, NEC row 13 (①, ㈱), IBM extension (髙), half-width katakana.
    EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture("sjis_special_bytes.csv")),
              "\\,~,①,㈱,髙,ｱｲｳ,漢字\r\n");
}

TEST(Windows31J, UndecodableFilesReadAsEmpty) {
    for (const char* name : {"sjis_undecodable.csv", "sjis_one_way_nec_selected.csv",
                             "sjis_truncated_lead_byte.csv", "does_not_exist.csv"}) {
        EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture(name)), "") << name;
    }
}

TEST(Windows31J, AReadTellsWhyItGaveNoText) {
    TestTempDir dir;
    CLCMacOSNative::ReadStatus status;
    EXPECT_EQ(CLCMacOSNative::readSJISFile(Fixture("sjis_special_bytes.csv"), status).empty(),
              false);
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::Read);
    CLCMacOSNative::readSJISFile(Fixture("sjis_undecodable.csv"), status);
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::NotSJIS);
    CLCMacOSNative::readSJISFile(Fixture("does_not_exist.csv"), status);
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::Unreadable);
    // A sparse file above the limit is refused by its size, before anything is read.
    const std::string large = dir.write("large.csv", "a");
    fs::resize_file(large, CLCMacOSNative::kMaxReadFileSize + 1);
    EXPECT_EQ(CLCMacOSNative::readSJISFile(large, status), "");
    EXPECT_EQ(status, CLCMacOSNative::ReadStatus::TooLarge);
}

// The plain way: decode the whole text strictly, encode it back, and keep it only when the
// bytes come back unchanged.
std::optional<std::string> DecodeByRoundTrip(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-31j", &status);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter, false);
    std::u16string decoded(bytes.size() + 1, u'\0');
    const int32_t units = ucnv_toUChars(converter, decoded.data(), decoded.size(), bytes.data(),
                                        bytes.size(), &status);
    std::string encoded(bytes.size() * 2 + 2, '\0');
    const int32_t length = U_SUCCESS(status)
                               ? ucnv_fromUChars(converter, encoded.data(), encoded.size(),
                                                 decoded.data(), units, &status)
                               : 0;
    ucnv_close(converter);
    if (U_FAILURE(status) || encoded.substr(0, length) != bytes) {
        return std::nullopt;
    }
    std::string utf8(units * 3 + 1, '\0');
    int32_t utf8Length = 0;
    u_strToUTF8(utf8.data(), utf8.size(), &utf8Length, decoded.data(), units, &status);
    utf8.resize(utf8Length);
    return utf8;
}

TEST(Windows31J, DecodingAgreesWithAWholeTextRoundTripForEveryByteAndBytePair) {
    std::vector<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        texts.emplace_back(1, static_cast<char>(first));
        for (int second = 0; second < 256; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    // Sequences whose pieces are text only when read from the right start.
    texts.insert(texts.end(), {"", "a\x81", "\x81\x40\x81",
                               "\x82\xa0\xb1"
                               "A",
                               "\xb1\x81\x40", "\x81\x40\xed\x40", "x\x87\x40y\r\n"});
    int disagreements = 0;
    for (const std::string& text : texts) {
        if (CLCMacOSNative::decodeSJIS(text) != DecodeByRoundTrip(text) && ++disagreements < 10) {
            ADD_FAILURE() << "bytes " << ::testing::PrintToString(text);
        }
    }
    EXPECT_EQ(disagreements, 0);
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Compares long texts without printing them: where they first differ.
::testing::AssertionResult SameText(const std::optional<std::string>& actual,
                                    const std::optional<std::string>& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    if (!actual || !expected) {
        return ::testing::AssertionFailure() << (actual ? "decoded" : "refused") << ", expected "
                                             << (expected ? "decoded" : "refused");
    }
    const auto [a, e] =
        std::mismatch(actual->begin(), actual->end(), expected->begin(), expected->end());
    return ::testing::AssertionFailure()
           << "differs at byte " << (a - actual->begin()) << " of " << actual->size()
           << " (expected " << expected->size() << " bytes)";
}

// Files are read and decoded a piece at a time; a piece may end between the lead and the trail
// byte of a character. The trail bytes here (0x5C, 0x40) are ASCII bytes on their own, so a lost
// lead byte would still decode, to the wrong text. Pieces are a power of two of at most 1 MiB.
TEST(Windows31J, FilesDecodeAcrossTheSeamsBetweenReadPieces) {
    constexpr std::size_t kMiB = 1024 * 1024;
    const std::string sjisSo = "\x83\x5c";     // ソ
    const std::string sjisHyo = "\x95\x5c";    // 表
    const std::string sjisSpace = "\x81\x40";  // ideographic space
    const std::string pairs = Repeat(sjisSo + sjisHyo + sjisSpace, kMiB / 6 + 7);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"pairs at even offsets end at every seam", pairs},
        {"pairs at odd offsets straddle every seam", "a" + pairs},
        {"a half-width katakana shifts the pairs", "\xb1" + pairs},
        {"an ASCII run ends just before a straddling pair", Repeat("x", kMiB - 1) + sjisSo + "y"},
        {"a straddling pair without a round trip", Repeat("x", kMiB - 1) + "\x85\x40" + "y"},
        {"a straddling one-way pair", "a" + Repeat(sjisSo, kMiB / 2 - 1) + "\xed\x40" + "y"},
        {"a lead byte at the very end", "a" + pairs + "\x83"},
    };
    TestTempDir dir;
    for (const auto& test : cases) {
        const std::optional<std::string> expected = DecodeByRoundTrip(test.bytes);
        const std::string path = dir.write("seams.csv", test.bytes);
        EXPECT_TRUE(SameText(CLCMacOSNative::readSJISFile(path), expected.value_or("")))
            << test.name;
        EXPECT_TRUE(SameText(CLCMacOSNative::decodeSJIS(test.bytes), expected)) << test.name;
    }
    EXPECT_EQ(CLCMacOSNative::decodeSJIS("a" + pairs).value_or("").substr(0, 10), "aソ表\u3000");
}

// A pipe has no size to go by and hands over whatever has been written so far, so the reads end
// at arbitrary places, odd ones included.
TEST(Windows31J, APipeWrittenInSmallOddPiecesReadsAsAWhole) {
    TestTempDir dir;
    const std::string path = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string bytes = "a" + Repeat("\x83\x5c\xb1z\x95\x5c", 20000) + "\r\n";
    const std::optional<std::string> expected = DecodeByRoundTrip(bytes);
    ASSERT_TRUE(expected.has_value());

    std::signal(SIGPIPE, SIG_IGN);  // a reader that gives up early must fail the test, not kill it
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 7) {
            if (::write(fd, bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at)) < 0) {
                break;
            }
        }
        ::close(fd);
    });
    const std::string text = CLCMacOSNative::readSJISFile(path);
    writer.join();
    EXPECT_TRUE(SameText(text, expected));
}

TEST(Windows31J, EncodingRefusesCharactersWithoutARoundTripMapping) {
    EXPECT_EQ(CLCMacOSNative::encodeSJIS("\\~①㈱髙ｱ～"),
              std::string("\x5c\x7e\x87\x40\x87\x8a\xfb\xfc\xb1\x81\x60"));
    for (const char* text : {"〜", "−", "€", "😀", "\xff"}) {
        EXPECT_FALSE(CLCMacOSNative::encodeSJIS(text).has_value()) << text;
    }
}

TEST(Windows31J, WriteReplacesContentsAndLosesNothingOnAnUnencodableText) {
    TestTempDir dir;
    const std::string path = dir.write("out.csv", "a much longer earlier content\r\n");

    ASSERT_TRUE(CLCMacOSNative::writeSJISFile(path, "①,髙\r\n", true));
    EXPECT_EQ(ReadBytes(path), "\x87\x40,\xfb\xfc\r\n");

    // Shift-JIS input is checked and written through unchanged.
    ASSERT_TRUE(CLCMacOSNative::writeSJISFile(path, "\x87\x8a\x5c", false));
    EXPECT_EQ(ReadBytes(path), "\x87\x8a\x5c");

    EXPECT_FALSE(CLCMacOSNative::writeSJISFile(path, "〜", true));
    EXPECT_FALSE(CLCMacOSNative::writeSJISFile(path, "\x85\x40", false));
    EXPECT_EQ(ReadBytes(path), "\x87\x8a\x5c") << "a refused write must leave the file alone";

    const std::string created = (dir.path() / "new.csv").string();
    ASSERT_TRUE(CLCMacOSNative::writeSJISFile(created, "x", true));
    EXPECT_EQ(ReadBytes(created), "x");
    EXPECT_FALSE(
        CLCMacOSNative::writeSJISFile((dir.path() / "missing" / "x.csv").string(), "x", true));
}

TEST(Windows31J, TrimsShiftJISTextInItsOwnEncoding) {
    // 0x8140 is the ideographic space.
    EXPECT_EQ(CLCMacOSNative::characterByTrimming("\x81\x40 \x8a\xbf\x81\x40\r\n", false),
              "\x8a\xbf");
    EXPECT_EQ(CLCMacOSNative::characterByTrimming("\x85\x40", false), "");
    EXPECT_EQ(CLCMacOSNative::characterByTrimming("\u3000漢 ", true), "漢");
}

// ----- files and folders -----------------------------------------------------------------------

TEST(Files, QueriesDistinguishFilesFoldersAndMissingPaths) {
    TestTempDir dir;
    const std::string file = dir.write("a.csv", "12345");
    const std::string missing = (dir.path() / "new.csv").string();

    EXPECT_TRUE(CLCMacOSNative::pathFileExists(file));
    EXPECT_FALSE(CLCMacOSNative::pathFileExists(dir.str()));
    EXPECT_FALSE(CLCMacOSNative::pathFileExists(missing));

    EXPECT_TRUE(CLCMacOSNative::pathDirectoryExists(dir.str(), false));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(file, false));
    EXPECT_TRUE(CLCMacOSNative::pathDirectoryExists(missing, true));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(missing, false));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists((dir.path() / "no" / "x.csv").string(), true));

    EXPECT_TRUE(CLCMacOSNative::pathFileIsRead(file));
    EXPECT_FALSE(CLCMacOSNative::pathFileIsRead(missing));

    EXPECT_EQ(CLCMacOSNative::getFileSize(file), 5u);
    EXPECT_EQ(CLCMacOSNative::getFileSize(missing), CLCMacOSNative::kNoFileSize);
    EXPECT_EQ(CLCMacOSNative::kNoFileSize, 0xFFFFFFFFFFFFFFFFull);
}

TEST(Files, FolderListingHoldsFilesOnlyInByteOrder) {
    TestTempDir dir;
    dir.write("b.csv", "");
    dir.write("A.csv", "");
    dir.write(".hidden", "");
    dir.write(".DS_Store", "");
    dir.write("sub/inner.csv", "");

    std::vector<std::string> files{"left over"};
    ASSERT_TRUE(CLCMacOSNative::getFilesUnderFolder(dir.str(), files));
    EXPECT_EQ(files, (std::vector<std::string>{(dir.path() / ".hidden").string(),
                                               (dir.path() / "A.csv").string(),
                                               (dir.path() / "b.csv").string()}));

    EXPECT_FALSE(CLCMacOSNative::getFilesUnderFolder((dir.path() / "none").string(), files));
    EXPECT_TRUE(files.empty());
}

TEST(Paths, ComponentsAndExtensions) {
    struct Case {
        const char* path;
        const char* lastWithExtension;
        const char* lastWithoutExtension;
        const char* extension;
    };
    const Case cases[] = {
        {"/data/HOI010_1.0.csv", "HOI010_1.0.csv", "HOI010_1.0", "csv"},
        {"HOI010_1.0.CSV", "HOI010_1.0.CSV", "HOI010_1.0", "CSV"},
        {"/data/folder/", "folder", "folder", ""},
        {"/data/.hidden", ".hidden", ".hidden", ""},
        {"/data/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
        {"/", "/", "/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::getLastPathComponent(c.path, true), c.lastWithExtension)
            << c.path;
        EXPECT_EQ(CLCMacOSNative::getLastPathComponent(c.path, false), c.lastWithoutExtension)
            << c.path;
        EXPECT_EQ(CLCMacOSNative::getPathExtension(c.path), c.extension) << c.path;
    }

    EXPECT_EQ(CLCMacOSNative::appendFilePath("/a", "b.csv"), "/a/b.csv");
    EXPECT_EQ(CLCMacOSNative::appendFilePath("/a/", "/b.csv"), "/a/b.csv");
    EXPECT_EQ(CLCMacOSNative::appendFilePath("/a", ""), "/a");
    EXPECT_EQ(CLCMacOSNative::appendFilePath("/", "b"), "/b");
}

// ----- texts -----------------------------------------------------------------------------------

TEST(Texts, TrimmingRemovesUnicodeSpacesAndLineEndsButNotTabs) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  abc  ", "abc"},
        {"\u3000\u00a0abc\r\n\u2028", "abc"},
        {"\u0085\x0b\x0c a b \n", "a b"},
        {"\tabc\t", "\tabc\t"},  // tab is not in the white-space-and-newline set
        {" \n ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::stringByTrimming(c.text), c.trimmed) << c.text;
    }
}

TEST(Texts, CharactersAreCountedInUtf16CodeUnits) {
    const std::string text = "a漢😀b";  // 1 + 1 + 2 + 1 units; 1 + 3 + 4 + 1 bytes
    EXPECT_EQ(CLCMacOSNative::getCharacterLength(text), 5);
    EXPECT_EQ(CLCMacOSNative::getCharacterLength(""), 0);

    const int64_t bytesAt[] = {1, 3, 4, 4, 1, 0, 0};
    for (int64_t index = 0; index < 7; ++index) {
        EXPECT_EQ(CLCMacOSNative::getStringLength(text, index), bytesAt[index]) << index;
    }

    struct Case {
        const char* text;
        int64_t start;
        int64_t count;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 5, 1, "abc"},  // start beyond the end: unchanged
        {"abc", 3, 1, "abc"}, {"abc", 1, 5, "bc"},        {"abc", 0, 0, ""},
        {"abc", 1, 1, "b"},   {"漢字かな", 1, 2, "字か"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::subStringWithCharacterLength(c.text, c.start, c.count),
                  c.expected)
            << c.text << " from " << c.start << " count " << c.count;
    }

    EXPECT_TRUE(CLCMacOSNative::isAllMultiByteString(""));
    EXPECT_TRUE(CLCMacOSNative::isAllMultiByteString("全角ｶﾅ"));
    EXPECT_FALSE(CLCMacOSNative::isAllMultiByteString("全角a"));
}

TEST(Texts, IllFormedBytesCountOneByOne) {
    // Every maximal ill-formed piece is one character of its own, whichever way it is read.
    struct Case {
        const char* text;
        int64_t units;
        bool allMultiByte;
    };
    const Case cases[] = {
        {"\xE3\x81", 1, true},  // cut short at the end: one piece of two bytes
        {"\xE3\x81"
         "a",
         2, false},                             // cut short before an ASCII byte
        {"\xED\xA0\x80", 3, false},             // a surrogate written in UTF-8
        {"\xE0\x80\x80", 3, false},             // an overlong form
        {"\x82\xA0", 2, false},                 // continuation bytes without a lead
        {"\xEF\xBD\xB1\xE9\xAB\x99", 2, true},  // well-formed: ｱ and 髙
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::getCharacterLength(c.text), c.units) << c.text;
        EXPECT_EQ(CLCMacOSNative::isAllMultiByteString(c.text), c.allMultiByte) << c.text;
    }
}

TEST(Texts, NumberSyntax) {
    struct Case {
        const char* text;
        int withoutExponent;
        int withExponent;
    };
    const Case cases[] = {
        {"123", 0, 0},       {"-1.5", 0, 0},    {".5", 0, 0},     {"5.", 0, 0},
        {"+7", 0, 0},        {"1.5E+3", -2, 0}, {"2e-10", -2, 0}, {"1E5", -2, -3},
        {"1.5E+", -2, -3},   {"1E", -2, -3},    {"E+1", -2, -2},  {"1.E+3", -2, -2},
        {"1E+3E+3", -2, -2}, {"+-1", -3, -3},   {"1-2", -3, -3},  {"1..2", -3, -3},
        {"-", -3, -3},       {"", -3, -3},      {".", -3, -3},    {"-.5", -3, -3},
        {"1a", -2, -2},      {"1,000", -2, -2}, {" 1", -2, -2},   {"１", -1, -1},
        {"1２", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::isNumberString(c.text, false), c.withoutExponent) << c.text;
        EXPECT_EQ(CLCMacOSNative::isNumberString(c.text, true), c.withExponent) << c.text;
    }
}

// ----- dates -----------------------------------------------------------------------------------

bool ProcessLocaleIsJapanese() {
    return std::string(icu::Locale::getDefault().getLanguage()) == "ja";
}

TEST(Dates, GregorianFormsParseStrictly) {
    struct Case {
        const char* text;
        bool isDate;
    };
    const Case cases[] = {
        {"2024/05/01", true},
        {"2024/5/1", true},
        {"2024-05-01", true},
        {"2024.05.01", true},
        {"2024/05/01 10:20:30", true},
        {"2024-05-01 23:59:59", true},
        {"2024/2/29", true},
        {"2024/2/30", false},
        {"2023/2/29", false},
        {"2024/13/01", false},
        {"2024/05/01 24:00:00", false},
        {"2024/05/01 ", false},
        {"2024/05/01 10:20", false},
        {"20240501", false},
        {"", false},
        {"abc", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::dateTimeChange(c.text), c.isDate) << c.text;
    }
    EXPECT_EQ(dateStringToDate("2024/05/01"), dateStringToDate("2024-5-1"));
    EXPECT_LT(*dateStringToDate("2024/05/01"), *dateStringToDate("2024/05/01 00:00:01"));
}

TEST(Dates, JapaneseEraFormsParseStrictlyUnderAJapaneseLocale) {
    if (!ProcessLocaleIsJapanese()) {
        GTEST_SKIP() << "era names come from the process locale; run with LANG=ja_JP.UTF-8";
    }
    struct Case {
        const char* text;
        bool isDate;
    };
    const Case cases[] = {
        {"平成31年4月30日", true},         {"令和元年5月1日", true},    {"令和6年12月31日", true},
        {"令和元年5月1日 10:20:30", true}, {"令和01/05/01", true},      {"令和元年2月30日", false},
        {"令和元年13月1日", false},        {"西暦2024年5月1日", false}, {"令和元年5月1", true},
        {"昭和64年1月7日", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::dateTimeChange(c.text), c.isDate) << c.text;
    }
    EXPECT_EQ(dateStringToDate("令和元年5月1日"), dateStringToDate("2019/05/01"));
    EXPECT_EQ(dateStringToDate("平成31年4月30日"), dateStringToDate("2019/04/30"));
}

TEST(Dates, RangeCodes) {
    struct Case {
        const char* date;
        const char* from;
        const char* to;
        bool bothRequired;
        int code;
    };
    const Case cases[] = {
        {"2024/05/01", "2024/05/01", "2024/06/01", false, 32},
        {"2024/05/15", "2024/05/01", "2024/06/01", false, 33},
        {"2024/06/01", "2024/05/01", "2024/06/01", false, 1},
        {"2024/07/01", "", "2024/06/01", false, 31},
        {"2024/04/01", "2024/05/01", "", false, 242},
        {"2024/04/01", "2024/05/01", "2024/06/01", false, 34},
        {"2024/07/01", "2024/05/01", "2024/06/01", false, 17},
        {"", "2024/05/01", "2024/06/01", false, -2},
        {"2024/02/30", "2024/05/01", "2024/06/01", false, -2},
        {"2024/05/01", "bad", "2024/06/01", false, -3},
        {"2024/05/01", "2024/05/01", "bad", false, -4},
        {"2024/05/01", "", "", false, -5},
        {"2024/05/01", "", "2024/06/01", true, -3},
        {"2024/05/01", "2024/05/01", "", true, -4},
        {"2024/05/01", "2024/05/01", "bad", true, -4},
        {"2024/05/15", "2024/05/01", "2024/06/01", true, 33},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::rangeDate(c.date, c.from, c.to, c.bothRequired), c.code)
            << c.date << " [" << c.from << ", " << c.to << "] both " << c.bothRequired;
    }
}

// Dates are calendar days: under a zone whose clocks skip midnight (São Paulo on 2018-11-04, when
// daylight saving began), the day still exists and compares as every other. Checked in a fresh
// process, so that the date formatters are first made under that zone.
TEST(Dates, CalendarDaysDoNotDependOnTheTimeZone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto underSaoPaulo = [] {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/Sao_Paulo"));
        const bool japanese = std::string(icu::Locale::getDefault().getLanguage()) == "ja";
        const bool sound =
            CLCMacOSNative::dateTimeChange("2018-11-04") &&
            CLCMacOSNative::dateTimeChange("2018/11/04 00:30:00") &&
            CLCMacOSNative::rangeDate("2018/11/04", "2018/11/04", "2018/11/05", false) == 32 &&
            CLCMacOSNative::rangeDate("2018/11/04", "2018/11/03", "2018/11/04", false) == 1 &&
            (!japanese ||
             (CLCMacOSNative::dateTimeChange("平成30年11月4日") &&
              CLCMacOSNative::rangeDate("平成30/11/04", "1989/01/08", "2019/04/30", false) == 33));
        std::exit(sound ? 0 : 1);
    };
    EXPECT_EXIT(underSaoPaulo(), testing::ExitedWithCode(0), "");
}

TEST(Dates, NowJoinsDateAndTimePatterns) {
    EXPECT_EQ(CLCMacOSNative::dateTimeNow("", ""), "");
    using ::testing::MatchesRegex;
    EXPECT_THAT(CLCMacOSNative::dateTimeNow("yyyy'-'MM'-'dd", "HH':'mm':'ss"),
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_THAT(CLCMacOSNative::dateTimeNow("", "HH"), MatchesRegex("[0-9]{2}"));
    // Gregorian year whatever calendar the process locale prefers.
    EXPECT_THAT(CLCMacOSNative::dateTimeNow("yyyy", ""), MatchesRegex("20[0-9]{2}"));
}

// ----- access policy ---------------------------------------------------------------------------

class AccessPolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        granted = fs::path(grantedDir.str());
        secret = outsideDir.write("secret.csv", "secret");
        grantedFile = grantedDir.write("mine.csv", "mine");
        const std::string grantedRoot = granted.string();
        CLCMacOSNative::setAccessPolicy([grantedRoot, this](const std::string& path) {
            asked.push_back(path);
            return path.rfind(grantedRoot, 0) == 0;
        });
    }
    void TearDown() override { CLCMacOSNative::setAccessPolicy(nullptr); }

    TestTempDir grantedDir;
    TestTempDir outsideDir;
    fs::path granted;
    std::string secret;
    std::string grantedFile;
    std::vector<std::string> asked;
};

TEST_F(AccessPolicyTest, RefusedPathsLookAsIfNothingWereThere) {
    const std::string sneaky =
        (granted / ".." / fs::path(secret).parent_path().filename() / "secret.csv").string();
    ASSERT_TRUE(fs::exists(sneaky));
    const std::string linked = (granted / "link.csv").string();
    fs::create_symlink(secret, linked);

    for (const std::string& path : {secret, sneaky, linked}) {
        EXPECT_FALSE(CLCMacOSNative::pathFileExists(path)) << path;
        EXPECT_FALSE(CLCMacOSNative::pathFileIsRead(path)) << path;
        EXPECT_EQ(CLCMacOSNative::getFileSize(path), CLCMacOSNative::kNoFileSize) << path;
        EXPECT_EQ(CLCMacOSNative::readSJISFile(path), "") << path;
        EXPECT_FALSE(CLCMacOSNative::writeSJISFile(path, "overwritten", true)) << path;
    }
    EXPECT_EQ(ReadBytes(secret), "secret");

    std::vector<std::string> files;
    EXPECT_FALSE(CLCMacOSNative::getFilesUnderFolder(outsideDir.str(), files));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(outsideDir.str(), false));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(secret, true));
    EXPECT_FALSE(CLCMacOSNative::writeSJISFile(outsideDir.str() + "/new.csv", "x", true));
    EXPECT_FALSE(fs::exists(outsideDir.path() / "new.csv"));
}

TEST_F(AccessPolicyTest, AllowedPathsWorkAndThePolicySeesResolvedPaths) {
    EXPECT_TRUE(CLCMacOSNative::pathFileExists(grantedFile));
    EXPECT_EQ(CLCMacOSNative::readSJISFile(grantedFile), "mine");
    EXPECT_TRUE(CLCMacOSNative::writeSJISFile((granted / "new.csv").string(), "new", true));
    std::vector<std::string> files;
    EXPECT_TRUE(CLCMacOSNative::getFilesUnderFolder(granted.string(), files));
    EXPECT_EQ(files.size(), 2u);  // mine.csv and new.csv

    fs::create_directory(granted / "sub");
    asked.clear();
    const std::string roundabout = (granted / "sub" / ".." / "mine.csv").string();
    EXPECT_TRUE(CLCMacOSNative::pathFileExists(roundabout));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), grantedFile);
}

TEST_F(AccessPolicyTest, TheResourceBundleStaysReadable) {
    TestTempDir bundle;
    const std::string definition = bundle.write("Xbrl/V3.0/Lumbra.ini", "[A]\r\nk=v\r\n");
    const char* previous = std::getenv("QUARVEL_BUNDLE_PATH");
    const std::string saved = previous ? previous : "";
    ::setenv("QUARVEL_BUNDLE_PATH", bundle.str().c_str(), 1);

    EXPECT_TRUE(CLCMacOSNative::pathFileExists(definition));
    EXPECT_EQ(CLCMacOSNative::readSJISFile(definition), "[A]\r\nk=v\r\n");
    EXPECT_FALSE(CLCMacOSNative::pathFileExists(secret));

    if (previous) {
        ::setenv("QUARVEL_BUNDLE_PATH", saved.c_str(), 1);
    } else {
        ::unsetenv("QUARVEL_BUNDLE_PATH");
    }
}

}  // namespace
