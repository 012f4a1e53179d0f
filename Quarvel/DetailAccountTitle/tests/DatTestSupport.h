// Shared helpers of the detail engine tests: a temporary folder, Windows-31J files, a definition
// loaded the way a check loads it, and the error list as a text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CLCDOMParser.h"
#include "CLCMacOSNative.h"
#include "CLCUtility.h"
#include "DetailAccountTitle/CLCDatConvertInfo.h"
#include "DetailAccountTitle/CLCDatCsvFile.h"
#include "DetailAccountTitle/CLCDatITData.h"

namespace dattest {

inline std::string Fixture(const std::string& name) {
    return std::string(LUMBRA_TEST_FIXTURES) + "/" + name;
}

// A fresh folder removed with its contents at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarvel-detail-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string str() const { return m_path.string(); }

    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    // The UTF-8 text written as Windows-31J.
    std::string WriteSjis(const std::string& name, const std::string& utf8) const {
        return WriteBytes(name, CLCMacOSNative::encodeSJIS(utf8).value());
    }

private:
    std::filesystem::path m_path;
};

// Every test starts with an empty error list and no engine state, and leaves none behind.
class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        CLCUtility::ClearErrorInfo();
        g_nRecordCount = 0;
        CLCDatConvertInfo::destroy();
    }
    void TearDown() override {
        CLCDatConvertInfo::destroy();
        CLCUtility::ClearErrorInfo();
        g_nRecordCount = 0;
    }

    static std::string Errors() { return CLCUtility::GetError(); }

    // Sets the type case and the style version of the running check, as the manager does.
    static void SetCheck(uint16_t typeCase, const std::string& styleVersion,
                         const std::string& definitionPath) {
        CLCDatITData* arguments = CLCDatConvertInfo::instance()->GetITData();
        arguments->SetTypeCase(typeCase);
        arguments->Initialize(ARGVALID_VR, definitionPath.c_str());
        ASSERT_EQ(arguments->SetITData(ARGVALID_VR, styleVersion), 0);
    }

    // Reads the CSV text (UTF-8, written as Windows-31J) against a fixture definition.
    int ReadCsv(const std::string& utf8, uint16_t typeCase, const std::string& definition,
                const std::string& styleVersion = "1.0") {
        const std::string definitionPath = Fixture(definition);
        SetCheck(typeCase, styleVersion, definitionPath);
        m_parser = std::make_unique<CLCDOMParser>();
        EXPECT_TRUE(m_parser->Initialize());
        EXPECT_TRUE(m_parser->Parse(definitionPath));
        const std::string csv = m_dir.WriteSjis("HOI999_1.0.csv", utf8);
        return Csv()->ReadFile(csv, m_parser.get());
    }

    static CLCDatCsvFile* Csv() { return CLCDatConvertInfo::instance()->GetCsvFile(); }

    TempDir m_dir;
    std::unique_ptr<CLCDOMParser> m_parser;
};

}  // namespace dattest
