/*
 * Checks the grant list that CLGrantedFiles keeps as static state: grants are counted for each
 * file, and a path is judged by the file it leads to, not by its spelling. Because the list
 * outlives a test, the fixture empties it before and after each one.
 */
#include "CLGrantedFiles.h"

#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

class GrantedFilesTest : public PemmetTest {
protected:
    void SetUp() override {
        PemmetTest::SetUp();
        CLGrantedFiles::clear();
    }
    void TearDown() override {
        CLGrantedFiles::clear();
        PemmetTest::TearDown();
    }
};

TEST_F(GrantedFilesTest, GrantsAreCounted) {
    const std::string file = (m_root / "a.csv").string();
    writeText(file, "a");
    CLGrantedFiles::grant(file);
    CLGrantedFiles::grant(file);
    // The count goes from 2 to 1 here, so the file stays granted until the second revoke brings it
    // to 0.
    CLGrantedFiles::revoke(file);
    EXPECT_TRUE(CLGrantedFiles::isGranted(file));
    CLGrantedFiles::revoke(file);
    EXPECT_FALSE(CLGrantedFiles::isGranted(file));
    CLGrantedFiles::revoke(file);  // one too many does no harm
    EXPECT_FALSE(CLGrantedFiles::isGranted(file));
    EXPECT_FALSE(CLGrantedFiles::isGranted(""));
}

TEST_F(GrantedFilesTest, OtherSpellingsOfAGrantedFileAreGrantedButLinksElsewhereAreNot) {
    writeText(m_root / "dir" / "a.csv", "a");
    writeText(m_root / "secret.txt", "s");
    fs::create_directory_symlink(m_root / "dir", m_root / "link");
    CLGrantedFiles::grant((m_root / "dir" / "a.csv").string());

    EXPECT_TRUE(CLGrantedFiles::isGranted((m_root / "dir" / "." / "a.csv").string()));
    EXPECT_TRUE(CLGrantedFiles::isGranted((m_root / "dir" / ".." / "dir" / "a.csv").string()));
    // The folder link leads to the very file that was granted, so this spelling counts as well.
    EXPECT_TRUE(CLGrantedFiles::isGranted((m_root / "link" / "a.csv").string()));

    // The granted name now leads to another file: that file is not granted.
    fs::remove(m_root / "dir" / "a.csv");
    // The path text is the same as when it was granted, so a comparison of text alone would accept
    // it; links have to be followed at the time of the question.
    fs::create_symlink(m_root / "secret.txt", m_root / "dir" / "a.csv");
    EXPECT_FALSE(CLGrantedFiles::isGranted((m_root / "dir" / "a.csv").string()));
}

}  // namespace
}  // namespace pemmet_test
