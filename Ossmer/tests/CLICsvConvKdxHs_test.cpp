/*
 * Runs the check on fixture files and on a symbolic link made in a temporary folder. The table
 * test covers the counts and the common failure entry, a folder stands for a path that is no
 * regular file, and the last test proves that the access policy is asked about the link's target.
 * The policy is shared by the whole process, so the fixture clears it after each test.
 */
#include "CLICsvConvKdxHs.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string kFixtures = LUMBRA_TEST_FIXTURES;

// A value that is not an integer fails the test and reads as the largest uint64_t, which none of
// the expected counts equals.
uint64_t integerOf(const nlohmann::json& value) {
    EXPECT_TRUE(value.is_number_integer()) << value.dump();
    return value.is_number_integer() ? value.get<uint64_t>() : ~uint64_t{0};
}

// Only the path varies. The other arguments are fillers of mixed JSON types, null included, which
// the check does not read.
std::unique_ptr<CLICsvConvKdxHsResult> check(const std::string& path) {
    const nlohmann::json text = "x";
    return CLICsvConvKdxHs().HSCsvCheck2(path, 3, text, 2026, text, nullptr, text, 7, "", text,
                                         text);
}

class CLICsvConvKdxHsTest : public ::testing::Test {
protected:
    // The policies set below capture locals of their test by reference, so they must not outlive
    // it.
    void TearDown() override { CLICsvConvKdxHs::setAccessPolicy(nullptr); }
};

struct FileCase {
    const char* file;
    const char* result;
    const char* detail;
    uint64_t records;
};

TEST_F(CLICsvConvKdxHsTest, CountsRecordsOrFailsForUnreadableFiles) {
    const std::vector<FileCase> cases = {
        // CR LF ends, a line end inside quotes, an empty line, NEC extension characters.
        {"three_records.csv", "S_OK", "", 3},
        {"empty.csv", "S_OK", "", 0},
        {"undecodable.csv", "E_FAIL", "0000-00000-HCL9230E", 0},
        {"missing.csv", "E_FAIL", "0000-00000-HCL9230E", 0},
        {"", "E_FAIL", "0000-00000-HCL9230E", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // An empty name is passed on as an empty path; joined to the folder it would test the
        // folder instead.
        const auto result = check(c.file[0] ? kFixtures + "/" + c.file : "");
        EXPECT_EQ(result->Result, c.result);
        EXPECT_EQ(result->DetailErrorInfo, c.detail);
        EXPECT_EQ(integerOf(result->RecordCount), c.records);
        EXPECT_EQ(integerOf(result->SumTotal1), 0u);
        EXPECT_EQ(integerOf(result->SumTotal2), 0u);
    }
}

TEST_F(CLICsvConvKdxHsTest, FolderIsNotAReadableFile) {
    EXPECT_EQ(check(kFixtures)->Result, "E_FAIL");
}

TEST_F(CLICsvConvKdxHsTest, RefusedPathReadsAsMissingAndPolicySeesResolvedPath) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("ossmer-policy-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto link = folder / "link.csv";
    // A link left by an earlier run with the same process id would make create_symlink throw.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(kFixtures + "/three_records.csv", link);

    std::vector<std::string> asked;
    CLICsvConvKdxHs::setAccessPolicy([&](const std::string& path) {
        asked.push_back(path);
        return false;
    });
    const auto refused = check(link.string());
    EXPECT_EQ(refused->Result, "E_FAIL");
    EXPECT_EQ(refused->DetailErrorInfo, "0000-00000-HCL9230E");
    EXPECT_EQ(integerOf(refused->RecordCount), 0u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::filesystem::canonical(kFixtures + "/three_records.csv").string());

    const std::string granted = asked[0];
    // Granting just the target lets the link through, so it is the resolved path that decides.
    CLICsvConvKdxHs::setAccessPolicy([&](const std::string& path) { return path == granted; });
    const auto allowed = check(link.string());
    EXPECT_EQ(allowed->Result, "S_OK");
    EXPECT_EQ(integerOf(allowed->RecordCount), 3u);

    std::filesystem::remove_all(folder);
}

}  // namespace
