// How the checker reads a file's bytes: as the library reads them, Windows-31J first; and how a
// file name is shown so that it can neither break a report line nor forge one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A file is read as its bytes are decoded, small or large (a large Windows-31J file is read
// twice, the second time into room of the text's exact size).
TEST(ReadFile, ReadsAFileAsItsBytesDecodeAndGivesTheTextOnlyTheRoomItNeeds) {
    const auto repeated = [](const std::string& line, std::size_t times) {
        std::string bytes;
        for (std::size_t i = 0; i < times; ++i) {
            bytes += line;
        }
        return bytes;
    };
    const std::string kana = "\xB1\xB2\xB3\xB4\xB5,1\r\n";  // ｱｲｳｴｵ
    const std::size_t large = 2 * 1024 * 1024 / kana.size();
    const struct {
        const char* name;
        std::string bytes;
        Encoding encoding;
    } cases[] = {
        {"small Windows-31J", repeated(kana, 3), Encoding::kWindows31j},
        {"large Windows-31J", repeated(kana, large), Encoding::kWindows31j},
        {"large Windows-31J that is also UTF-8", repeated("3,0,\xCE\xBC\xD0\xB6\r\n", large),
         Encoding::kWindows31j},
        {"large UTF-8", repeated("\xe3\x81\x82,1\r\n", large), Encoding::kUtf8},
        {"large UTF-8 with a byte order mark", "\xef\xbb\xbf" + repeated("a,1\r\n", large),
         Encoding::kUtf8WithBom},
        {"empty", "", Encoding::kWindows31j},
    };
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "read.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string expected;
        std::string error;
        Encoding encoding = Encoding::kWindows31j;
        ASSERT_TRUE(QuarvelCheckText::DecodeFile(c.bytes, expected, encoding, error)) << error;
        std::string text;
        encoding = Encoding::kUtf8;
        ASSERT_TRUE(QuarvelCheckText::ReadFile(file, 1u << 30, text, encoding, error)) << error;
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(text, expected);
        // Room past the text would be memory held for nothing, three times the file at worst.
        EXPECT_LE(text.capacity(), text.size() + 64);
    }
}

TEST(ReadFile, FilesThatCannotBeReadAsTextSayWhy) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "unread";
    std::filesystem::create_directories(folder);
    const std::string mixed =
        std::string(2 * 1024 * 1024, 'a') + "\r\n\x82\xa0\r\n\xe3\x81\x82\r\n";
    std::ofstream(folder / "mixed.csv", std::ios::binary | std::ios::trunc) << mixed;
    std::ofstream(folder / "big.csv", std::ios::binary | std::ios::trunc)
        << std::string(3 * 1024 * 1024, 'a');
    const struct {
        std::filesystem::path path;
        std::uintmax_t maxBytes;
        std::string error;
    } cases[] = {
        {folder / "mixed.csv", 1u << 30,
         "mixes two encodings: line 2 is Windows-31J, line 3 is UTF-8"},
        {folder / "big.csv", 2 * 1024 * 1024, "is larger than 2 MiB"},
        {folder / "missing.csv", 1u << 30, "cannot be read: "},
        {folder, 1u << 30, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text;
        std::string error;
        Encoding encoding = Encoding::kWindows31j;
        EXPECT_FALSE(QuarvelCheckText::ReadFile(c.path, c.maxBytes, text, encoding, error));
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
