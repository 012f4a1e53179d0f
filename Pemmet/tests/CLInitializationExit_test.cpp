/*
 * Tests the set-up and clean-up work of CLInitializationExit on real folders: emptying the
 * container, listing a folder, reading a version from an ini file, removing one uid folder and
 * sending standard error to a log file. Uid folders are made through CLAppGroupsOperation, other
 * content by writing files. When setLogFile succeeds it changes standard error and an environment
 * variable for the whole process, so that test holds a StderrCapture and clears the variable at
 * its end.
 */
#include "CLInitializationExit.h"

#include <sys/stat.h>

#include <ctime>

#include "CLAppGroupsOperation.h"
#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

class InitializationExitTest : public PemmetTest {
protected:
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    void makeUidFolder(const std::string& uid) {
        ASSERT_TRUE(CLAppGroupsOperation::init(uid, nullptr)) << uid;
    }
    // Uses local time, as the date in the log file's name does. Eight digits and the ending zero
    // fit the buffer.
    std::string today() const {
        const std::time_t now = std::time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d", &local);
        return text;
    }

    CLInitializationExit m_init;
};

TEST_F(InitializationExitTest, DeleteAppGroupsEmptiesTheContainer) {
    makeUidFolder("A1");
    makeUidFolder("B2");
    writeText(container() / ".hidden", "x");
    writeText(container() / "B2" / "Temp" / "copy.csv", "x");
    std::optional<CLStoreError> error;
    m_init.deleteAppGroups(&error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(fs::is_directory(container()));
    // is_empty counts hidden entries too, so .hidden has to be gone as well as the uid folders.
    EXPECT_TRUE(fs::is_empty(container()));
}

TEST_F(InitializationExitTest, DeleteAppGroupsWithoutContainerOnlyLogs) {
    StderrCapture log;
    std::optional<CLStoreError> error;
    m_init.deleteAppGroups(&error);
    // A missing container means there is nothing to delete, which is logged but is no error.
    EXPECT_FALSE(error);
    EXPECT_NE(log.text().find("CLInitializationExit.cpp["), std::string::npos);
    EXPECT_NE(log.text().find("] 削除対象ファイルが存在しない。\n"), std::string::npos);
}

TEST_F(InitializationExitTest, ListsEveryTopLevelEntryWithFullPath) {
    writeText(m_root / "list" / ".hidden", "x");
    writeText(m_root / "list" / "a.csv", "x");
    writeText(m_root / "list" / "sub" / "deep.csv", "x");
    const std::string folder = (m_root / "list").string();
    std::optional<CLStoreError> error;
    // The result is sorted, includes hidden entries, and names the folder sub without going into
    // it.
    EXPECT_EQ(m_init.getAllFilesPath(folder, &error),
              (std::vector<std::string>{folder + "/.hidden", folder + "/a.csv", folder + "/sub"}));
    EXPECT_FALSE(error);

    StderrCapture log;
    // A failure returns an empty list, just as an empty folder might, so the error is what tells
    // them apart.
    EXPECT_TRUE(m_init.getAllFilesPath(folder + "/missing", &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "HE00242E");
    EXPECT_NE(log.text().find("] 各処理初期化終了処理に失敗\n"), std::string::npos);
}

TEST_F(InitializationExitTest, IniVersionDropsTheMarkerAndOuterLineBreaks) {
    struct Case {
        std::string content;
        std::string version;
    };
    // The marker is removed wherever it stands, line breaks only at the two ends.
    // "Version=Version=1" gives "1", "令和=Version=5" gives "令和=5", and the break before "Second=1"
    // stays inside the result. An empty file gives an empty version without an error.
    const Case cases[] = {
        {"Version=2.1\n", "2.1"},
        {"Version=2.1", "2.1"},
        {"Version=2.1\r\n", "2.1"},
        {"\n\nVersion=3.0\n\n", "3.0"},
        {"Version=2.1\nSecond=1\n", "2.1\nSecond=1"},
        {"Version=Version=1", "1"},
        {"令和=Version=5\n", "令和=5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        writeText(m_root / "ini" / "web.ini", c.content);
        std::optional<CLStoreError> error;
        EXPECT_EQ(m_init.getIniFileVersion("web.ini", &error), c.version) << c.content;
        EXPECT_FALSE(error) << c.content;
    }
}

TEST_F(InitializationExitTest, IniVersionFailures) {
    // The byte 0x82 cannot begin a UTF-8 sequence, so this file exists but its text cannot be
    // decoded.
    writeText(m_root / "ini" / "sjis.ini", "Version=\x82\xa0");
    // This file really exists one level above the ini folder, so the names that lead to it can
    // fail only by being refused, not because nothing is there.
    writeText(m_root / "secret.ini", "Version=secret");
    const std::string names[] = {
        "missing.ini", "sjis.ini", "../secret.ini", (m_root / "secret.ini").string(), "",
        ".",           ".."};
    for (const auto& name : names) {
        StderrCapture log;
        std::optional<CLStoreError> error;
        EXPECT_EQ(m_init.getIniFileVersion(name, &error), std::nullopt) << name;
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(CLAppGroupsOperation::getDetailErrorCode(*error), "00000-0000000-HE00242E");
        EXPECT_NE(log.text().find("] iniファイルのバージョン番号の取得に失敗("), std::string::npos)
            << name;
    }
}

TEST_F(InitializationExitTest, IniFolderMayBeAbsolute) {
    writeText(m_root / "elsewhere" / "web.ini", "Version=9\n");
    // Points the ini folder outside m_root/ini, with a slash at the end. The nullptr in the next
    // call shows that the error output is optional.
    writePemmetInfo((m_root / "elsewhere").string() + "/");
    EXPECT_EQ(m_init.getIniFileVersion("web.ini", nullptr), "9");
}

TEST_F(InitializationExitTest, ExitRemovesTheUidFolderOnly) {
    makeUidFolder("A1");
    makeUidFolder("B2");
    writeText(container() / "A1" / "Temp" / "copy.csv", "x");
    m_init.exit("A1");
    EXPECT_FALSE(fs::exists(container() / "A1"));
    EXPECT_TRUE(fs::exists(container() / "B2"));

    StderrCapture log;
    // The folder is already gone. exit gives no result to its caller, so the log line is the only
    // sign of the failure.
    m_init.exit("A1");
    EXPECT_NE(log.text().find("] 終了処理に失敗("), std::string::npos);
}

TEST_F(InitializationExitTest, HostileUidsNeverLeaveTheirFolder) {
    makeUidFolder("A1");
    // Gives the ids below something to hit if they were used as plain paths: a/b is a real folder
    // in the container, and the sentinel lies in m_root/groups. The DebugOutput.ini marker is
    // needed so that setLogFile does not stop early for want of it.
    fs::create_directories(container() / "a" / "b");
    writeText(m_root / "groups" / "sentinel", "x");
    writeText(m_root / "ini" / "DebugOutput.ini", "");
    const auto snapshot = [&] {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            entries.push_back(entry.path().string());
        }
        // Directory iteration has no fixed order, so the entries are sorted before two snapshots
        // are compared. Only paths are compared, not contents.
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = snapshot();
    // The explicit length 4 keeps the zero byte and the x after it. Without it the string would
    // end at "A1", which is a valid uid whose folder exists, and exit would rightly remove that
    // folder.
    const std::string hostile[] = {"..",
                                   ".",
                                   "a/b",
                                   "../group.jp.vell.Lumbra",
                                   "/etc",
                                   std::string("A1\0x", 4),
                                   std::string(200, 'a')};
    for (const auto& uid : hostile) {
        StderrCapture log;  // also keeps standard error should the log file be set up
        m_init.exit(uid);
        m_init.setLogFile(uid);
        EXPECT_FALSE(m_init.isAppGroupsUidDir(uid)) << uid;
        EXPECT_EQ(snapshot(), before) << uid;
    }
    m_init.exit("");
    EXPECT_EQ(snapshot(), before) << "exit never removes the container itself";
}

TEST_F(InitializationExitTest, IsAppGroupsUidDir) {
    EXPECT_FALSE(m_init.isAppGroupsUidDir("")) << "no container yet";
    // Making a uid folder makes the container too, which the last check relies on.
    makeUidFolder("A1");
    EXPECT_TRUE(m_init.isAppGroupsUidDir("A1"));
    EXPECT_FALSE(m_init.isAppGroupsUidDir("B2"));
    EXPECT_TRUE(m_init.isAppGroupsUidDir("")) << "the empty id tests the container";
}

TEST_F(InitializationExitTest, LogFileNeedsTheMarker) {
    ::unsetenv("jp.vell.Lumbra.DebugOutput");
    StderrCapture log;
    // Without DebugOutput.ini the call still makes the uid folder, but creates no log in the home
    // folder and leaves the variable unset.
    m_init.setLogFile("A1");
    EXPECT_TRUE(fs::exists(container() / "A1" / "data.plist")) << "the uid folder is made";
    EXPECT_TRUE(fs::is_empty(m_root / "home"));
    EXPECT_EQ(std::getenv("jp.vell.Lumbra.DebugOutput"), nullptr);
}

TEST_F(InitializationExitTest, LogFileTakesStandardErrorAndAppends) {
    writeText(m_root / "ini" / "DebugOutput.ini", "");
    ::unsetenv("jp.vell.Lumbra.DebugOutput");
    const fs::path logFile = m_root / "home" / ("jp.vell.Lumbra_" + today() + ".log");
    EXPECT_EQ(CLInitializationExit::logFilePath("jp.vell.Lumbra"), logFile.string());
    makeUidFolder("A1");
    {
        // The log holds the page's data: made private whatever the umask.
        const mode_t savedMask = ::umask(0);
        // Has to come before setLogFile, so that the stream it saves is the original standard
        // error and not the log file.
        StderrCapture capture;  // restores standard error afterwards
        m_init.setLogFile("A1");
        ::umask(savedMask);
        // The umask was 0 when the file was made, so nothing was masked off and the owner-only
        // mode must come from the code under test.
        EXPECT_EQ(fs::status(logFile).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        std::fputs("first\n", stderr);
        // Setting up again opens the same file; it has to append, or "first" would be lost.
        m_init.setLogFile("A1");
        std::fputs("second\n", stderr);
        EXPECT_EQ(capture.text(), "") << "nothing reached the old standard error";
    }
    const std::string text = readText(logFile);
    EXPECT_EQ(text, "first\nsecond\n");
    const char* flag = std::getenv("jp.vell.Lumbra.DebugOutput");
    ASSERT_NE(flag, nullptr);
    EXPECT_STREQ(flag, "1");
    ::unsetenv("jp.vell.Lumbra.DebugOutput");
}

TEST_F(InitializationExitTest, LogFileSetUpFailureLeavesStandardError) {
    writeText(m_root / "ini" / "DebugOutput.ini", "");
    StderrCapture log;
    // Two ways to fail: a uid that is refused, and a home folder that does not exist. The two
    // texts looked for below are the log line without a detail and the one with a detail in
    // brackets. Finding them in the capture also shows that standard error was not redirected.
    m_init.setLogFile("../A1");
    ::setenv("HOME", (m_root / "no" / "such" / "home").c_str(), 1);
    m_init.setLogFile("A1");
    EXPECT_NE(log.text().find("] ログファイル設定に失敗\n"), std::string::npos);
    EXPECT_NE(log.text().find("] ログファイル設定に失敗("), std::string::npos);
}

}  // namespace
}  // namespace pemmet_test
