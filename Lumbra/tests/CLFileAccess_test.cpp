/*
 * Checks the file helpers against real files in a new folder under /tmp, made for each fixture
 * test and removed after it; the comparison of folder and path alone works on plain text. The copy
 * tests also depend on CLGrantedFiles, whose grants are shared by the whole process, so they grant
 * a source before copying and clear the grants at the end. Refusals are paired with a success on
 * the same paths, to show that the tested condition caused them.
 */
#include "CLFileAccess.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "CLGrantedFiles.h"

namespace fs = std::filesystem;

namespace {

class CLFileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumbra-fileaccess-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(const fs::path& path, const std::string& text) {
        // Opening an output stream makes no folders, so the parents must exist first.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    static std::string readText(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_root;
};

struct AvailableCase {
    const char* folder;
    const char* path;
    bool available;
};

TEST(CLFileAccessPathTest, FileIsAvailableOnlyDirectlyInTheFolderIgnoringCase) {
    // The fifth case has a path whose folder "/a/B" is only the beginning of "/a/Bc": whole folder
    // names must match, not prefixes.
    const std::vector<AvailableCase> cases = {
        {"/a/B", "/A/b/x.csv", true},
        {"/a/B/", "/a/B/x.csv", true},
        {"/a/B", "/a/B/c/x.csv", false},
        {"/a/B", "/a/x.csv", false},
        {"/a/Bc", "/a/B/x.csv", false},
        {"/データ/Ｂ", "/データ/ｂ/x.csv", true},  // full-width letters fold too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.path);
        EXPECT_EQ(CLFileAccess::isFileAvailable(c.folder, c.path), c.available);
    }
}

TEST_F(CLFileAccessTest, CreateDirectoryEmptiesAnExistingFolder) {
    write(m_root / "Temp" / "old.csv", "x");
    // A nested file shows that sub-folders with contents are removed too.
    write(m_root / "Temp" / "sub" / "deep.csv", "y");
    EXPECT_EQ(CLFileAccess::createDirectory(m_root.string(), "Temp"), (m_root / "Temp").string());
    EXPECT_TRUE(fs::is_directory(m_root / "Temp"));
    EXPECT_TRUE(fs::is_empty(m_root / "Temp"));

    // Missing parents are made.
    EXPECT_EQ(CLFileAccess::createDirectory((m_root / "p" / "q").string(), "Temp"),
              (m_root / "p" / "q" / "Temp").string());
}

TEST_F(CLFileAccessTest, CreateDirectoryDoesNotFollowALinkInItsPlace) {
    write(m_root / "elsewhere" / "keep.csv", "keep");
    // If the emptying went through the link, keep.csv would be deleted. The link itself must give
    // way to a real folder.
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "Temp");
    EXPECT_EQ(CLFileAccess::createDirectory(m_root.string(), "Temp"), (m_root / "Temp").string());
    EXPECT_FALSE(fs::is_symlink(m_root / "Temp"));
    EXPECT_TRUE(fs::exists(m_root / "elsewhere" / "keep.csv"));
}

TEST_F(CLFileAccessTest, CopyFileRefusesAnExistingTargetAndMissingSource) {
    write(m_root / "src" / "a.csv", "new");
    write(m_root / "dst" / "a.csv", "old");
    // Granted first, so that the refusal below comes from the existing target and not from a
    // missing grant.
    CLGrantedFiles::grant((m_root / "src/a.csv").string());
    EXPECT_FALSE(
        CLFileAccess::copyFile((m_root / "dst").string(), (m_root / "src/a.csv").string()));
    std::ifstream kept(m_root / "dst" / "a.csv");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");

    fs::remove(m_root / "dst" / "a.csv");
    // The same call succeeds once the old target is gone. The two calls after it fail for a
    // missing source and for a missing target folder.
    EXPECT_TRUE(CLFileAccess::copyFile((m_root / "dst").string(), (m_root / "src/a.csv").string()));
    EXPECT_FALSE(
        CLFileAccess::copyFile((m_root / "dst").string(), (m_root / "src/b.csv").string()));
    EXPECT_FALSE(
        CLFileAccess::copyFile((m_root / "none").string(), (m_root / "src/a.csv").string()));
    // A grant left behind would still hold in the next test of this process.
    CLGrantedFiles::clear();
}

// Only a granted file is copied, read as the file that was granted; the copy is made new.
TEST_F(CLFileAccessTest, CopyFileReadsOnlyTheGrantedFileAndWritesNoLink) {
    write(m_root / "src" / "a.csv", "chosen");
    write(m_root / "src" / "other.csv", "not chosen");
    write(m_root / "outside" / "secret.csv", "secret");
    fs::create_directories(m_root / "dst");
    const std::string source = (m_root / "src" / "a.csv").string();
    const std::string target = (m_root / "dst").string();

    // Nothing is granted yet, so even a readable file in the same folder is refused.
    EXPECT_FALSE(CLFileAccess::copyFile(target, (m_root / "src" / "other.csv").string()));
    CLGrantedFiles::grant(source);
    // A copy that wrote through this link would overwrite secret.csv, which is why its text is
    // read afterwards.
    fs::create_symlink(m_root / "outside" / "secret.csv", m_root / "dst" / "a.csv");
    EXPECT_FALSE(CLFileAccess::copyFile(target, source)) << "a link in the target's place";
    EXPECT_EQ(readText(m_root / "outside" / "secret.csv"), "secret");
    fs::remove(m_root / "dst" / "a.csv");

    fs::remove(source);
    fs::create_symlink(m_root / "outside" / "secret.csv", source);
    EXPECT_FALSE(CLFileAccess::copyFile(target, source)) << "a link in the source's place";
    fs::remove(source);
    // Same path and same text, but a new file: the grant belongs to the file that was there when
    // it was given.
    write(source, "chosen");
    EXPECT_FALSE(CLFileAccess::copyFile(target, source)) << "made again after the grant";
    EXPECT_FALSE(fs::exists(m_root / "dst" / "a.csv"));

    // A new grant takes in the file as it is now, and the copy then succeeds.
    CLGrantedFiles::grant(source);
    EXPECT_TRUE(CLFileAccess::copyFile(target, source));
    EXPECT_EQ(readText(m_root / "dst" / "a.csv"), "chosen");
    CLGrantedFiles::clear();
}

TEST_F(CLFileAccessTest, ExistenceTestsTellFilesFromFolders) {
    write(m_root / "f.csv", "x");
    const std::string file = (m_root / "f.csv").string();
    EXPECT_TRUE(CLFileAccess::isFileExist(file));
    EXPECT_FALSE(CLFileAccess::isFileExist(m_root.string()));
    EXPECT_FALSE(CLFileAccess::isFileExist((m_root / "g.csv").string()));
    EXPECT_TRUE(CLFileAccess::isDirectoryExist(m_root.string(), false));
    EXPECT_FALSE(CLFileAccess::isDirectoryExist(file, false));
    // With true as the second argument the parent folder counts: g.csv is missing but its parent
    // exists, so the answer is true, while "no/g.csv" fails because "no" is missing.
    EXPECT_TRUE(CLFileAccess::isDirectoryExist(file, true));
    EXPECT_TRUE(CLFileAccess::isDirectoryExist((m_root / "g.csv").string(), true));
    EXPECT_FALSE(CLFileAccess::isDirectoryExist((m_root / "no/g.csv").string(), true));
    EXPECT_TRUE(CLFileAccess::isFileReadable(file));
    EXPECT_FALSE(CLFileAccess::isFileReadable((m_root / "g.csv").string()));
}

}  // namespace
