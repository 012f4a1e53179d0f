// The host's life cycle, driven through the real program.
#include "AppDelegate.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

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

// A URL that arrives behind an end request must not be taken by the ending host (it would be
// lost): its sender waits and reaches the next instance.
TEST_F(AppDelegateTest, UrlSentBehindAnEndRequestReachesTheNextInstance) {
    request("CsvConvStartProcess", {{"iniFile", "missing.ini"}});
    std::ofstream(iniFolder() / "page.ini") << "Version=9.9";
    auto next = store("visit-02");
    std::optional<CLStoreError> error;
    next->setAppGroup("iniFile", "page.ini", &error);

    // Keep the host busy in a dialog while the end request and the next visit's URL arrive.
    useBlockingDialog();
    store()->clearAppGroup(&error);
    openUrl(std::string("Lumbra://GetFolderPath?uid=") + kUid);
    const int dialog = waitForBlockedDialog();
    const pid_t ending = m_instance;
    openUrl(std::string("Lumbra://CsvConvEndProcess?uid=") + kUid);
    const pid_t successor = spawnLumbra("Lumbra://CsvConvStartProcess?uid=visit-02");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const std::string cancel = "cancel\n";
    ASSERT_EQ(write(dialog, cancel.data(), cancel.size()), static_cast<ssize_t>(cancel.size()));
    close(dialog);
    EXPECT_EQ(waitForExit(ending, 10000), std::optional<int>(0));
    m_instance = successor;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!next->getAppGroupForSingle("result", &error) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(next->getAppGroupForSingle("versionNo", &error), CLPlistValue("9.9"));
    EXPECT_EQ(next->getAppGroupForSingle("result", &error), CLPlistValue("S_OK"));
}

}  // namespace
