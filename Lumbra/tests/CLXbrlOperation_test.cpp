// The financial-statement check, driven through the real program.
#include "CLXbrlOperation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <quarvel/CLICsvConvXML.h>

#include "CLFileUrl.h"
#include "LumbraHostFixture.h"

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class CLXbrlOperationTest : public LumbraHostFixture {
protected:
    void SetUp() override {
        LumbraHostFixture::SetUp();
        request("CsvConvStartProcess", {{"iniFile", "none.ini"}});
    }

    fs::path makeStatements(const std::string& name) {
        const fs::path folder = makeFolder(name);
        copyFixture("statements/HOT010_3.0_BS.csv", folder / "HOT010_3.0_BS.csv");
        copyFixture("statements/HOT010_3.0_PL.csv", folder / "HOT010_3.0_PL.csv");
        copyFixture("statements/HOT010_3.0_PL.csv", folder / "sub" / "HOT010_3.0_SS.csv");
        return folder;
    }
};

TEST_F(CLXbrlOperationTest, BookmarkedFilesAreCopiedAndTheCopyIsChecked) {
    const fs::path folder = makeStatements("Statements");
    answerDialog("folder " + folder.string());
    request("GetFolderPath");
    // A bookmarked file of a sub-folder does not lie in the folder and is not copied.
    std::optional<CLStoreError> error;
    store()->registBookmark(CLFileUrlFromPath((folder / "sub" / "HOT010_3.0_SS.csv").string()),
                            &error);
    ASSERT_FALSE(error);
    // A stale copy folder is made afresh.
    const fs::path copies = uidFolder() / "Temp";
    fs::create_directories(copies);
    std::ofstream(copies / "stale.csv") << "x";

    // The page may send the folder in other letter case: paths compare ignoring case.
    const auto data = request(
        "CsvCheckToXbrl2", {{"folderPath", upper(folder.string()) + "/"}, {"styleVersion", "3.0"}});
    EXPECT_EQ(entries(copies), (std::set<std::string>{"HOT010_3.0_BS.csv", "HOT010_3.0_PL.csv"}));

    const auto expected = CLICsvConvXML().CsvCheckToXbrl2(copies.c_str(), "3.0");
    EXPECT_EQ(data["result"], expected->Result);
    EXPECT_EQ(data["detailErrorInfo"], expected->DetailErrorInfo);
    EXPECT_EQ(data["xbrlCsvFileCount"], std::to_string(expected->XbrlCsvFileCount));
    const std::pair<const char*, const std::vector<std::string>*> arrays[] = {
        {"csvFileName", &expected->CsvFileNameArray},
        {"checkResult", &expected->CheckResultArray},
        {"xbrlType", &expected->XbrlTypeArray},
        {"styleVersion", &expected->StyleVersionArray},
        {"corporateName", &expected->CorporateNameArray},
        {"fiscalYearFrom", &expected->FiscalYearFromArray},
        {"fiscalYearTo", &expected->FiscalYearToArray},
        {"genericCSV", &expected->GenericCSVArray},
        {"detailErrorInfo", &expected->DetailErrorInfoArray},
    };
    size_t numberedKeys = 0;
    for (const auto& [key, value] : data.items()) {
        numberedKeys += std::isdigit(static_cast<unsigned char>(key.back())) ? 1 : 0;
    }
    EXPECT_EQ(numberedKeys, 9 * static_cast<size_t>(expected->XbrlCsvFileCount));
    for (long n = 1; n <= expected->XbrlCsvFileCount; ++n) {
        for (const auto& [base, values] : arrays) {
            SCOPED_TRACE(base + std::to_string(n));
            EXPECT_EQ(data[base + std::to_string(n)], values->at(static_cast<size_t>(n - 1)));
        }
    }
    if (expected->XbrlCsvFileCount != 2) {
        GTEST_SKIP() << "the financial-statement check of the conversion library is not filled "
                        "in yet (it reported "
                     << expected->XbrlCsvFileCount << " files for two)";
    }
}

TEST_F(CLXbrlOperationTest, FolderWithoutBookmarksIsCheckedAsSentAndReadsAsMissing) {
    const fs::path folder = makeStatements("never-chosen");
    const auto data = request("CsvCheckToXbrl2",
                              {{"folderPath", folder.string() + "/"}, {"styleVersion", "3.0"}});
    EXPECT_TRUE(entries(uidFolder() / "Temp").empty());
    const auto expected =
        CLICsvConvXML().CsvCheckToXbrl2((m_root / "no-such-folder/").c_str(), "3.0");
    EXPECT_EQ(data["result"], expected->Result);
    EXPECT_EQ(data["detailErrorInfo"], expected->DetailErrorInfo);
    EXPECT_EQ(data["xbrlCsvFileCount"], std::to_string(expected->XbrlCsvFileCount));
    for (long n = 1; n <= expected->XbrlCsvFileCount; ++n) {
        EXPECT_EQ(data["detailErrorInfo" + std::to_string(n)],
                  expected->DetailErrorInfoArray.at(static_cast<size_t>(n - 1)));
    }
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The chosen folder's file is swapped after the choice; none of the swaps may bring another
// file into the check.
TEST_F(CLXbrlOperationTest, OnlyTheChosenFilesAreCopiedNeverWhatReplacedThem) {
    const fs::path secret = makeFolder("never-chosen") / "HOT010_3.0_BS.csv";
    std::ofstream(secret) << "[BS]\n1,secret-statement,999\n";
    struct Swap {
        const char* name;
        std::function<void(const fs::path& file)> apply;
    };
    const Swap swaps[] = {
        {"symbolic link to a file never chosen",
         [&](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink(secret, file);
         }},
        {"deleted and made again",
         [&](const fs::path& file) {
             fs::remove(file);
             fs::copy_file(secret, file);
         }},
        {"another file renamed over it",
         [&](const fs::path& file) {
             fs::copy_file(secret, file.string() + ".new");
             fs::rename(file.string() + ".new", file);
         }},
    };
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.name);
        const fs::path folder = makeStatements(std::string("Chosen-") + swap.name);
        answerDialog("folder " + folder.string());
        ASSERT_EQ(request("GetFolderPath")["result"], "S_OK");
        swap.apply(folder / "HOT010_3.0_BS.csv");

        const auto data = request("CsvCheckToXbrl2",
                                  {{"folderPath", folder.string() + "/"}, {"styleVersion", "3.0"}});
        const fs::path copies = uidFolder() / "Temp";
        EXPECT_EQ(entries(copies), std::set<std::string>{"HOT010_3.0_PL.csv"});
        for (const auto& [key, value] : data.items()) {
            EXPECT_EQ(value.dump().find("secret-statement"), std::string::npos) << key;
        }
    }
}

TEST_F(CLXbrlOperationTest, LinkInTheChosenFolderIsNotFollowedOutOfIt) {
    const fs::path secret = makeFolder("never-chosen") / "statement.csv";
    std::ofstream(secret) << "[BS]\n1,secret-statement,999\n";
    const fs::path folder = makeStatements("Chosen");
    fs::create_symlink(secret, folder / "HOT010_3.0_SS.csv");
    answerDialog("folder " + folder.string());
    const auto chosen = request("GetFolderPath");
    ASSERT_EQ(chosen["result"], "S_OK");
    EXPECT_EQ(chosen["fileName"].get<std::string>().find("HOT010_3.0_SS.csv"), std::string::npos)
        << "a link is no file of the folder";

    request("CsvCheckToXbrl2", {{"folderPath", folder.string() + "/"}, {"styleVersion", "3.0"}});
    const fs::path copies = uidFolder() / "Temp";
    EXPECT_EQ(entries(copies), (std::set<std::string>{"HOT010_3.0_BS.csv", "HOT010_3.0_PL.csv"}));
    EXPECT_EQ(fileText(copies / "HOT010_3.0_BS.csv"), fileText(folder / "HOT010_3.0_BS.csv"));
    EXPECT_EQ(fs::status(copies / "HOT010_3.0_BS.csv").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CLXbrlOperationTest, MissingFolderPathFailsWithTheStoreError) {
    const auto data = request("CsvCheckToXbrl2", {{"styleVersion", "3.0"}});
    EXPECT_EQ(data, (CLPlistValue{{"styleVersion", "3.0"},
                                  {"xbrlCsvFileCount", "0"},
                                  {"detailErrorInfo", "00000-0000000-HE00242E"},
                                  {"result", "E_FAIL"}}));
}

}  // namespace
