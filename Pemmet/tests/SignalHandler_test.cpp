/*
 * Installs the handler in a child process, sends it a signal and checks the exit code, the log and
 * the stored data. EXPECT_EXIT keeps the handler and the exit inside the child, while the data
 * file it writes stays on disk for the parent to read. The store therefore has to be prepared
 * before the child starts.
 */
#include "SignalHandler.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "CLAppGroupsOperation.h"
#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

using json = nlohmann::json;

class SignalHandlerTest : public PemmetTest {};

[[noreturn]] void installAndRaise(std::optional<std::string> uid, int signalNumber) {
    installSignalHandler([uid] { return uid; });
    if (signalNumber == SIGSEGV || signalNumber == SIGABRT || signalNumber == SIGFPE) {
        ::raise(signalNumber);  // arrives on this thread, like a real fault
    } else {
        ::kill(::getpid(), signalNumber);
    }
    // The handler is expected to end the process. If it merely returned, the test would hang here
    // instead of passing.
    for (;;)
        ::pause();
}

TEST_F(SignalHandlerTest, CaughtSignalStoresFailureAndExitsWithZero) {
    const json failure = {{"errorCode", "HE00242E"},
                          {"errCode", "HE00242E"},
                          {"detailErrorInfo", "00000-0000000-HE00242E"},
                          {"result", "E_FAIL"}};
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGSEGV, SIGABRT}) {
        auto store = CLAppGroupsOperation::init("ABC", nullptr);
        ASSERT_TRUE(store);
        // Clears the failure stored in the previous round, so the keys found afterwards come from
        // this signal.
        store->clearAppGroup(nullptr);
        store->setAppGroup("filePath", "/a.csv", nullptr);
        const std::string logged =
            "signal No =\\(" + std::to_string(signalNumber) + "\\).*uid=\\(ABC\\)";
        EXPECT_EXIT(installAndRaise(std::string("ABC"), signalNumber), ::testing::ExitedWithCode(0),
                    logged)
            << signalNumber;
        json expected = failure;
        // The path stored beforehand has to survive: the handler adds its keys and does not
        // replace the data.
        expected["filePath"] = "/a.csv";
        EXPECT_EQ(readDataFile("ABC"), expected) << signalNumber;
    }
}

TEST_F(SignalHandlerTest, WithoutUidOrStoreItStillExits) {
    EXPECT_EXIT(installAndRaise(std::nullopt, SIGTERM), ::testing::ExitedWithCode(0),
                "uid=\\(\\(null\\)\\)");
    EXPECT_EXIT(installAndRaise(std::string("../escape"), SIGTERM), ::testing::ExitedWithCode(0),
                "シグナルハンドラ処理に失敗");
    // From the container, "../escape" leads to groups/escape, so a folder there would show that
    // the uid had been followed.
    EXPECT_FALSE(fs::exists(m_root / "groups" / "escape"));
}

TEST_F(SignalHandlerTest, FolderRemovedAtTheEndOfTheVisitIsNotMadeAgain) {
    ASSERT_TRUE(CLAppGroupsOperation::init("ABC", nullptr));
    fs::remove_all(container() / "ABC");
    // Saving has to fail here, because creating the folder again would leave data behind after the
    // visit.
    EXPECT_EXIT(installAndRaise(std::string("ABC"), SIGTERM), ::testing::ExitedWithCode(0),
                "シグナルハンドラ処理に失敗");
    EXPECT_FALSE(fs::exists(container() / "ABC"));
}

}  // namespace
}  // namespace pemmet_test
