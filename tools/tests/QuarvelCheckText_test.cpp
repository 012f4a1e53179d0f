// How the checker reads a file's bytes: as the library reads them, Windows-31J first; and how a
// file name is shown so that it can neither break a report line nor forge one.
#include <gtest/gtest.h>

#include <string>

#include "QuarvelCheckText.h"

namespace {

using Encoding = QuarvelCheckText::Encoding;

TEST(DecodeFile, BytesThatAreWindows31jAreWindows31jEvenWhenTheyAreAlsoUtf8) {
    const struct {
        std::string bytes;
        Encoding encoding;
        std::string text;
    } cases[] = {
        // half-width katakana pairs that happen to be UTF-8 (μ, ж): ﾎｼ and ﾐｶ
        {"3,0,\xCE\xBC\xD0\xB6\r\n", Encoding::kWindows31j, "3,0,ﾎｼﾐｶ\r\n"},
        {"\x82\xa0,1\r\n", Encoding::kWindows31j, "あ,1\r\n"},
        {"plain,1\r\n", Encoding::kWindows31j, "plain,1\r\n"},
        {"\xe3\x81\x82,1\r\n", Encoding::kUtf8, "あ,1\r\n"},
        // a byte-order mark settles it, whatever the rest might also be
        {"\xef\xbb\xbf\xCE\xBC", Encoding::kUtf8WithBom, "μ"},
    };
    for (const auto& c : cases) {
        std::string text;
        std::string error;
        Encoding encoding = Encoding::kWindows31j;
        ASSERT_TRUE(QuarvelCheckText::DecodeFile(c.bytes, text, encoding, error)) << error;
        EXPECT_EQ(encoding, c.encoding) << c.bytes;
        EXPECT_EQ(text, c.text);
    }
}

TEST(DecodeFile, UndecodableBytesNameLinesThatExist) {
    const std::string sjis = "\x82\xa0";      // あ in Windows-31J
    const std::string utf8 = "\xe3\x81\x82";  // あ in UTF-8
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        // each line reads as one encoding, the whole as neither
        {"1," + sjis + "\r\n2," + utf8 + "\r\n",
         "mixes two encodings: line 1 is Windows-31J, line 2 is UTF-8"},
        {"a\r\n1," + utf8 + "\r\n2," + sjis,
         "mixes two encodings: line 3 is Windows-31J, line 2 is UTF-8"},
        {"a\r\n\x82\r\n", "is neither Windows-31J nor UTF-8 text (line 2)"},
        {"\xef\xbb\xbf"
         "a\r\n" +
             sjis,
         "starts with a UTF-8 byte order mark but line 2 is not UTF-8"},
    };
    for (const auto& c : cases) {
        std::string text;
        std::string error;
        Encoding encoding = Encoding::kWindows31j;
        EXPECT_FALSE(QuarvelCheckText::DecodeFile(c.bytes, text, encoding, error));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
}

TEST(ShownName, LineBreaksAndControlCharactersAreEscapedAndNothingIsCut) {
    const std::string longName(300, 'x');
    EXPECT_EQ(QuarvelCheckText::ShownName("d/HOI010_4.0_a\nSummary: 9 conforming\r.csv"),
              "d/HOI010_4.0_a\\nSummary: 9 conforming\\r.csv");
    EXPECT_EQ(QuarvelCheckText::ShownName("HOI010_4.0_\x1b[32m.csv"), "HOI010_4.0_\\x1B[32m.csv");
    EXPECT_EQ(QuarvelCheckText::ShownName("\xff.csv"), "\\xFF.csv");
    EXPECT_EQ(QuarvelCheckText::ShownName(longName), longName);
    EXPECT_EQ(QuarvelCheckText::ShownName("受取手形.csv"), "受取手形.csv");
}

}  // namespace
