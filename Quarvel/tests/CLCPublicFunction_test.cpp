/*
 * Checks the static helpers of CLCPublicFunction: INI lookup, integer parsing, bundle paths and
 * trimming. Fixed inputs are compared with literal results, while two sweeps run whole ranges of
 * input against a second source, strtol for numbers and CLCMacOSNative::isTrimmedSpace for
 * trimming. Tests that need their own files write them to a TestTempDir, so no test depends on
 * another having run first. The one process-wide state touched is the QUARVEL_BUNDLE_PATH
 * variable, which its test puts back at the end.
 */
#include "CLCPublicFunction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unicode/unistr.h>

#include "CLCMacOSNative.h"
#include "TestTempDir.h"

namespace {

TEST(IniReader, FindsKeysWithinTheirSectionIgnoringAsciiCase) {
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* value;
    };
    // A missing file, section or key all give the same empty string, so a caller cannot tell them
    // apart, nor from a key with an empty value.
    const Case cases[] = {
        {"report.ini", "Report", "version", "3.0"},  // header [report], line " Version = 3.0"
        {"report.ini", "REPORT", "VERSION", "3.0"},
        {"report.ini", "General", "Name", "テスト"},  // Shift-JIS value decoded
        {"report.ini", "Other", "Key", "other"},
        {"report.ini", "General", "Key", ""},  // stands only in a later section
        {"report.ini", "report", "Name", ""},  // stands only in an earlier section
        {"report.ini", "Missing", "Key", ""},
        {"report.ini", "", "Key", ""},
        {"report.ini", "report", "", ""},
        {"missing.ini", "report", "version", ""},
        {"lf_only.ini", "a", "K", "v"},
        {"sjis_undecodable.csv", "report", "version", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            CLCPublicFunction::GetInifileString(LUMBRA_TEST_FIXTURES, c.file, c.section, c.key),
            c.value)
            << c.file << " [" << c.section << "] " << c.key;
    }
}

// A lone CR must end a line just as LF and CRLF do: if it did not, "[T]" would belong to the line
// before it and the lookups in T would find nothing.
TEST(IniReader, LineRulesForNamesValuesAndComments) {
    TestTempDir dir;
    dir.write("rules.ini",
              "[S]\r\n"
              ";k=commented\r\n"
              "=k=starts with equals\r\n"
              "kk=longer name\r\n"
              "k==a=b \r\n"
              "k=second match ignored\r"
              "[T]\n"
              "x\n"
              "ab=1\n"
              "x=2\n");
    // Only the first "=" after the name separates, so "k==a=b " gives "=a=b" with the trailing
    // space trimmed. The three lines above it do not count as key "k", and the first match wins
    // over the later one.
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "rules.ini", "s", "k"), "=a=b");
    // The "=" is looked for from the key's length on, so a line "x" cannot answer key "x".
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "rules.ini", "T", "x"), "2");
    // The whole name has to match: "a" is merely the start of "ab", so "ab=1" is no answer.
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "rules.ini", "T", "a"), "");
}

TEST(IniReader, AFileChangedOnDiskIsReadAnew) {
    TestTempDir dir;
    dir.write("v.ini", "[Report]\nversion=3.0\n");
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "v.ini", "Report", "version"), "3.0");
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "v.ini", "report", "VERSION"), "3.0");
    dir.write("v.ini", "[Report]\nversion=3.10\n");
    // Each rewrite of v.ini also changes its size (21, 22, then 20 bytes), so these steps do not
    // cover a change that leaves the size alone.
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "v.ini", "Report", "version"), "3.10");
    dir.write("v.ini", "[Other]\nversion=3.0\n");
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "v.ini", "Report", "version"), "");
    // Text read earlier must not outlive its file: once v.ini is gone the answer is empty.
    std::remove((dir.str() + "/v.ini").c_str());
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "v.ini", "Report", "version"), "");
    // A file too large to keep is read for every answer.
    const std::string padding(70 * 1024, ';');
    dir.write("big.ini", padding + "\n[Report]\nversion=3.0\n");
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "big.ini", "Report", "version"),
              "3.0");
    // This version has exactly as many bytes as the one before, so a reader that compared sizes
    // alone would still answer 3.0.
    dir.write("big.ini", padding + "\n[Report]\nversion=3.1\n");
    EXPECT_EQ(CLCPublicFunction::GetInifileString(dir.str(), "big.ini", "Report", "version"),
              "3.1");
}

TEST(DecimalPrefix, ReadsAsAtoiHeldToTheIntRange) {
    // The text is a std::string so that a case can hold a NUL byte, which ends the number. The
    // lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    const struct {
        std::string text;
        int value;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"7", 7},
        {"42", 42},
        {"09", 9},
        {"99", 99},
        {"123", 123},
        {std::string("1\0", 2), 1},
        {"100", 100},
        {"4a", 4},
        {"a4", 0},
        {"-", 0},
        {"-3", -3},
        {"+5", 5},
        {" \t12", 12},
        {"1 ", 1},
        {"\xEF\xBC\x99", 0},  // a full-width digit is no digit
        {"/", 0},
        {":", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLCPublicFunction::DecimalPrefix(c.text), c.value) << "[" << c.text << "]";
    }
    // Every text of one or two bytes reads as the general reading does.
    for (int first = 0; first < 256; ++first) {
        // A second of -1 stands for the text of one byte, so the loops cover 256 * 257 = 65792
        // texts.
        for (int second = -1; second < 256; ++second) {
            std::string text(1, static_cast<char>(first));
            if (second >= 0) {
                text += static_cast<char>(second);
            }
            // Two bytes give at most 99 and at least -9, so the cast from long loses nothing.
            EXPECT_EQ(CLCPublicFunction::DecimalPrefix(text),
                      static_cast<int>(std::strtol(text.c_str(), nullptr, 10)))
                << "[" << text << "]";
        }
    }
}

TEST(ResourcePaths, FollowTheBundleLayout) {
    TestTempDir bundle;
    const char* previous = std::getenv("QUARVEL_BUNDLE_PATH");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards previous is
    // only tested for null.
    const std::string saved = previous ? previous : "";
    ::setenv("QUARVEL_BUNDLE_PATH", bundle.str().c_str(), 1);

    const std::string root = bundle.str();
    // EXPECT rather than ASSERT matters here: a failed ASSERT would return before the variable is
    // restored and leave later tests with this bundle path.
    EXPECT_EQ(CLCPublicFunction::GetBundlePath(std::string()), root + "/Xbrl");
    EXPECT_EQ(CLCPublicFunction::GetBundlePath(std::string("V3.0")), root + "/Xbrl/V3.0");
    EXPECT_EQ(CLCPublicFunction::GetBundlePath(1001), root + "/Xbrl/V3.0");
    // A number with no version folder falls back to the Xbrl folder itself, whereas
    // LoadResoucePath gives an empty string for 1002.
    EXPECT_EQ(CLCPublicFunction::GetBundlePath(1000), root + "/Xbrl");
    EXPECT_EQ(CLCPublicFunction::LoadResoucePath(1001),
              root + "/Xbrl/V3.0/CLCAccountBookCheckDefinition2.xml");
    EXPECT_EQ(CLCPublicFunction::LoadResoucePath(1002), "");

    // Without a bundle there is no resource path at all (never one relative to the cwd).
    ::setenv("QUARVEL_BUNDLE_PATH", (root + "/missing").c_str(), 1);
    EXPECT_EQ(CLCPublicFunction::GetBundlePath(1001), "");
    EXPECT_EQ(CLCPublicFunction::LoadResoucePath(1001), "");

    if (previous) {
        ::setenv("QUARVEL_BUNDLE_PATH", saved.c_str(), 1);
    } else {
        ::unsetenv("QUARVEL_BUNDLE_PATH");
    }
}

TEST(Trimming, NullTextTrimsToEmpty) {
    EXPECT_EQ(CLCPublicFunction::CharacterTrim(static_cast<const char*>(nullptr), true), "");
    EXPECT_EQ(CLCPublicFunction::CharacterTrim(" /tmp/a.csv\n", true), "/tmp/a.csv");
    EXPECT_EQ(CLCPublicFunction::StringTrim("\u3000x\u3000"), "x");
}

// Every trimmed character of the Basic Multilingual Plane goes at either end, and no other
// character does.
TEST(Trimming, EveryTrimmedCharacterGoesAtEitherEndAndNoOther) {
    // The counter is wider than 16 bits; a 16-bit one would wrap from 0xFFFF to 0 and never end
    // the loop.
    for (UChar32 c = 0; c <= 0xFFFF; ++c) {
        // Surrogates are not characters by themselves, and ICU would write U+FFFD in their place,
        // so the wrong character would be tested.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::string utf8;
        icu::UnicodeString(c).toUTF8String(utf8);
        const bool trimmed = CLCMacOSNative::isTrimmedSpace(c);
        // ASSERT stops at the first wrong character, so one broken rule does not report thousands
        // of failures.
        ASSERT_EQ(CLCPublicFunction::StringTrimView("x" + utf8), trimmed ? "x" : "x" + utf8)
            << std::hex << c;
        ASSERT_EQ(CLCPublicFunction::StringTrimView(utf8 + "x"), trimmed ? "x" : utf8 + "x")
            << std::hex << c;
    }
}

}  // namespace
