/*
 * Writes values through CLPlistFile into the fixture's private folder and reads them back, then
 * feeds the reader and the writer input they have to refuse. Refusals are checked by their reason
 * text as well as by the empty or false return, so the exact wording is part of what callers may
 * rely on. After a refused write the earlier file is read again, because it has to stay unchanged.
 */
#include "CLPlistFile.h"

#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

using json = nlohmann::json;

class PlistFileTest : public PemmetTest {};

TEST_F(PlistFileTest, ValuesSurviveAWriteAndRead) {
    // The values sit at the edges of each type. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold: a reader going through a double would return 9007199254740992 and fail the
    // comparison.
    const json values = {{"text", "売上高"},
                         {"empty", ""},
                         {"zero", 0},
                         {"negative", -42},
                         {"large", 9007199254740993},
                         {"real", 0.25},
                         {"yes", true},
                         {"no", false},
                         {"data", json::binary({0, 1, 254, 255})},
                         {"list", {1, "two", {{"k", "v"}}}},
                         {"bookmark", {{"/a b.csv", json::binary({7})}}}};
    const std::string path = (m_root / "values.plist").string();
    ASSERT_TRUE(CLPlistFile::write(path, values, nullptr));
    EXPECT_EQ(CLPlistFile::readDictionary(path, nullptr), values);
    // Only the owner may read or write the file; a bit for the group or for others fails the test.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // SetUp leaves three entries in the folder (home, ini and Pemmet.Info.plist) and values.plist
    // is the fourth. Another entry made in SetUp changes this number.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 4)
        << "no temporary file left behind";
}

TEST_F(PlistFileTest, ReadsXmlAndRefusesTheRest) {
    const fs::path xml = m_root / "x.plist";
    writeText(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
              "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
              "version=\"1.0\"><dict><key>result</key><string>S_OK</string><key>when</key>"
              "<date>2001-01-01T00:00:10Z</date></dict></plist>");
    // JSON has no date type, so a date element comes back as its text.
    EXPECT_EQ(CLPlistFile::readDictionary(xml.string(), nullptr),
              (json{{"result", "S_OK"}, {"when", "2001-01-01T00:00:10Z"}}));

    const fs::path array = m_root / "a.plist";
    writeText(array, "<plist version=\"1.0\"><array/></plist>");
    std::string reason;
    // An array at the root is a valid property list for read; only readDictionary insists on a
    // dictionary.
    EXPECT_EQ(CLPlistFile::read(array.string(), nullptr), json::array());
    EXPECT_EQ(CLPlistFile::readDictionary(array.string(), &reason), std::nullopt);
    EXPECT_EQ(reason, "not a dictionary");
    EXPECT_EQ(CLPlistFile::read((m_root / "missing").string(), nullptr), std::nullopt);

    struct Case {
        const char* fixture;
        const char* reason;
    };
    const Case refused[] = {
        {"plist/binary.plist", "not an XML property list"},
        // A string with a NUL inside: the binary parser ends the process on it.
        {"plist/binary-nul-in-string.plist", "not an XML property list"},
        {"plist/unclosed.plist", "not a property list"},
        {"plist/empty.plist", "empty file"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.fixture);
        // The same string receives the reason in each round, so the text has to be replaced, not
        // appended to.
        EXPECT_EQ(CLPlistFile::read(LUMBRA_TEST_FIXTURES "/" + std::string(c.fixture), &reason),
                  std::nullopt);
        EXPECT_EQ(reason, c.reason);
    }
}

// `depth` arrays nested around one text.
json nested(size_t depth) {
    // Built from the inside out: depth 0 gives "x", depth 2 gives [["x"]].
    json value = "x";
    for (size_t i = 0; i < depth; ++i)
        value = wrapped(std::move(value));
    return value;
}

// The depth counts only the repeated tag, not the plist element or the string inside. The tag is a
// parameter so that dictionaries and unusual spellings can be nested in the same way.
std::string nestedXml(size_t depth, const std::string& open = "<array>",
                      const std::string& close = "</array>") {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (size_t i = 0; i < depth; ++i)
        text += open;
    text += "<string>x</string>";
    for (size_t i = 0; i < depth; ++i)
        text += close;
    return text + "</plist>";
}

TEST_F(PlistFileTest, NestingIsBoundedOnWritingAndReading) {
    const std::string path = (m_root / "deep.plist").string();
    std::string reason;
    ASSERT_TRUE(CLPlistFile::write(path, nested(CLPlistFile::kMaxWriteDepth), &reason)) << reason;
    // This also needs the reader to accept at least the depth that the writer allows.
    EXPECT_EQ(CLPlistFile::read(path, nullptr), nested(CLPlistFile::kMaxWriteDepth));
    // Kept to prove that the depth is judged before the existing file is touched.
    const std::string written = readText(path);
    for (size_t depth : {CLPlistFile::kMaxWriteDepth + 1, size_t{7000}, size_t{65000}}) {
        SCOPED_TRACE(depth);
        EXPECT_FALSE(CLPlistFile::write(path, nested(depth), &reason));
        EXPECT_EQ(reason, "nested too deep");
        // toXml has no reason argument; an empty text is its sign of refusal.
        EXPECT_EQ(CLPlistFile::toXml(nested(depth)), "");
        EXPECT_EQ(readText(path), written) << "the old file stays";
    }

    struct Case {
        std::string text;
        bool readable;
    };
    // The limit itself is still readable and one level more is not, which pins the comparison to
    // the exact border.
    const size_t limit = CLPlistFile::kMaxReadDepth;
    const Case cases[] = {
        {nestedXml(limit), true},
        {nestedXml(limit + 1), false},
        {nestedXml(20000), false},
        {nestedXml(20000, "<dict><key>k</key>", "</dict>"), false},
        // Attributes and white space in a tag do not hide it from the count.
        {nestedXml(20000, "<array id=\"1\">", "</array >"), false},
        {nestedXml(20000, "<array\n>", "</array>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_EQ(CLPlistFile::parse(c.text, &reason).has_value(), c.readable) << reason;
        if (!c.readable) {
            EXPECT_EQ(reason, "nested too deep");
        }
    }
}

TEST_F(PlistFileTest, TextsKeepEveryCharacterOrAreRefused) {
    // The markup text has to be escaped, or "&amp;" would come back as a single character. An XML
    // parser turns a raw CR LF into LF, and XML 1.0 does not admit the character 1, so the writer
    // has to encode such texts in some other way.
    const json values = {{"markup", "<key>&amp;</key>"}, {"control", "a\x01\x7f\r\nb\t"}};
    const std::string path = (m_root / "texts.plist").string();
    ASSERT_TRUE(CLPlistFile::write(path, values, nullptr));
    EXPECT_EQ(CLPlistFile::read(path, nullptr), values);

    // A NUL would be cut off silently: such a value is not written at all.
    for (const json& value :
         {json{{"writeData", std::string("a\0b", 3)}}, json{{std::string("k\0ey", 4), "v"}},
          json{{"list", {"x", std::string("\0", 1)}}}}) {
        // The three values put the NUL into a text, a key and a list element, so the check has to
        // reach all of these places. Their explicit lengths keep the NUL in the std::string.
        std::string reason;
        EXPECT_FALSE(CLPlistFile::write(path, value, &reason)) << value.dump();
        EXPECT_EQ(reason, "text with a NUL character");
        EXPECT_EQ(CLPlistFile::read(path, nullptr), values);
    }
}

}  // namespace
}  // namespace pemmet_test
