// The library end to end through its public interface: the three single-file checks with their
// conformity, the unchecked-version case, and the CSV write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CLCMacOSNative.h"
#include "CLICsvConvXML.h"
#include "TestTempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kBundle = std::string(LUMBRA_SOURCE_DIR) + "/Quarvel/resources";
const std::string kSamples = std::string(LUMBRA_SOURCE_DIR) + "/samples/detail";
const std::string kTestBundle =
    std::string(LUMBRA_SOURCE_DIR) + "/Quarvel/DetailAccountTitle/tests/fixtures/bundle";

// Points the library at a resource bundle for the test and restores the setting afterwards.
class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* saved = std::getenv("QUARVEL_BUNDLE_PATH"))
            m_savedBundle = saved;
        UseBundle(kBundle);
    }
    void TearDown() override {
        if (m_savedBundle.empty()) {
            unsetenv("QUARVEL_BUNDLE_PATH");
        } else {
            setenv("QUARVEL_BUNDLE_PATH", m_savedBundle.c_str(), 1);
        }
    }
    static void UseBundle(const std::string& path) {
        setenv("QUARVEL_BUNDLE_PATH", path.c_str(), 1);
    }

    std::string WriteSjis(const std::string& name, const std::string& utf8) {
        return m_dir.write(name, CLCMacOSNative::encodeSJIS(utf8).value());
    }

    CLICsvConvXML m_library;
    TestTempDir m_dir;
    std::string m_savedBundle;
};

enum class Entry { Detail, Detail2, Appended };

struct CheckCase {
    const char* name;
    Entry entry;
    std::string file;  // written as Windows-31J from `text`, or a sample when text is null
    const char* text;
    const char* version;
    const char* result;
    const char* errors;  // "*" for any non-empty text
    int64_t conformity;
};

class CheckTest : public LibraryTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, GivesResultErrorsAndConformity) {
    const CheckCase& c = GetParam();
    const std::string path = c.text != nullptr ? WriteSjis(c.file, c.text) : c.file;
    std::unique_ptr<CLICsvConvResultXML> record;
    switch (c.entry) {
        case Entry::Detail:
            record = m_library.CsvCheckToDetailAccountTitle(path.c_str(), c.version);
            break;
        case Entry::Detail2:
            record = m_library.CsvCheckToDetailAccountTitle2(path.c_str(), c.version);
            break;
        case Entry::Appended:
            record = m_library.CsvCheckToAppendedTable(path.c_str(), c.version);
            break;
    }
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Result, c.result) << c.name;
    if (std::string(c.errors) == "*") {
        EXPECT_FALSE(record->DetailErrorInfo.empty()) << c.name;
    } else {
        EXPECT_EQ(record->DetailErrorInfo, c.errors) << c.name;
    }
    EXPECT_EQ(record->Conformity, c.conformity) << c.name;
}

const std::string kHoi010Row = "1,0,三菱ＵＦＪ銀行,丸の内支店,普通預金,0123456,12450300,\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTest,
    testing::Values(
        CheckCase{"conforming", Entry::Detail2, kSamples + "/HOI010_4.0.csv", nullptr, "4.0",
                  "S_OK", "", 1},
        CheckCase{"content errors only", Entry::Detail2,
                  kSamples + "/HOI020_4.0_content-errors.csv", nullptr, "4.0", "S_OK", "*", 2},
        CheckCase{"wrong column count", Entry::Detail2, "HOI010_4.0.csv", "1,0,a,b\r\n", "4.0",
                  "S_OK", "0000-00000-HCL9300E", 2},
        CheckCase{"name refused", Entry::Detail2, kSamples + "/預貯金等の内訳書.csv", nullptr,
                  "4.0", "E_FAIL", "0000-00000-HCL9350E", 0},
        CheckCase{"version not listed", Entry::Detail2, "HOI010_4.0.csv", kHoi010Row.c_str(), "5.0",
                  "E_FAIL", "0000-00000-HCL9250E", 0},
        CheckCase{"missing file", Entry::Detail2, "/nonexistent/HOI010_4.0.csv", nullptr, "4.0",
                  "E_FAIL", "0000-00000-HCL9230E", 0},
        CheckCase{"not a csv path", Entry::Detail2, "HOI010_4.0.txt", kHoi010Row.c_str(), "4.0",
                  "E_FAIL", "0000-00000-HCL9370E", 0},
        // The report id cannot be found: the version stays unchecked and the file is judged by
        // its appearance alone.
        CheckCase{"blank format kind", Entry::Detail2, "HOI010_4.0.csv", ",0,x\r\n", "4.0", "S_OK",
                  "0000-00000-HCL9250E", 2},
        CheckCase{"blank format kind, refused character", Entry::Detail2, "HOI010_4.0.csv",
                  ",0,\xEF\xBD\xB1\r\n", "4.0", "E_FAIL", "0000-00000-HCL9250E,1-00003-HCL8230E",
                  0},
        CheckCase{"first generation refuses a second-generation name", Entry::Detail,
                  "HOI010_4.0.csv", kHoi010Row.c_str(), "4.0", "E_FAIL", "0000-00000-HCL9350E", 0},
        CheckCase{"schedule with an unlisted version", Entry::Appended, "HOD451_7.2.csv",
                  "0451,1,\r\n", "7.2", "E_FAIL", "0000-00000-HCL9350E", 0},
        CheckCase{"schedule without a definition", Entry::Appended, "HOD451_7.1.csv", "0451,1,\r\n",
                  "7.1", "E_FAIL", "0000-00000-HCL9250E", 0},
        CheckCase{"schedule", Entry::Appended,
                  std::string(LUMBRA_SOURCE_DIR) + "/samples/forms/HOB016_6.0.csv", nullptr, "6.0",
                  "S_OK", "", 1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(LibraryTest, FirstGenerationCheckSetsNoConformity) {
    UseBundle(kTestBundle);
    const std::string good = WriteSjis("HOI010_2.0.csv", "1(1),0,12,\r\n1(1),1,12,\r\n");
    auto record = m_library.CsvCheckToDetailAccountTitle(good.c_str(), "2.0");
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_EQ(record->DetailErrorInfo, "");
    EXPECT_EQ(record->Conformity, 0);

    // Only content errors, still no conformity and a failed result.
    const std::string bad = WriteSjis("HOI010_2.0_b.csv", "1(1),0,x,\r\n");
    record = m_library.CsvCheckToDetailAccountTitle(bad.c_str(), "2.0");
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "1-00003-HCL9620E");
    EXPECT_EQ(record->Conformity, 0);

    // The first generation reports what the second leaves silent.
    const std::string blank = WriteSjis("HOI010_2.0_c.csv", ",0,x\r\n");
    record = m_library.CsvCheckToDetailAccountTitle(blank.c_str(), "2.0");
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "0001-00001-HCL9570E");
}

TEST_F(LibraryTest, SecondCallShowsNothingOfTheFirst) {
    auto first = m_library.CsvCheckToDetailAccountTitle2(
        (kSamples + "/HOI020_4.0_content-errors.csv").c_str(), "4.0");
    const std::string firstErrors = first->DetailErrorInfo;
    ASSERT_FALSE(firstErrors.empty());
    auto second =
        m_library.CsvCheckToDetailAccountTitle2((kSamples + "/HOI010_4.0.csv").c_str(), "4.0");
    EXPECT_EQ(second->DetailErrorInfo, "");
    EXPECT_EQ(second->Conformity, 1);
    EXPECT_EQ(first->DetailErrorInfo, firstErrors);
    EXPECT_EQ(first->Conformity, 2);
}

TEST_F(LibraryTest, NullArgumentsAreMissingArguments) {
    auto record = m_library.CsvCheckToDetailAccountTitle2(nullptr, "4.0");
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9210E");
    record = m_library.CsvCheckToAppendedTable(nullptr, nullptr);
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9210E");
}

struct WriteCase {
    const char* name;
    std::string path;  // relative to the temporary folder unless absolute
    const char* text;
    const char* result;
    const char* errors;
    std::string writtenAs;  // the file expected afterwards, empty when none
};

class WriteTest : public LibraryTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, WritesWindows31JOrRefuses) {
    const WriteCase& c = GetParam();
    const std::string path = c.path.empty() || c.path[0] == '/' || c.path[0] == ' '
                                 ? c.path
                                 : m_dir.str() + "/" + c.path;
    const std::string spaced =
        c.path[0] == ' ' ? "  " + m_dir.str() + "/" + c.path.substr(1) + " \n" : path;
    auto record = m_library.CsvWrite(spaced.c_str(), c.text);
    EXPECT_EQ(record->Result, c.result) << c.name;
    EXPECT_EQ(record->DetailErrorInfo, c.errors) << c.name;
    EXPECT_EQ(record->Conformity, 0);
    if (!c.writtenAs.empty()) {
        EXPECT_EQ(ReadBytes(m_dir.str() + "/" + c.writtenAs),
                  CLCMacOSNative::encodeSJIS(c.text).value())
            << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTest,
    testing::Values(
        WriteCase{"upper-case extension", "OUT.CSV", "a,b\r\n①,㈱,髙\r\n", "S_OK", "", "OUT.CSV"},
        WriteCase{"spaces around the path", " out.csv", "x\r\n", "S_OK", "", "out.csv"},
        WriteCase{"txt", "out.txt", "x", "E_FAIL", "0000-00000-HCL9370E", ""},
        WriteCase{"no dot", "out", "x", "E_FAIL", "0000-00000-HCL9370E", ""},
        WriteCase{"empty path", "", "x", "E_FAIL", "0000-00000-HCL9210E", ""},
        WriteCase{"missing folder", "no/such/out.csv", "x", "E_FAIL", "0000-00000-HCL9240E", ""},
        WriteCase{"not encodable", "emoji.csv", "\xF0\x9F\x98\x80", "E_FAIL", "0000-00000-HCL9560E",
                  ""},
        WriteCase{"null text", "null.csv", nullptr, "E_FAIL", "0000-00000-HCL9560E", ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(LibraryTest, WriteReplacesALongerFileAndCreatesNothingOnRefusal) {
    const std::string path = m_dir.write("out.csv", std::string(100, 'z'));
    auto record = m_library.CsvWrite(path.c_str(), "\\~ｱ");
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_EQ(ReadBytes(path), "\x5C\x7E\xB1");

    const std::string refused = m_dir.str() + "/refused.csv";
    record = m_library.CsvWrite(refused.c_str(), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9560E");
    EXPECT_FALSE(fs::exists(refused));

    record = m_library.CsvWrite(nullptr, "x");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9560E");

    // A folder named like a CSV file cannot be written.
    fs::create_directories(m_dir.path() / "folder.csv");
    record = m_library.CsvWrite((m_dir.str() + "/folder.csv").c_str(), "x");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9940E");
}

}  // namespace
