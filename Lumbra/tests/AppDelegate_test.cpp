// The host's life cycle, driven through the real program.
#include "AppDelegate.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CLInstanceChannel.h"
#include "LumbraHostFixture.h"

namespace fs = std::filesystem;

namespace {

using AppDelegateTest = LumbraHostFixture;

struct StartCase {
    const char* iniText;  // null: no INI file
    const char* version;
    const char* result;
};

TEST_F(AppDelegateTest, StartReportsTheIniVersion) {
    const std::vector<StartCase> cases = {
        {"Version=2.1\n", "2.1", "S_OK"},
        {"Version=3.0\r\nextra\n", "3.0\r\nextra", "S_OK"},
        {nullptr, "", "E_FAIL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iniText ? c.iniText : "(no file)");
        fs::remove(iniFolder() / "page.ini");
        if (c.iniText) {
            std::ofstream(iniFolder() / "page.ini") << c.iniText;
        }
        const auto data = request("CsvConvStartProcess", {{"iniFile", "page.ini"}});
        EXPECT_EQ(data,
                  (CLPlistValue{
                      {"iniFile", "page.ini"}, {"versionNo", c.version}, {"result", c.result}}));
    }
}

TEST_F(AppDelegateTest, EndRequestStoresOkAndEndsTheHost) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    auto data = store();
    std::optional<CLStoreError> error;
    data->clearAppGroup(&error);
    endInstance();
    EXPECT_EQ(data->getAppGroupForSingle("result", &error), CLPlistValue("S_OK"));
}

TEST_F(AppDelegateTest, UnknownOperationIsLoggedAndRunsNothing) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    auto data = store();
    std::optional<CLStoreError> error;
    data->clearAppGroup(&error);
    // Without the 2 this is no operation of the host.
    openUrl(std::string("Lumbra://CsvCheckToXbrl?uid=") + kUid);
    ASSERT_TRUE(waitForLog("] 想定外のメッセージ受信(CsvCheckToXbrl)"));
    EXPECT_EQ(*data->getAppGroup(std::nullopt, &error), CLPlistValue::object());
    // The host still serves the next request.
    EXPECT_EQ(request("CsvConvStartProcess", {{"iniFile", "missing.ini"}})["result"], "E_FAIL");
}

TEST_F(AppDelegateTest, MissingUidFolderEndsTheHostWithoutRunningTheOperation) {
    const fs::path target = makeFolder("out") / "never.csv";
    answerDialog("save " + target.string());
    m_instance = spawnLumbra("Lumbra://CsvWrite?uid=gone");
    EXPECT_EQ(waitForExit(m_instance, 10000), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(hostLog().find("] uid(gone)フォルダが存在しないためコンテインアプリ終了"),
              std::string::npos);
    // The termination step does not make the missing folder for its "result".
    EXPECT_FALSE(fs::exists(m_root / "groups" / "group.jp.vell.Lumbra" / "gone"));
}

TEST_F(AppDelegateTest, HostStartedWithAnUnusableIdEndsAndMakesNothing) {
    for (const char* url :
         {"Lumbra://CsvConvStartProcess?uid=../escaped", "Lumbra://CsvConvStartProcess?uid=a/b"}) {
        SCOPED_TRACE(url);
        m_instance = spawnLumbra(url);
        EXPECT_EQ(waitForExit(m_instance, 10000), std::optional<int>(0));
    }
    EXPECT_FALSE(fs::exists(m_root / "groups" / "escaped"));
    EXPECT_FALSE(fs::exists(m_root / "groups" / "group.jp.vell.Lumbra"));
}

TEST_F(AppDelegateTest, IdThatCouldLeaveTheContainerRunsNothing) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    const fs::path outside = m_root / "groups" / "escaped";
    openUrl("Lumbra://CsvConvStartProcess?uid=../escaped");
    ASSERT_TRUE(waitForLog("不正なuid(../escaped)"));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(instanceRunning());
}

TEST_F(AppDelegateTest, SigtermDuringAnOperationStoresTheFailureAndExitsZero) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    useBlockingDialog();
    auto data = store();
    std::optional<CLStoreError> error;
    data->clearAppGroup(&error);
    openUrl(std::string("Lumbra://GetFolderPath?uid=") + kUid);
    const int dialog = waitForBlockedDialog();
    const pid_t instance = m_instance;
    ASSERT_EQ(kill(instance, SIGTERM), 0);
    EXPECT_EQ(waitForExit(instance, 10000), std::optional<int>(0));
    close(dialog);
    EXPECT_EQ(*data->getAppGroup(std::nullopt, &error),
              (CLPlistValue{{"errorCode", "HE00242E"},
                            {"errCode", "HE00242E"},
                            {"detailErrorInfo", "00000-0000000-HE00242E"},
                            {"result", "E_FAIL"}}));
    EXPECT_NE(hostLog().find("] signal No =(15)"), std::string::npos);
    EXPECT_NE(hostLog().find(std::string("] uid=(") + kUid + ")"), std::string::npos);
}

TEST_F(AppDelegateTest, SecondUrlIsHandedOverAtOnceWhileAnOperationRuns) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    useBlockingDialog();
    auto data = store();
    std::optional<CLStoreError> error;
    data->clearAppGroup(&error);
    openUrl(std::string("Lumbra://GetFolderPath?uid=") + kUid);
    const int dialog = waitForBlockedDialog();

    const auto started = std::chrono::steady_clock::now();
    const pid_t second = spawnLumbra(std::string("Lumbra://CsvConvEndProcess?uid=") + kUid);
    EXPECT_EQ(waitForExit(second, 5000), std::optional<int>(0));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(instanceRunning());

    // Once the dialog is answered, the folder choice ends and then the queued end request.
    const std::string cancel = "cancel\n";
    ASSERT_EQ(write(dialog, cancel.data(), cancel.size()), static_cast<ssize_t>(cancel.size()));
    close(dialog);
    EXPECT_EQ(waitForExit(m_instance, 10000), std::optional<int>(0));
    EXPECT_EQ(data->getAppGroupForSingle("result", &error), CLPlistValue("S_OK"));
    EXPECT_EQ(data->getAppGroupForSingle("folderPath", &error), CLPlistValue(""));
}

// An end waits behind an open dialog (the end request, or a URL whose uid folder is gone) while
// the next visit starts: the start is taken at once and runs after the end, instead of being
// refused until the ending host is gone, or taken and then dropped.
TEST_F(AppDelegateTest, UrlsTakenBehindAnEndStillRun) {
    std::ofstream(iniFolder() / "page.ini") << "Version=9.9";
    const std::string ends[] = {std::string("Lumbra://CsvConvEndProcess?uid=") + kUid,
                                "Lumbra://CsvConvStartProcess?uid=gone"};
    for (const std::string& end : ends) {
        SCOPED_TRACE(end);
        request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
        auto next = store("visit-02");
        std::optional<CLStoreError> error;
        next->clearAppGroup(&error);
        next->setAppGroup("iniFile", "page.ini", &error);

        useBlockingDialog();
        store()->clearAppGroup(&error);
        openUrl(std::string("Lumbra://GetFolderPath?uid=") + kUid);
        const int dialog = waitForBlockedDialog();
        openUrl(end);
        const auto started = std::chrono::steady_clock::now();
        openUrl("Lumbra://CsvConvStartProcess?uid=visit-02");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

        const std::string cancel = "cancel\n";
        ASSERT_EQ(write(dialog, cancel.data(), cancel.size()), static_cast<ssize_t>(cancel.size()));
        close(dialog);
        EXPECT_TRUE(waitForResult(*next));
        EXPECT_EQ(next->getAppGroupForSingle("versionNo", &error), CLPlistValue("9.9"));
        // The ended visit got its termination step, and the host stays for the next one.
        if (end.find("CsvConvEndProcess") != std::string::npos) {
            EXPECT_EQ(store()->getAppGroupForSingle("result", &error), CLPlistValue("S_OK"));
        }
        EXPECT_TRUE(instanceRunning());
    }
    EXPECT_TRUE(waitForLog("終了要求の後に受け付けた要求があるため処理を継続"));
    EXPECT_TRUE(waitForLog("uid(gone)フォルダが存在しないためコンテインアプリ終了"));
}

// The end request and the next visit's start sent at the same moment: whichever way the race
// goes, the start is run (by the ending host or by the next one), never taken and dropped.
TEST_F(AppDelegateTest, UrlArrivingWhileTheEndIsHandledIsNeverLost) {
    std::ofstream(iniFolder() / "page.ini") << "Version=9.9";
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string ending = "end-" + std::to_string(trial);
        const std::string starting = "start-" + std::to_string(trial);
        ASSERT_EQ(request("CsvConvStartProcess", {{"iniFile", "page.ini"}}, ending)["result"],
                  "S_OK");
        auto next = store(starting);
        std::optional<CLStoreError> error;
        next->setAppGroup("iniFile", "page.ini", &error);

        const pid_t first = m_instance;
        const pid_t end = spawnLumbra("Lumbra://CsvConvEndProcess?uid=" + ending);
        const pid_t start = spawnLumbra("Lumbra://CsvConvStartProcess?uid=" + starting);
        EXPECT_EQ(waitForExit(end, 10000), std::optional<int>(0));
        ASSERT_TRUE(waitForResult(*next)) << "the start was lost";
        EXPECT_EQ(next->getAppGroupForSingle("versionNo", &error), CLPlistValue("9.9"));

        // The two URLs arrive in either order. The start ran in the first host (which then ended
        // at the end request or stays), or in its own process, which became the next instance.
        const pid_t running = instancePid();
        for (const pid_t other : {first, start}) {
            if (other != running) {
                EXPECT_EQ(waitForExit(other, 10000), std::optional<int>(0)) << other;
            }
        }
        m_instance = running;
        if (running > 0) {
            endInstance(starting);
        }
    }
}

// A host started by a URL that runs nothing has no visit to wait for: it ends.
TEST_F(AppDelegateTest, HostStartedByAUrlThatRunsNothingEnds) {
    const char* urls[] = {
        "Lumbra://CsvConvStartProcess?uid=../escaped",
        "Lumbra://CsvConvStartProcess?uid=", "Lumbra://CsvConvStartProcess?id=visit-01",
        "Other://CsvConvStartProcess?uid=visit-01", "no url at all"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        m_instance = spawnLumbra(url);
        EXPECT_EQ(waitForExit(m_instance, 10000), std::optional<int>(0));
        EXPECT_TRUE(waitForLog("処理対象の訪問がないためコンテインアプリ終了"));
    }
    EXPECT_FALSE(fs::exists(m_root / "groups" / "escaped"));
}

// SIGCHLD (a dialog's helper process ending) and SIGCONT end nothing on Linux.
TEST_F(AppDelegateTest, IdleHostSurvivesSigchldAndSigcont) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    auto data = store();
    std::optional<CLStoreError> error;
    data->clearAppGroup(&error);
    ASSERT_EQ(kill(m_instance, SIGCHLD), 0);
    ASSERT_EQ(kill(m_instance, SIGCONT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(instanceRunning());
    EXPECT_EQ(*data->getAppGroup(std::nullopt, &error), CLPlistValue::object());
    EXPECT_EQ(request("CsvConvStartProcess", {{"iniFile", "missing.ini"}})["result"], "E_FAIL");
}

// Start-up time is mostly the loading of libraries: the desktop's dialog toolkit (and the dozens
// under it) is loaded only when a dialog is shown, never by a host that shows none.
TEST_F(AppDelegateTest, HostRunsWithoutTheDialogToolkitUntilADialog) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    ASSERT_TRUE(instanceRunning());
    std::ifstream maps("/proc/" + std::to_string(m_instance) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    ASSERT_FALSE(text.str().empty());
    EXPECT_EQ(text.str().find("libgtk-3"), std::string::npos);
}
// The visit's container on a small file system that fills up during a request: the host can
// store neither the result nor the fallback failure. It ends at once, letting go of the
// instance's lock, which the extension watches to answer the page with the error.
class FullDiskTest : public LumbraHostFixture {
protected:
    void SetUp() override {
        LumbraHostFixture::SetUp();
        if (geteuid() != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        if (mount("tmpfs", (m_root / "groups").c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=256k,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        }
        m_mounted = true;
    }
    void TearDown() override {
        if (m_mounted) {
            if (instanceRunning()) {
                kill(m_instance, SIGKILL);
                waitForExit(m_instance, 5000);
            }
            umount2((m_root / "groups").c_str(), MNT_DETACH);
        }
        LumbraHostFixture::TearDown();
    }

    // Writes until the file system refuses another byte.
    void fillTheDisk() {
        const int fd = open((m_root / "groups" / "filler").c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'x');
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        while (write(fd, chunk.data(), 1) > 0) {
        }
        close(fd);
    }

    bool m_mounted = false;
};

TEST_F(FullDiskTest, HostThatCanStoreNoResultEndsAndLetsGoOfItsLock) {
    request("CsvConvStartProcess", {{"iniFile", "none.ini"}});
    const pid_t host = m_instance;
    ASSERT_GT(host, 0);
    auto data = store();
    std::optional<CLStoreError> error;
    data->replaceAppGroup(
        {{"filePath", (m_root / "nowhere.csv").string()}, {"styleVersion", "4.0"}}, &error);
    ASSERT_FALSE(error);
    fillTheDisk();

    openUrl("Lumbra://CsvCheckToDetailAccountTitle2?uid=" + std::string(kUid));
    EXPECT_EQ(waitForExit(host, 15000), std::optional<int>(1));
    const std::string lock = CLInstanceChannel::runtimeFolder() + "/group.jp.vell.Lumbra.lock";
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is free";
    close(fd);
    EXPECT_FALSE(data->getAppGroupForSingle("result", &error));
    EXPECT_FALSE(error) << "the data file is whole";
    EXPECT_TRUE(waitForLog("処理結果を登録できないためコンテインアプリ終了"));
}

}  // namespace
