// The definition files that ship in the resource bundle, checked through the public interface:
// every definition has a conforming sample that passes, and the typical faults of real files
// give the entries a user will see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CLICsvConvXML.h"
#include "DetailAccountTitle/CLCDatReportCache.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kResources = fs::path(LUMBRA_SOURCE_DIR) / "Quarvel" / "resources";
const fs::path kSamples = fs::path(LUMBRA_SOURCE_DIR) / "samples" / "forms";
const fs::path kFaultFolder = fs::path(LUMBRA_TEST_FIXTURES) / "forms";

enum class Entry { Breakdown, ReturnSchedule };

struct Definition {
    std::string reportId;
    std::string version;
    Entry entry;
};

std::ostream& operator<<(std::ostream& os, const Definition& d) {
    return os << d.reportId << "_" << d.version;
}

std::unique_ptr<CLICsvConvResultXML> Check(Entry entry, const fs::path& csv,
                                           const std::string& version) {
    CLICsvConvXML library;
    return entry == Entry::Breakdown
               ? library.CsvCheckToDetailAccountTitle2(csv.c_str(), version.c_str())
               : library.CsvCheckToAppendedTable(csv.c_str(), version.c_str());
}

// Every "<report id>_<version>_vld.xml" of the two definition folders.
std::vector<Definition> ShippedDefinitions() {
    std::vector<Definition> found;
    const std::string suffix = "_vld.xml";
    for (auto [folder, entry] : {std::pair{"AccountTitle", Entry::Breakdown},
                                 std::pair{"AppendedTable", Entry::ReturnSchedule}}) {
        for (const auto& file : fs::directory_iterator(kResources / folder)) {
            std::string name = file.path().filename().string();
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            std::string stem = name.substr(0, name.size() - suffix.size());
            auto cut = stem.find('_');
            found.push_back({stem.substr(0, cut), stem.substr(cut + 1), entry});
        }
    }
    std::sort(found.begin(), found.end(), [](const Definition& a, const Definition& b) {
        return a.reportId + a.version < b.reportId + b.version;
    });
    return found;
}

class ShippedDefinition : public testing::TestWithParam<Definition> {};

TEST_P(ShippedDefinition, ItsSampleConforms) {
    const Definition& d = GetParam();
    fs::path sample = kSamples / (d.reportId + "_" + d.version + ".csv");
    ASSERT_TRUE(fs::exists(sample)) << "no sample for the definition: " << sample;

    auto result = Check(d.entry, sample, d.version);

    EXPECT_EQ(result->Result, "S_OK");
    EXPECT_EQ(result->DetailErrorInfo, "");
    EXPECT_EQ(result->Conformity, 1);
}

INSTANTIATE_TEST_SUITE_P(Bundle, ShippedDefinition, testing::ValuesIn(ShippedDefinitions()),
                         [](const testing::TestParamInfo<Definition>& info) {
                             std::string name = info.param.reportId + "_" + info.param.version;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

struct Fault {
    const char* file;
    const char* version;
    Entry entry;
    const char* result;
    int64_t conformity;
    const char* detail;
};

std::ostream& operator<<(std::ostream& os, const Fault& f) {
    return os << f.file;
}

// One typical file per fault family of real files, each a conforming sample with one change.
// Line numbers are printed as wide as the file's line count.
const Fault kTypicalFaults[] = {
    // A spreadsheet kept an empty column behind the last one.
    {"HOI010_4.0_trailing_comma.csv", "4.0", Entry::Breakdown, "S_OK", 2, "0000-00000-HCL9300E"},
    // The code 01 of 役職名 written as 1.
    {"HOI141_5.0_lost_leading_zero.csv", "5.0", Entry::Breakdown, "S_OK", 2, "1-00003-HCL9620E"},
    // The format kind 4-1 turned into the date 4月1日.
    {"HOI040_4.0_date_format_kind.csv", "4.0", Entry::Breakdown, "S_OK", 2, "2-00001-HCL9580E"},
    // 13 full-width characters where the form has room for 11.
    {"HOI010_4.0_long_bank_name.csv", "4.0", Entry::Breakdown, "S_OK", 2, "1-00003-HCL9620E"},
    // An amount with thousands separators, quoted: one field that is no number.
    {"HOI030_4.0_quoted_thousands.csv", "4.0", Entry::Breakdown, "S_OK", 2, "1-00008-HCL9620E"},
    // The same unquoted: the commas add columns.
    {"HOI030_4.0_thousands.csv", "4.0", Entry::Breakdown, "S_OK", 2, "0000-00000-HCL9300E"},
    // Half-width katakana are refused before any check runs.
    {"HOI030_4.0_halfwidth_kana.csv", "4.0", Entry::Breakdown, "E_FAIL", 0, "3-00006-HCL8230E"},
    // 29 February of 令和5 (2023).
    {"HOI020_4.0_impossible_date.csv", "4.0", Entry::Breakdown, "S_OK", 2, "1-00006-HCL9620E"},
    // A year-only date: 平成32 never came.
    {"HOI120_5.0_impossible_year.csv", "5.0", Entry::Breakdown, "S_OK", 2, "1-00017-HCL9620E"},
    // A year-and-month date: 令和 began in May 2019, so 令和1年4月 never was.
    {"HOI100_6.0_month_before_era.csv", "6.0", Entry::Breakdown, "S_OK", 2, "3-00003-HCL9620E"},
    // A total row that names a bank.
    {"HOI010_4.0_total_with_bank.csv", "4.0", Entry::Breakdown, "S_OK", 2, "5-00003-HCL9610E"},
    // Neither 登録番号 nor 法人番号, and the counterparty's name and address left empty.
    {"HOI030_4.0_no_counterparty.csv", "4.0", Entry::Breakdown, "S_OK", 2,
     "2-00006-HCL9620E,2-00007-HCL9620E"},
    // Last year's layout, without the two number columns, filed under this year's version.
    {"HOI030_4.0_old_layout.csv", "4.0", Entry::Breakdown, "S_OK", 2, "0000-00000-HCL9300E"},
    // A rate with four decimals.
    {"HOI110_3.0_rate_decimals.csv", "3.0", Entry::Breakdown, "S_OK", 2, "1-00008-HCL9620E"},
    // A total row on sheet 4-1, which has none.
    {"HOI040_4.0_total_on_4-1.csv", "4.0", Entry::Breakdown, "S_OK", 2, "3-00002-HCL9600E"},
    // Page 1 holds 23 rows, page 2 one row too many.
    {"HOI010_4.0_page_overflow.csv", "4.0", Entry::Breakdown, "S_OK", 2, "47-00001-HCL9580E"},
    // A holding-period ratio above 1.
    {"HOB016_6.0_ratio_above_one.csv", "6.0", Entry::ReturnSchedule, "S_OK", 2, "1-00007-HCL9620E"},
    // A listed version for which no definition ships.
    {"HOI010_3.0.csv", "3.0", Entry::Breakdown, "E_FAIL", 0, "0000-00000-HCL9250E"},
};

class TypicalFault : public testing::TestWithParam<Fault> {};

TEST_P(TypicalFault, GivesItsEntries) {
    const Fault& f = GetParam();

    auto result = Check(f.entry, kFaultFolder / f.file, f.version);

    EXPECT_EQ(result->DetailErrorInfo, f.detail);
    EXPECT_EQ(result->Result, f.result);
    EXPECT_EQ(result->Conformity, f.conformity);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, TypicalFault, testing::ValuesIn(kTypicalFaults),
                         [](const testing::TestParamInfo<Fault>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.rfind('.'));
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

// A record in one line, for comparing.
std::string Describe(const CLICsvConvResultXML& record) {
    return record.Result + " [" + record.DetailErrorInfo + "] " + std::to_string(record.Conformity);
}

struct CheckedFile {
    Entry entry;
    fs::path csv;
    std::string version;
};

// Every shipped sample and every typical fault, and the sheets of one form in files of their
// own, the second with a fault that only its own sheet's checks see.
std::vector<CheckedFile> SamplesAndFaults() {
    std::vector<CheckedFile> files = {
        {Entry::Breakdown, kFaultFolder / "HOI040_4.0_sheet_4-1_only.csv", "4.0"},
        {Entry::Breakdown, kFaultFolder / "HOI040_4.0_sheet_4-2_short_number.csv", "4.0"},
    };
    for (const Definition& d : ShippedDefinitions()) {
        files.push_back({d.entry, kSamples / (d.reportId + "_" + d.version + ".csv"), d.version});
    }
    for (const Fault& f : kTypicalFaults) {
        files.push_back({f.entry, kFaultFolder / f.file, f.version});
    }
    return files;
}

// The tree of checks of a report is kept from one file to the next: a file checked after others
// gets the record it gets with trees built for it alone, in whatever order the files come.
TEST(KeptChecks, AnswerAsChecksBuiltForTheFileAlone) {
    const std::vector<CheckedFile> files = SamplesAndFaults();
    std::vector<std::string> alone;
    for (const CheckedFile& f : files) {
        CLCDatReportCache::Clear();
        alone.push_back(Describe(*Check(f.entry, f.csv, f.version)));
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            const std::size_t i = round == 0 ? k : files.size() - 1 - k;
            const CheckedFile& f = files[i];
            EXPECT_EQ(Describe(*Check(f.entry, f.csv, f.version)), alone[i]) << f.csv;
        }
    }
    EXPECT_GT(CLCDatReportCache::Size(), 0u);
}

// A definition that changed is read anew, and so are the checks built from it.
TEST(KeptChecks, AChangedDefinitionGivesChecksOfItsOwn) {
    TestTempDir bundle;
    fs::copy(kResources, bundle.path(), fs::copy_options::recursive);
    const char* const saved = std::getenv("QUARVEL_BUNDLE_PATH");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("QUARVEL_BUNDLE_PATH", bundle.str().c_str(), 1);
    const fs::path sample = kSamples / "HOI010_4.0.csv";
    const std::string before = Describe(*Check(Entry::Breakdown, sample, "4.0"));

    // Bank names of at most one character: every row of the sample breaks the new rule.
    const fs::path definition = bundle.path() / "AccountTitle" / "HOI010_4.0_vld.xml";
    std::string text = ReadBytes(definition.string());
    const std::string rule = "<valid id=\"charlength\" max=\"11\"/>";
    ASSERT_NE(text.find(rule), std::string::npos);
    text.replace(text.find(rule), rule.size(), "<valid id=\"charlength\" max=\"1\"/>");
    bundle.write("AccountTitle/HOI010_4.0_vld.xml", text);
    const std::string after = Describe(*Check(Entry::Breakdown, sample, "4.0"));
    CLCDatReportCache::Clear();
    const std::string afterAlone = Describe(*Check(Entry::Breakdown, sample, "4.0"));

    if (saved != nullptr) {
        setenv("QUARVEL_BUNDLE_PATH", previous.c_str(), 1);
    } else {
        unsetenv("QUARVEL_BUNDLE_PATH");
    }
    EXPECT_EQ(before, "S_OK [] 1");
    EXPECT_NE(after, before);
    EXPECT_EQ(after, afterAlone);
}

// One cell of a conforming sample changed: amounts are an optional minus and digits,
// quantities and rates digits with at most one point between two digits.
struct CellChange {
    const char* sample;  // in samples/forms
    Entry entry;
    int line;    // 1-based
    int column;  // 1-based
    const char* value;
    const char* detail;  // "" when the file still conforms
};

std::ostream& operator<<(std::ostream& os, const CellChange& c) {
    return os << c.sample << " line " << c.line << " column " << c.column << " = \"" << c.value
              << "\"";
}

// The sample's bytes with one cell replaced (the samples quote no cell, and no Windows-31J
// character holds a comma byte).
std::string WithCell(const fs::path& sample, int line, int column, const std::string& value) {
    std::ifstream in(sample, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    std::size_t at = 0;
    for (int i = 1; i < line; ++i) {
        at = text.find('\n', at) + 1;
    }
    for (int i = 1; i < column; ++i) {
        at = text.find(',', at) + 1;
    }
    const std::size_t end = text.find_first_of(",\r\n", at);
    return text.replace(at, end - at, value);
}

const CellChange kNumberCells[] = {
    // HOI020 金額 (column 16): an amount.
    {"HOI020_4.0.csv", Entry::Breakdown, 1, 16, "-1500000", ""},
    {"HOI020_4.0.csv", Entry::Breakdown, 1, 16, "-", "1-00016-HCL9620E"},
    {"HOI020_4.0.csv", Entry::Breakdown, 1, 16, "+", "1-00016-HCL9620E"},
    {"HOI020_4.0.csv", Entry::Breakdown, 1, 16, "+1", "1-00016-HCL9620E"},
    {"HOI020_4.0.csv", Entry::Breakdown, 1, 16, "1.2.3", "1-00016-HCL9620E"},
    // HOI050 数量 (column 5): a quantity.
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, "2500.5", ""},
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, "1.2.3", "1-00005-HCL9620E"},
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, ".", "1-00005-HCL9620E"},
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, "+", "1-00005-HCL9620E"},
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, "1.", "1-00005-HCL9620E"},
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, "-", "1-00005-HCL9620E"},
    {"HOI050_4.0.csv", Entry::Breakdown, 1, 5, "+1", "1-00005-HCL9620E"},
    // HOB016 所有期間割合 (column 7): a rate.
    {"HOB016_6.0.csv", Entry::ReturnSchedule, 1, 7, ".5", "1-00007-HCL9620E"},
    {"HOB016_6.0.csv", Entry::ReturnSchedule, 1, 7, "+1", "1-00007-HCL9620E"},
};

class NumberCell : public testing::TestWithParam<CellChange> {};

TEST_P(NumberCell, IsCheckedAsItsKindOfNumber) {
    const CellChange& c = GetParam();
    TestTempDir dir;
    const std::string path =
        dir.write(c.sample, WithCell(kSamples / c.sample, c.line, c.column, c.value));
    const std::string version = std::string(c.sample).substr(7, std::string(c.sample).size() - 11);

    auto result = Check(c.entry, path, version);

    EXPECT_EQ(result->DetailErrorInfo, c.detail);
    EXPECT_EQ(result->Conformity, std::string(c.detail).empty() ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Values, NumberCell, testing::ValuesIn(kNumberCells),
                         [](const testing::TestParamInfo<CellChange>& info) {
                             return std::to_string(info.index);
                         });

}  // namespace
