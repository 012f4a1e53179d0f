/*
 * Runs CsvCheckToXbrl2 over whole folders and examines the record it returns: one result for the
 * call and parallel arrays with one slot per entry. The tests tell three outcomes apart. Files
 * that were checked give one entry each, a refused parameter gives a single entry while the call
 * still reports S_OK, and a check that cannot run gives E_FAIL without entries. TempFolder
 * supplies the empty input folder and the incomplete bundle. That bundle is reached through
 * QUARVEL_BUNDLE_PATH, which is process-wide and therefore set for one call and then put back.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CLICsvConvXML.h"

namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(LUMBRA_SOURCE_DIR) + "/samples/xbrl";

// Owns a new, empty folder with a unique name and deletes it with its contents at the end of the
// scope. Strings taken from path() with c_str() are valid only as long as the object.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp needs a name ending in six X and overwrites them in place, so the pattern has to
        // be a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "xbrl-api-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With the error code a failed removal is ignored instead of thrown; an exception leaving
        // a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Checks the shape of the record: index i must mean the same file in all nine arrays, and the
// separate count must agree with their length.
void ExpectArraysOfLength(const CLICsvConvXbrlResultXML& record, size_t n) {
    EXPECT_EQ(record.XbrlCsvFileCount, static_cast<int64_t>(n));
    for (const auto* array :
         {&record.CsvFileNameArray, &record.CheckResultArray, &record.XbrlTypeArray,
          &record.StyleVersionArray, &record.CorporateNameArray, &record.FiscalYearFromArray,
          &record.FiscalYearToArray, &record.GenericCSVArray, &record.DetailErrorInfoArray}) {
        EXPECT_EQ(array->size(), n);
    }
}

TEST(CsvCheckToXbrl2, CompleteFolderGivesOneCompleteEntryPerFile) {
    CLICsvConvXML library;
    // Surrounding white space of both arguments is ignored.
    const auto record = library.CsvCheckToXbrl2((" " + kSamples + "/complete\n").c_str(), " 3.0 ");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_EQ(record->DetailErrorInfo, "");
    ExpectArraysOfLength(*record, 4);
    EXPECT_EQ(record->CsvFileNameArray,
              (std::vector<std::string>{"HOT010_3.0_BS.csv", "HOT010_3.0_NT.csv",
                                        "HOT010_3.0_PL.csv", "HOT010_3.0_SS.csv"}));
    EXPECT_EQ(record->CheckResultArray, (std::vector<std::string>(4, "0")));
    EXPECT_EQ(record->XbrlTypeArray, (std::vector<std::string>{"BS", "NT", "PL", "SS"}));
    EXPECT_EQ(record->StyleVersionArray, (std::vector<std::string>(4, "3.0")));
    EXPECT_EQ(record->CorporateNameArray, (std::vector<std::string>(4, "株式会社みなと商会")));
    EXPECT_EQ(record->FiscalYearFromArray, (std::vector<std::string>(4, "2024-04-01")));
    EXPECT_EQ(record->FiscalYearToArray, (std::vector<std::string>(4, "2025-03-31")));
    EXPECT_EQ(record->GenericCSVArray, (std::vector<std::string>(4, "")));
    EXPECT_EQ(record->DetailErrorInfoArray, (std::vector<std::string>(4, "")));
}

TEST(CsvCheckToXbrl2, FaultyFolderReportsEachFileAndTheCallSucceeds) {
    CLICsvConvXML library;
    const auto record = library.CsvCheckToXbrl2((kSamples + "/faults").c_str(), "3.0");
    ASSERT_NE(record, nullptr);
    // The result of the call says only that the check could run. What is wrong with the files is
    // found in their own entries, so S_OK stands beside six entries with non-zero check results.
    EXPECT_EQ(record->Result, "S_OK");
    EXPECT_EQ(record->DetailErrorInfo, "");
    ExpectArraysOfLength(*record, 6);
    EXPECT_EQ(record->CheckResultArray, (std::vector<std::string>{"1", "3", "1", "2", "3", "2"}));
    EXPECT_EQ(record->DetailErrorInfoArray[1], "0000-00000-HCL9930E");
    // The file with check result "3" has a dash for its type, where the files of the complete
    // folder have BS, NT, PL or SS.
    EXPECT_EQ(record->XbrlTypeArray[1], "-");
    EXPECT_EQ(record->DetailErrorInfoArray[3], "0002-00002-HCL8080E");
    EXPECT_EQ(record->DetailErrorInfoArray[3], record->DetailErrorInfoArray[5]);
}

TEST(CsvCheckToXbrl2, RefusedParametersGiveOneFormatErrorEntry) {
    // The cases below keep bare pointers into this folder's path and into `complete`, so both are
    // declared first and outlive the loop.
    TempFolder empty;
    const std::string complete = kSamples + "/complete";
    struct Case {
        const char* folder;
        const char* version;
        std::string detail;
    } cases[] = {
        {nullptr, "3.0", "0000-00000-HCL9000E"},
        {empty.path().c_str(), "3.0", "0000-00000-HCL9970E"},
        {complete.c_str(), "3.00", "0000-00000-HCL9250E"},
        {complete.c_str(), nullptr, "0000-00000-HCL9250E"},
    };
    CLICsvConvXML library;
    for (const auto& c : cases) {
        const auto record = library.CsvCheckToXbrl2(c.folder, c.version);
        ASSERT_NE(record, nullptr);
        // A refused parameter does not fail the call; it is told in one entry that names no file.
        // The version is compared as text, not as a number: "3.00" is refused although "3.0" is
        // accepted, and with the same code as a null version.
        EXPECT_EQ(record->Result, "S_OK");
        ExpectArraysOfLength(*record, 1);
        EXPECT_EQ(record->CsvFileNameArray[0], "");
        EXPECT_EQ(record->CheckResultArray[0], "3");
        EXPECT_EQ(record->StyleVersionArray[0], "");
        EXPECT_EQ(record->DetailErrorInfoArray[0], c.detail);
    }
}

TEST(CsvCheckToXbrl2, FailureOfTheCheckItselfIsAnUnexpectedError) {
    // A bundle whose check definition is missing cannot check anything.
    TempFolder bundle;
    fs::create_directories(bundle.path() + "/Xbrl/V3.0");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the library looks at the bundle.
    std::ofstream(bundle.path() + "/Xbrl/V3.0/Lumbra.ini") << "[Report]\r\nversion=3.0\r\n";
    // The optional keeps a variable that was not set apart from one set to an empty text, and it
    // holds a copy because setenv may invalidate the pointer from getenv.
    std::optional<std::string> old;
    if (const char* value = std::getenv("QUARVEL_BUNDLE_PATH")) {
        old = value;
    }
    setenv("QUARVEL_BUNDLE_PATH", bundle.path().c_str(), 1);
    CLICsvConvXML library;
    const auto record = library.CsvCheckToXbrl2((kSamples + "/complete").c_str(), "3.0");
    // The setting is restored before the first ASSERT, which would leave the test at once and let
    // later tests use a bundle folder that has been deleted.
    if (old) {
        setenv("QUARVEL_BUNDLE_PATH", old->c_str(), 1);
    } else {
        unsetenv("QUARVEL_BUNDLE_PATH");
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Result, "E_FAIL");
    EXPECT_EQ(record->DetailErrorInfo, "0000-00000-HCL9560E");
    // There is not even the single entry that a refused parameter gives, so a caller must not
    // index the arrays before looking at the result or the count.
    ExpectArraysOfLength(*record, 0);
}

TEST(CsvCheckToXbrl2, RecordsOfEarlierCallsKeepTheirOwnValues) {
    CLICsvConvXML library;
    // The first record is kept alive across a second call on the same object. If the two shared
    // their arrays, the six entries of this one would have become the four of the complete folder.
    const auto faults = library.CsvCheckToXbrl2((kSamples + "/faults").c_str(), "3.0");
    const auto complete = library.CsvCheckToXbrl2((kSamples + "/complete").c_str(), "3.0");
    ASSERT_NE(faults, nullptr);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(faults->XbrlCsvFileCount, 6);
    EXPECT_EQ(faults->CheckResultArray[0], "1");
    EXPECT_EQ(complete->DetailErrorInfoArray, (std::vector<std::string>(4, "")));
}

}  // namespace
