// The statutory-report check, driven through the real program.
#include "CLStatutoryReportOperation.h"

#include <filesystem>

#include "LumbraHostFixture.h"

namespace fs = std::filesystem;

namespace {

class CLStatutoryReportOperationTest : public LumbraHostFixture {
protected:
    void SetUp() override {
        LumbraHostFixture::SetUp();
        request("CsvConvStartProcess", {{"iniFile", "none.ini"}});
    }

    CLPlistValue check(const fs::path& file) {
        return request("HSCsvCheck2", {{"filePath", file.string()},
                                       {"csvDistKey", "12"},
                                       {"teishutsuKbn", "1"},
                                       {"nenbun", 2026},
                                       {"nengetsu", "202612"},
                                       {"keisanFrom", "20260101"},
                                       {"keisanTo", "20261231"},
                                       {"loadedNumber", 3},
                                       {"shikibetsuCD", "A1"},
                                       {"kyoutuuID", "X"},
                                       {"bundle", ""}});
    }
};

TEST_F(CLStatutoryReportOperationTest, BookmarkedFileIsCountedAndStoredInOrder) {
    const fs::path folder = makeFolder("reports");
    copyFixture("report.csv", folder / "report.csv");
    answerDialog("folder " + folder.string());
    request("GetFolderPath");

    const auto data = check(folder / "report.csv");
    EXPECT_EQ(data["result"], "S_OK");
    EXPECT_EQ(data["detailErrorInfo"], "");
    EXPECT_EQ(data["recordNum"], 3);
    EXPECT_EQ(data["calcResult1"], 0);
    EXPECT_EQ(data["calcResult2"], 0);
}

TEST_F(CLStatutoryReportOperationTest, FileTheUserNeverChoseReadsAsMissing) {
    const fs::path file = copyFixture("report.csv", m_root / "elsewhere" / "report.csv");
    const auto data = check(file);
    EXPECT_EQ(data["result"], "E_FAIL");
    EXPECT_EQ(data["detailErrorInfo"], "0000-00000-HCL9230E");
    EXPECT_EQ(data["recordNum"], 0);
}

}  // namespace
