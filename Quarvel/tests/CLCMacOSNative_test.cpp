/*
 * Exercises the static file, path, text and date functions of CLCMacOSNative, and dateStringToDate
 * beside them, with real files in temporary folders and with tables of inputs and expected
 * answers. The table tests loop over local Case rows and print the input on failure, which is how
 * a failing row is found. The access policy tests share a fixture that installs a callback before
 * each test and removes it after, because the policy is set through a static function and would
 * outlive the fixture. Dates also depend on ICU's default locale and time zone, so the era test
 * skips itself outside Japanese and the time zone test changes the zone in a child process.
 */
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

#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

// ----- files and folders -----------------------------------------------------------------------

TEST(Files, QueriesDistinguishFilesFoldersAndMissingPaths) {
    TestTempDir dir;
    const std::string file = dir.write("a.csv", "12345");
    // Only the path is built and nothing is written there: it stands for a file about to be
    // created in a folder that exists.
    const std::string missing = (dir.path() / "new.csv").string();

    EXPECT_TRUE(CLCMacOSNative::pathFileExists(file));
    // An existing folder is not a file, so the answer depends on the kind of entry and not only on
    // its presence.
    EXPECT_FALSE(CLCMacOSNative::pathFileExists(dir.str()));
    EXPECT_FALSE(CLCMacOSNative::pathFileExists(missing));

    EXPECT_TRUE(CLCMacOSNative::pathDirectoryExists(dir.str(), false));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(file, false));
    // With true as second argument a path that does not exist passes if the folder that would hold
    // it exists: new.csv does, no/x.csv does not because "no" is missing. With false the path
    // itself must be a folder.
    EXPECT_TRUE(CLCMacOSNative::pathDirectoryExists(missing, true));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(missing, false));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists((dir.path() / "no" / "x.csv").string(), true));

    EXPECT_TRUE(CLCMacOSNative::pathFileIsRead(file));
    EXPECT_FALSE(CLCMacOSNative::pathFileIsRead(missing));

    EXPECT_EQ(CLCMacOSNative::getFileSize(file), 5u);
    // A missing file must not look like an empty one, so it gives the largest 64-bit value instead
    // of 0. Callers have to compare with kNoFileSize before they use the result as a size.
    EXPECT_EQ(CLCMacOSNative::getFileSize(missing), CLCMacOSNative::kNoFileSize);
    EXPECT_EQ(CLCMacOSNative::kNoFileSize, 0xFFFFFFFFFFFFFFFFull);
}

TEST(Files, FolderListingHoldsFilesOnlyInByteOrder) {
    TestTempDir dir;
    dir.write("b.csv", "");
    dir.write("A.csv", "");
    dir.write(".hidden", "");
    // This name is left out of the listing although other names with a leading dot are kept.
    dir.write(".DS_Store", "");
    // Writing this creates the folder "sub" too; neither the folder nor the file inside it may
    // appear, as the listing does not descend.
    dir.write("sub/inner.csv", "");

    // The list starts with an entry to show that the call replaces the content of the vector and
    // does not append to it.
    std::vector<std::string> files{"left over"};
    ASSERT_TRUE(CLCMacOSNative::getFilesUnderFolder(dir.str(), files));
    // The order follows the byte values of the names: "." is 0x2E, "A" is 0x41 and "b" is 0x62.
    EXPECT_EQ(files, (std::vector<std::string>{(dir.path() / ".hidden").string(),
                                               (dir.path() / "A.csv").string(),
                                               (dir.path() / "b.csv").string()}));

    // A failed listing empties the vector as well, so the three paths of the call before cannot be
    // taken for its result.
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
    // Only the last dot separates an extension: HOI010_1.0.csv loses "csv" but keeps "1.0", and
    // archive.tar.gz has the extension "gz". A leading dot belongs to the name, a slash at the end
    // is ignored, and the root is its own last component. The case of the extension is kept.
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

    // Joining leaves exactly one slash between the parts, whether neither or both bring one. An
    // empty second part adds no slash, and the root does not turn into "//b".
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
    // Besides the plain space, the ideographic and no-break spaces, the line and next-line
    // separators, vertical tab and form feed are removed. Only the ends are touched, so "a b"
    // keeps its inner space, and a text made up of such characters becomes empty.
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

    // The index counts UTF-16 units and the answer is the UTF-8 size of the character found there.
    // Index 1 is 漢 with 3 bytes, indexes 2 and 3 are the two halves of 😀 and both give its full 4,
    // and index 4 is b. Indexes 5 and 6 lie past the end and give 0.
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
    // A start equal to the length already counts as beyond the end, so start 3 on "abc" returns
    // the whole text, not an empty one. A count that runs past the end is cut there: start 1 with
    // count 5 gives "bc".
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
    // Half-width katakana pass as well: what counts is that a character takes several bytes in
    // UTF-8, not how wide it is drawn. A single ASCII letter turns the answer to false.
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
    // E3 81 is a valid beginning of a three-byte character, so it stays together as one piece of
    // two bytes and passes as multi-byte. A0 can never follow ED, so ED A0 80 falls into three
    // pieces of one byte, each of which fails that test. The second literal is split before "a"
    // because a hex escape takes in every hex digit that follows it, and "a" is one.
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
    // 0 means a number, -1 a character outside ASCII, -2 a character or form that is not allowed,
    // and -3 allowed characters in a wrong arrangement. Without the exponent flag "E" itself is
    // not allowed, so 1.5E+3 gives -2; with it the same text gives 0. The exponent needs its sign,
    // hence -3 for 1E5. A bare ".5" is a number but "-.5" is not.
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
    // Month and day may have one digit, but a time must have hours, minutes and seconds, with 23
    // as the last hour. The day has to exist in its year: 29 February passes in 2024 and fails in
    // 2023. Nothing may follow the date, not even a space.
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
    // The separator and leading zeros do not affect the value. A date without a time sorts before
    // the first second after midnight of the same day.
    EXPECT_EQ(dateStringToDate("2024/05/01"), dateStringToDate("2024-5-1"));
    EXPECT_LT(*dateStringToDate("2024/05/01"), *dateStringToDate("2024/05/01 00:00:01"));
}

// Answers are remembered per thread: a repeated text, and one asked again after many others
// pushed it out, gets the answer it got first.
TEST(Dates, RepeatedTextsKeepTheirAnswers) {
    // Dates that parse and texts that are refused are mixed, because a remembered refusal must be
    // repeated as faithfully as a remembered date.
    const char* texts[] = {"2024/05/01", "2024/02/30", "abc", "2019/04/30 23:59:59"};
    std::vector<std::optional<UDate>> first;
    for (const char* text : texts) {
        first.push_back(dateStringToDate(text));
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            EXPECT_EQ(dateStringToDate(texts[i]), first[i]) << texts[i] << " round " << round;
        }
        // The running number after the dot makes all 1,500 texts different: 61 gives "2000/01/01
        // 00:00:1.61". Their results do not matter; they only come between the first and the
        // second round of questions.
        for (int day = 0; day < 1500; ++day) {
            dateStringToDate("2000/01/01 00:00:" + std::to_string(day % 60) + "." +
                             std::to_string(day));
        }
    }
    // The loop shows only that later answers agree with the first ones, so the two refusals are
    // pinned here.
    EXPECT_FALSE(first[1].has_value());
    EXPECT_FALSE(first[2].has_value());
}

TEST(Dates, JapaneseEraFormsParseStrictlyUnderAJapaneseLocale) {
    if (!ProcessLocaleIsJapanese()) {
        GTEST_SKIP() << "era names come from the process locale; run with LANG=ja_JP.UTF-8";
    }
    struct Case {
        const char* text;
        bool isDate;
    };
    // The first year of an era is written 元年, slashes may replace the Japanese date signs, and the
    // closing 日 may be absent. 西暦 is not an era name and is refused. Days and months are checked
    // as strictly as in the Gregorian forms.
    const Case cases[] = {
        {"平成31年4月30日", true},         {"令和元年5月1日", true},    {"令和6年12月31日", true},
        {"令和元年5月1日 10:20:30", true}, {"令和01/05/01", true},      {"令和元年2月30日", false},
        {"令和元年13月1日", false},        {"西暦2024年5月1日", false}, {"令和元年5月1", true},
        {"昭和64年1月7日", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLCMacOSNative::dateTimeChange(c.text), c.isDate) << c.text;
    }
    // These two days are neighbours on either side of an era change, and both belong to 2019: year
    // 1 of one era and year 31 of the other.
    EXPECT_EQ(dateStringToDate("令和元年5月1日"), dateStringToDate("2019/05/01"));
    EXPECT_EQ(dateStringToDate("平成31年4月30日"), dateStringToDate("2019/04/30"));
}

TEST(Dates, RangeCodes) {
    struct Case {
        const char* date;
        const char* from;
        const char* to;
        // Turns an empty bound from an open end into an error: "" as the lower bound gives 31 for
        // a late date when this is false, but -3 when it is true.
        bool bothRequired;
        int code;
    };
    // With both bounds given, 32 means equal to the lower one, 33 strictly between, 1 equal to the
    // upper one, 34 too early and 17 too late. With one bound only, too late is 31 and too early
    // is 242. Negative codes name the unusable argument: -2 the date, -3 the lower bound, -4 the
    // upper bound, -5 no bound at all.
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
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // nothing made by earlier tests is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto underSaoPaulo = [] {
        // Has to come before the first date call in the child. ICU takes ownership of the zone
        // object, so it is not deleted here.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/Sao_Paulo"));
        const bool japanese = std::string(icu::Locale::getDefault().getLanguage()) == "ja";
        // A child process can report only its exit status, so all checks are folded into one
        // value. The expected 32 and 1 say that the skipped midnight equals itself as a lower and
        // as an upper bound; the era checks count only under a Japanese locale.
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
    // Two empty patterns give an empty text, not the lone space that joins the parts.
    EXPECT_EQ(CLCMacOSNative::dateTimeNow("", ""), "");
    using ::testing::MatchesRegex;
    // The current time is not predictable, so only its shape is checked. Apostrophes mark literal
    // text in the date patterns, and one space joins the two results.
    EXPECT_THAT(CLCMacOSNative::dateTimeNow("yyyy'-'MM'-'dd", "HH':'mm':'ss"),
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    EXPECT_THAT(CLCMacOSNative::dateTimeNow("", "HH"), MatchesRegex("[0-9]{2}"));
    // Gregorian year whatever calendar the process locale prefers.
    EXPECT_THAT(CLCMacOSNative::dateTimeNow("yyyy", ""), MatchesRegex("20[0-9]{2}"));
}

// ----- access policy ---------------------------------------------------------------------------

class AccessPolicyTest : public ::testing::Test {
protected:
    // The files are created first and the policy is installed last. The callback holds its own
    // copy of the granted root but reaches the fixture through this, so it must not be called once
    // the fixture is gone.
    void SetUp() override {
        granted = fs::path(grantedDir.str());
        secret = outsideDir.write("secret.csv", "secret");
        grantedFile = grantedDir.write("mine.csv", "mine");
        const std::string grantedRoot = granted.string();
        CLCMacOSNative::setAccessPolicy([grantedRoot, this](const std::string& path) {
            asked.push_back(path);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix.
            return path.rfind(grantedRoot, 0) == 0;
        });
    }
    // Without this the callback would stay installed and write into the "asked" list of a
    // destroyed fixture.
    void TearDown() override { CLCMacOSNative::setAccessPolicy(nullptr); }

    TestTempDir grantedDir;
    TestTempDir outsideDir;
    fs::path granted;
    std::string secret;
    std::string grantedFile;
    // Paths in the order in which the policy was asked about them; a test clears the list to look
    // at one call alone.
    std::vector<std::string> asked;
};

TEST_F(AccessPolicyTest, RefusedPathsLookAsIfNothingWereThere) {
    // As text this path starts with the granted folder, yet its ".." leads to the outside folder.
    // A policy asked about the unresolved spelling would allow it.
    const std::string sneaky =
        (granted / ".." / fs::path(secret).parent_path().filename() / "secret.csv").string();
    // The detour works only if both temporary folders have the same parent; otherwise the refusals
    // below would prove nothing.
    ASSERT_TRUE(fs::exists(sneaky));
    const std::string linked = (granted / "link.csv").string();
    fs::create_symlink(secret, linked);

    // Each answer equals the one for a missing file, so a caller cannot tell a refused path from
    // an absent one. The link lies inside the granted folder, but its target decides.
    for (const std::string& path : {secret, sneaky, linked}) {
        EXPECT_FALSE(CLCMacOSNative::pathFileExists(path)) << path;
        EXPECT_FALSE(CLCMacOSNative::pathFileIsRead(path)) << path;
        EXPECT_EQ(CLCMacOSNative::getFileSize(path), CLCMacOSNative::kNoFileSize) << path;
        EXPECT_EQ(CLCMacOSNative::readSJISFile(path), "") << path;
        EXPECT_FALSE(CLCMacOSNative::writeSJISFile(path, "overwritten", true)) << path;
    }
    // A false return alone would not show that the file was left alone; its content does, after
    // three attempts to write.
    EXPECT_EQ(ReadBytes(secret), "secret");

    std::vector<std::string> files;
    EXPECT_FALSE(CLCMacOSNative::getFilesUnderFolder(outsideDir.str(), files));
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(outsideDir.str(), false));
    // With true the question is about the containing folder, which is refused too.
    EXPECT_FALSE(CLCMacOSNative::pathDirectoryExists(secret, true));
    EXPECT_FALSE(CLCMacOSNative::writeSJISFile(outsideDir.str() + "/new.csv", "x", true));
    // A refused write must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(outsideDir.path() / "new.csv"));
}

TEST_F(AccessPolicyTest, AllowedPathsWorkAndThePolicySeesResolvedPaths) {
    EXPECT_TRUE(CLCMacOSNative::pathFileExists(grantedFile));
    EXPECT_EQ(CLCMacOSNative::readSJISFile(grantedFile), "mine");
    EXPECT_TRUE(CLCMacOSNative::writeSJISFile((granted / "new.csv").string(), "new", true));
    std::vector<std::string> files;
    EXPECT_TRUE(CLCMacOSNative::getFilesUnderFolder(granted.string(), files));
    EXPECT_EQ(files.size(), 2u);  // mine.csv and new.csv

    // The folder must exist, or the path through "sub/.." could not be resolved on disk.
    fs::create_directory(granted / "sub");
    asked.clear();
    const std::string roundabout = (granted / "sub" / ".." / "mine.csv").string();
    EXPECT_TRUE(CLCMacOSNative::pathFileExists(roundabout));
    ASSERT_FALSE(asked.empty());
    // The policy is given the resolved path, not the roundabout spelling that was passed in.
    EXPECT_EQ(asked.back(), grantedFile);
}

TEST_F(AccessPolicyTest, TheResourceBundleStaysReadable) {
    TestTempDir bundle;
    const std::string definition = bundle.write("Xbrl/V3.0/Lumbra.ini", "[A]\r\nk=v\r\n");
    const char* previous = std::getenv("QUARVEL_BUNDLE_PATH");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards that
    // pointer serves only to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    ::setenv("QUARVEL_BUNDLE_PATH", bundle.str().c_str(), 1);

    // The callback would return false for this folder, so the bundle is readable by a rule of its
    // own. The refusal of "secret" below shows that the exception goes no further.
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
