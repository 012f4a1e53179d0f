/*
 * Runs the open and save dialogs of CLFileRefer with scripted answers and checks what is returned,
 * what is logged and which paths end up in CLGrantedFiles. The open dialog returns a URL and fills
 * in a plain path, the save dialog returns a plain path, and both answer S_FALSE when refused. The
 * grants are static state shared between tests, so the fixture clears them before and after each
 * one.
 */
#include "CLFileRefer.h"

#include <sys/stat.h>

#include "CLFileUrl.h"
#include "CLGrantedFiles.h"
#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

class FileReferTest : public PemmetTest {
protected:
    void SetUp() override {
        PemmetTest::SetUp();
        CLGrantedFiles::clear();
    }
    void TearDown() override {
        CLGrantedFiles::clear();
        PemmetTest::TearDown();
    }
    void script(const std::string& lines) {
        const fs::path path = m_root / "dialog-script";
        writeText(path, lines);
        ::setenv("LUMBRA_DIALOG_SCRIPT", path.c_str(), 1);
    }

    CLFileRefer m_refer;
};

TEST_F(FileReferTest, OpenDialogGivesTheChosenFile) {
    // The space and the percent sign make the two results differ: the URL ends in 100%25%20a.csv,
    // the path keeps "100% a.csv".
    const fs::path chosen = m_root / "in put" / "100% a.csv";
    writeText(chosen, "x");
    script("file " + chosen.string() + "\ncancel\nfolder /tmp\n");

    std::string path = "untouched";
    EXPECT_EQ(m_refer.openFileDialog(std::nullopt, std::vector<std::string>{"csv"}, &path),
              CLFileUrlFromPath(chosen.string()));
    EXPECT_EQ(path, chosen.string());
    // The test never calls grant itself; choosing the file in the dialog is what grants it.
    EXPECT_TRUE(CLGrantedFiles::isGranted(chosen.string()));

    struct Case {
        const char* what;
        const char* logLine;
    };
    for (const Case& c : {Case{"cancel", "] キャンセルボタン押下\n"},
                          Case{"wrong kind", "] ファイル選択ダイアログ処理に失敗\n"}}) {
        StderrCapture log;
        // The successful call filled this in, so it is reset before checking that a refused dialog
        // leaves it alone.
        path = "untouched";
        EXPECT_EQ(m_refer.openFileDialog(std::nullopt, std::nullopt, &path), "S_FALSE") << c.what;
        EXPECT_EQ(path, "untouched") << c.what;
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << c.what << "\n" << log.text();
    }
}

// The chosen file keeps its contents until its writer replaces it: a write that then fails
// must not have cost them.
TEST_F(FileReferTest, SaveDialogLeavesAnExistingFileAsItIs) {
    const fs::path chosen = m_root / "out put" / "申告 100%.csv";
    writeText(chosen, "old contents");
    ::chmod(chosen.c_str(), 0640);
    script("save " + chosen.string() + "\n");

    StderrCapture log;
    // The name passed in differs from the scripted one, and the chosen path is what must come
    // back.
    EXPECT_EQ(m_refer.openSaveFileDialog(std::string("申告.csv")), chosen.string());
    EXPECT_EQ(readText(chosen), "old contents");
    // This is mode 0640, set above without regard to the umask; a file deleted and made again
    // could lose it.
    EXPECT_EQ(fs::status(chosen).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(CLGrantedFiles::isGranted(chosen.string()));
    // The log names the file in both forms, as a URL here and as a plain path in the next check.
    EXPECT_NE(log.text().find("] ファイル保存先パス(" + CLFileUrlFromPath(chosen.string()) + ")\n"),
              std::string::npos);
    EXPECT_NE(log.text().find(" writeFilePath:" + chosen.string() + "\n"), std::string::npos);
}

TEST_F(FileReferTest, SaveDialogMakesNoNewFile) {
    const fs::path chosen = m_root / "new.csv";
    script("save " + chosen.string() + "\n");
    EXPECT_EQ(m_refer.openSaveFileDialog(std::nullopt), chosen.string());
    EXPECT_FALSE(fs::exists(chosen));
}

TEST_F(FileReferTest, SaveDialogCancelAndFailures) {
    writeText(m_root / "a folder" / "x", "x");
    // Four answers serve five cases, in the order of the table; the last case finds the script
    // used up.
    script("cancel\nfile /tmp/x.csv\nsave " + (m_root / "missing" / "x.csv").string() + "\nsave " +
           (m_root / "a folder").string() + "\n");
    struct Case {
        const char* what;
        const char* logLine;
    };
    // Texts ending in an open bracket belong to failures logged with a detail, those ending in a
    // line break to failures without one. The cancel text is not the one the open dialog logs: it
    // has an extra が.
    const Case cases[] = {
        {"cancel", "] キャンセルボタンが押下\n"},
        {"wrong kind", "] ファイル保存ダイアログ処理に失敗\n"},
        {"folder missing", "] ファイル保存ダイアログ処理に失敗("},
        {"a folder was chosen", "] ファイル保存ダイアログ処理に失敗("},
        {"no answer left", "] ファイル保存ダイアログ処理に失敗\n"},
    };
    for (const Case& c : cases) {
        StderrCapture log;
        EXPECT_EQ(m_refer.openSaveFileDialog(std::string("a.csv")), "S_FALSE") << c.what;
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << c.what << "\n" << log.text();
    }
    // Choosing a folder as the save target must leave its contents in place.
    EXPECT_TRUE(fs::exists(m_root / "a folder" / "x"));
    // Checked once for all five cases: no refused answer may leave a grant behind.
    EXPECT_TRUE(CLGrantedFiles::grantedPaths().empty());
}

}  // namespace
}  // namespace pemmet_test
