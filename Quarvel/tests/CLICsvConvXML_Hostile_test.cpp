// Files that once broke the single-file check, each with the result record it must give. Every
// input that ever broke the check (by hand or by the fuzzer) belongs in this table.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "CLICsvConvXML.h"

namespace fs = std::filesystem;

namespace {

const fs::path kHostile = fs::path(LUMBRA_TEST_FIXTURES) / "hostile";

struct HostileFile {
    const char* file;
    const char* version;
    bool appended;  // a return schedule rather than a breakdown statement
    const char* result;
    const char* detail;
    int64_t conformity;
};

std::ostream& operator<<(std::ostream& os, const HostileFile& h) {
    return os << h.file;
}

const HostileFile kHostileFiles[] = {
    // A NUL byte once ended the text: the record with the wrong number of columns behind it
    // went unchecked and the file conformed. The NUL is a refused character.
    {"HOI010_4.0_nul_then_bad_record.csv", "4.0", false, "E_FAIL", "2-00001-HCL8230E", 0},
    {"HOI010_4.0_nul_in_quoted_cell.csv", "4.0", false, "E_FAIL", "2-00007-HCL8230E", 0},
    {"HOI010_4.0_nul_at_end.csv", "4.0", false, "E_FAIL", "3-00001-HCL8230E", 0},
    // Not Windows-31J text: no format kind can be read, so the version stays unchecked (the
    // answer the service's page knows); quarvel-check says in words what is wrong.
    {"HOI010_4.0_utf8_bom.csv", "4.0", false, "S_OK", "0000-00000-HCL9250E", 2},
    {"HOI010_4.0_utf8.csv", "4.0", false, "S_OK", "0000-00000-HCL9250E", 2},
    {"HOI010_4.0_truncated_lead_byte.csv", "4.0", false, "S_OK", "0000-00000-HCL9250E", 2},
    {"HOI010_4.0_line_end_only.csv", "4.0", false, "S_OK", "0000-00000-HCL9250E", 2},
    // A full page of detail rows closed by its total row was refused at the total row.
    {"HOI010_4.0_full_page_with_total.csv", "4.0", false, "S_OK", "", 1},
    // 平成30年11月4日, refused where the local zone skips that midnight (see also the test of
    // quarvel-check under TZ=America/Sao_Paulo).
    {"HOI020_4.0_heisei_30_11_04.csv", "4.0", false, "S_OK", "", 1},
};

class HostileFileTest : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileFileTest, GivesItsResultRecord) {
    const HostileFile& h = GetParam();
    const fs::path path = kHostile / h.file;
    ASSERT_TRUE(fs::exists(path)) << path;
    CLICsvConvXML library;
    auto record = h.appended ? library.CsvCheckToAppendedTable(path.c_str(), h.version)
                             : library.CsvCheckToDetailAccountTitle2(path.c_str(), h.version);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->DetailErrorInfo, h.detail);
    EXPECT_EQ(record->Result, h.result);
    EXPECT_EQ(record->Conformity, h.conformity);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileFileTest, testing::ValuesIn(kHostileFiles),
                         [](const testing::TestParamInfo<HostileFile>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.rfind('.'));
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
