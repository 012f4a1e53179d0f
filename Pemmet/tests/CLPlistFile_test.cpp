#include "CLPlistFile.h"

#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

using json = nlohmann::json;

class PlistFileTest : public PemmetTest {};

TEST_F(PlistFileTest, ValuesSurviveAWriteAndRead) {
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
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 4)
        << "no temporary file left behind";
}

TEST_F(PlistFileTest, ReadsXmlAndBinaryAndRefusesTheRest) {
    const fs::path xml = m_root / "x.plist";
    writeText(xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD "
              "PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
              "version=\"1.0\"><dict><key>result</key><string>S_OK</string><key>when</key>"
              "<date>2001-01-01T00:00:10Z</date></dict></plist>");
    EXPECT_EQ(CLPlistFile::readDictionary(xml.string(), nullptr),
              (json{{"result", "S_OK"}, {"when", "2001-01-01T00:00:10Z"}}));

    const fs::path binary = m_root / "b.plist";
    writeText(binary, std::string("bplist00\xd1\x01\x02Qa\x10\x05\x08\x0b\x0d\x00\x00\x00\x00\x00"
                                  "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00"
                                  "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f",
                                  50));
    EXPECT_EQ(CLPlistFile::readDictionary(binary.string(), nullptr), (json{{"a", 5}}));

    const fs::path array = m_root / "a.plist";
    writeText(array, "<plist version=\"1.0\"><array/></plist>");
    std::string reason;
    EXPECT_EQ(CLPlistFile::read(array.string(), nullptr), json::array());
    EXPECT_EQ(CLPlistFile::readDictionary(array.string(), &reason), std::nullopt);
    EXPECT_EQ(reason, "not a dictionary");
    EXPECT_EQ(CLPlistFile::read((m_root / "missing").string(), nullptr), std::nullopt);
    writeText(m_root / "junk", "<plist><dict><key>a</key>");
    EXPECT_EQ(CLPlistFile::read((m_root / "junk").string(), nullptr), std::nullopt);
}

}  // namespace
}  // namespace pemmet_test
