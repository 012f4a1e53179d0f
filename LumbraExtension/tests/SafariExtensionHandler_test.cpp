// The request cycles of lumbra-extension, driven with frames: against a stand-in host that
// answers with prepared data files, and against the real host program with scripted dialogs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <thread>

#include "ExtensionFixture.h"

namespace {

using namespace harness;
using Clock = std::chrono::steady_clock;

constexpr int kQuick = 5000;      // answers that need no host work
constexpr int kHostWork = 60000;  // answers through the real host

class SafariExtensionHandlerTest : public ExtensionFixture {
protected:
    // A message that is answered at once without touching anything: when its answer is the
    // next frame, nothing was written for the messages before it.
    static void expectNothingBefore(ExtensionProcess& extension) {
        ASSERT_TRUE(extension.send("CsvWrite", {{"uid", "probe/not-an-id"}}));
        EXPECT_EQ(extension.read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    }

    // Waits until a program opened the FIFO for reading; the writing end (caller closes).
    static int waitForReader(const fs::path& fifo) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                return fd;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // The process of the running host instance, as its socket tells (-1 when none answers).
    pid_t instancePid() const {
        const fs::path socketPath =
            runtime / ("lumbra-" + std::to_string(getuid())) / "group.jp.vell.Lumbra.sock";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ucred peer{};
        socklen_t length = sizeof peer;
        const bool known =
            fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
        if (fd >= 0) {
            close(fd);  // an empty URL, refused
        }
        return known ? peer.pid : -1;
    }

    // Starts the visit with the stand-in host, as the page does before any request: only the
    // visit this process started is served. The stand-in's records of the start are removed and
    // an answer prepared for the next request is kept.
    void startVisit(ExtensionProcess& extension, const std::string& uid) {
        const fs::path prepared = fake / "answer.plist";
        const fs::path kept = fake / "answer.kept";
        const bool hadAnswer = fs::exists(prepared);
        if (hadAnswer) {
            fs::rename(prepared, kept);
        }
        fakeAnswer({{"versionNo", "4.0.2"}, {"result", "S_OK"}});
        ASSERT_TRUE(
            extension.send("CsvConvStartProcess", {{"uid", uid}, {"iniFile", "Lumbra.ini"}}));
        EXPECT_EQ(extension.read(kQuick),
                  reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
        EXPECT_EQ(dataFileAfterAnswer(uid), Json::object());
        fs::remove(prepared);
        if (hadAnswer) {
            fs::rename(kept, prepared);
        }
        fs::remove(fake / "urls");
        fs::remove(fake / "request.plist");
    }

    // Sends the retries of an open folder request, as the page script does, until another
    // answer comes or timeoutMs has passed; that answer, or none.
    static std::optional<Json> retryFolderFor(ExtensionProcess& extension, const Json& retry,
                                              int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            if (!extension.send("GetFolderPathRetry", retry)) {
                return std::nullopt;
            }
            const auto answer = extension.read(kHostWork);
            if (!answer || (*answer)["name"] != "RecvGetFolderPathRetry") {
                return answer;
            }
        }
        return std::nullopt;
    }

    // Asks for a folder and repeats the retry as the page script does, until a result comes.
    static Json chooseFolder(ExtensionProcess& extension, const std::string& name,
                             const std::string& uid) {
        EXPECT_TRUE(extension.send(name, {{"uid", uid}}));
        for (int attempt = 0; attempt < 300; ++attempt) {
            const auto answer = extension.read(kHostWork);
            if (!answer || (*answer)["name"] != "RecvGetFolderPathRetry") {
                return answer.value_or(Json());
            }
            EXPECT_EQ((*answer)["userInfo"], (Json{{"callingId", name}, {"uid", uid}}));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            extension.send("GetFolderPathRetry", (*answer)["userInfo"]);
        }
        return Json();
    }

    // The programs started from now on log every fsync call, with the flushed path, to `log`.
    void logFlushesTo(const fs::path& log) {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        std::string options =
            sanitizer != nullptr && *sanitizer != '\0' ? sanitizer + std::string(":") : "";
        // A sanitizer runtime would refuse to be loaded after the preloaded library.
        options += "verify_asan_link_order=0";
        extraEnvironment = {{"LD_PRELOAD", LUMBRA_FSYNC_LOG_LIBRARY},
                            {"LUMBRA_FSYNC_LOG", log.string()},
                            {"ASAN_OPTIONS", options}};
    }

    // Flushes of the uid folder's data file and of the folder itself in the log, from line
    // `from` on, added to `flushes`; `from` moves past them.
    struct Flushes {
        int dataFile = 0;
        int folder = 0;
    };
    void countFlushes(const fs::path& log, const std::string& uid, size_t& from,
                      Flushes& flushes) const {
        std::vector<std::string> lines;
        std::istringstream text(readText(log));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        const std::string folder = fs::canonical(container()).string() + "/" + uid;
        for (; from < lines.size(); ++from) {
            // The data file is flushed as its temporary file, before the rename.
            if (lines[from].rfind(folder + "/.data.plist.", 0) == 0) {
                ++flushes.dataFile;
            } else if (lines[from] == folder) {
                ++flushes.folder;
            }
        }
    }
};

TEST_F(SafariExtensionHandlerTest, StoresTheArgumentsAndWakesTheHostWithItsUrl) {
    fakeAnswer({{"result", "S_OK"}});
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    ASSERT_TRUE(extension->send("CsvWrite", {{"uid", "visit1"}, {"defaultFileName", "a.csv"}}));
    // The host stored only "result": the answer carries only "result".
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", {{"result", "S_OK"}}));
    EXPECT_EQ(fakeUrls(), std::vector<std::string>{"Lumbra://CsvWrite?uid=visit1"});

    // The host found every send key, a missing one as "", and nothing of the page's uid.
    storeKeys("request", Json::object());
    fs::copy_file(fake / "request.plist", uidFolder("request") / "data.plist",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(dataFile("request"), (Json{{"defaultFileName", "a.csv"}, {"writeData", ""}}));
    // Cleared after the answer was read.
    EXPECT_EQ(dataFileAfterAnswer("visit1"), Json::object());
}

TEST_F(SafariExtensionHandlerTest, FileContentsStayOutOfTheLog) {
    fakeAnswer({{"result", "S_OK"}});
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    const std::string contents = "1,secret-company,100\n";
    ASSERT_TRUE(extension->send(
        "CsvWrite", {{"uid", "visit1"}, {"defaultFileName", "a.csv"}, {"writeData", contents}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", {{"result", "S_OK"}}));
    const std::string log = extension->log();
    EXPECT_EQ(log.find("secret-company"), std::string::npos) << log;
    EXPECT_NE(log.find("\"writeData\":\"(" + std::to_string(contents.size()) + " bytes)\""),
              std::string::npos)
        << log;

    storeKeys("request", Json::object());
    fs::copy_file(fake / "request.plist", uidFolder("request") / "data.plist",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(dataFile("request"), (Json{{"defaultFileName", "a.csv"}, {"writeData", contents}}));
}

// Only texts go into the data file: numbers as their decimal text, booleans as 1 or 0 (what the
// host reads from them), null as ""; an array or object is no argument and fails the request.
TEST_F(SafariExtensionHandlerTest, ArgumentsAreStoredAsTexts) {
    fakeAnswer({{"result", "S_OK"},
                {"detailErrorInfo", ""},
                {"recordNum", "12"},
                {"calcResult1", "0"},
                {"calcResult2", "0"},
                {"unrelated", "x"}});
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    Json arguments = {{"uid", "visit1"},     {"filePath", "/f.csv"}, {"csvDistKey", 3},
                      {"teishutsuKbn", "1"}, {"nenbun", 2026},       {"nengetsu", "202612"},
                      {"keisanFrom", 2.5},   {"keisanTo", nullptr},  {"loadedNumber", true},
                      {"shikibetsuCD", "s"}, {"kyoutuuID", false},   {"bundle", -7}};
    ASSERT_TRUE(extension->send("HSCsvCheck2", arguments));
    EXPECT_EQ(extension->read(kQuick), reply("RecvHSCsvCheck2", {{"result", "S_OK"},
                                                                 {"detailErrorInfo", ""},
                                                                 {"recordNum", "12"},
                                                                 {"calcResult1", "0"},
                                                                 {"calcResult2", "0"}}));
    storeKeys("request", Json::object());
    fs::copy_file(fake / "request.plist", uidFolder("request") / "data.plist",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(dataFile("request"), (Json{{"filePath", "/f.csv"},
                                         {"csvDistKey", "3"},
                                         {"teishutsuKbn", "1"},
                                         {"nenbun", "2026"},
                                         {"nengetsu", "202612"},
                                         {"keisanFrom", "2.5"},
                                         {"keisanTo", ""},
                                         {"loadedNumber", "1"},
                                         {"shikibetsuCD", "s"},
                                         {"kyoutuuID", "0"},
                                         {"bundle", "-7"}}));

    for (const Json& structured : {Json::array({"a"}), Json{{"k", "v"}}}) {
        SCOPED_TRACE(structured.dump());
        arguments["bundle"] = structured;
        ASSERT_TRUE(extension->send("HSCsvCheck2", arguments));
        EXPECT_EQ(extension->read(kQuick), reply("RecvHSCsvCheck2", kStoreErrorReply));
        ASSERT_TRUE(
            extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", structured}}));
        EXPECT_EQ(extension->read(kQuick), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));
    }
    EXPECT_EQ(fakeUrls(), std::vector<std::string>{"Lumbra://HSCsvCheck2?uid=visit1"});
}

TEST_F(SafariExtensionHandlerTest, FinancialStatementAnswerCarriesTheNumberedKeysOfItsFiles) {
    const char* bases[] = {"csvFileName",  "checkResult",   "xbrlType",
                           "styleVersion", "corporateName", "fiscalYearFrom",
                           "fiscalYearTo", "genericCSV",    "detailErrorInfo"};
    struct Case {
        std::string count;
        int filesAnswered;
    };
    for (const Case& test : {Case{"3", 3}, Case{"0", 0}, Case{"", 0}, Case{" 2x", 2}}) {
        SCOPED_TRACE("xbrlCsvFileCount=\"" + test.count + "\"");
        // The host stored four files' keys, all but "genericCSV2".
        Json answer = {
            {"result", "S_OK"}, {"detailErrorInfo", ""}, {"xbrlCsvFileCount", test.count}};
        for (int file = 1; file <= 4; ++file) {
            for (const char* base : bases) {
                answer[base + std::to_string(file)] = "v" + std::to_string(file);
            }
        }
        answer.erase("genericCSV2");
        fakeAnswer(answer);
        auto extension = launchWithFakeHost();
        startVisit(*extension, "visit1");
        ASSERT_TRUE(extension->send(
            "CsvCheckToXbrl2", {{"uid", "visit1"}, {"folderPath", "/d"}, {"styleVersion", "3.0"}}));
        const auto got = extension->read(kQuick);
        ASSERT_TRUE(got);
        EXPECT_EQ((*got)["name"], "RecvCsvCheckToXbrl2");
        Json expected = {
            {"result", "S_OK"}, {"detailErrorInfo", ""}, {"xbrlCsvFileCount", test.count}};
        for (int file = 1; file <= test.filesAnswered; ++file) {
            for (const char* base : bases) {
                const std::string key = base + std::to_string(file);
                if (answer.contains(key)) {
                    expected[key] = answer[key];
                }
            }
        }
        EXPECT_EQ((*got)["userInfo"], expected);
    }
}

TEST_F(SafariExtensionHandlerTest, HostThatCannotBeStartedGetsTheErrorAnswerAtOnce) {
    auto extension = launch(extensionInfo((root / "no-such-host").string(), Waiting{}));
    // The start fails, but its uid folder was made: the visit is this process's.
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));
    for (const std::string name : {"CsvWrite", "HSCsvCheck2", "CsvCheckToDetailAccountTitle",
                                   "CsvCheckToDetailAccountTitle2", "CsvCheckToAppendedTable",
                                   "CsvCheckToXbrl2", "GetFolderPath", "GetFolderPath2"}) {
        SCOPED_TRACE(name);
        const auto started = Clock::now();
        ASSERT_TRUE(extension->send(name, {{"uid", "visit1"}}));
        EXPECT_EQ(extension->read(kQuick), reply("Recv" + name, kStoreErrorReply));
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    }
    EXPECT_TRUE(std::regex_search(
        extension->log(),
        std::regex(R"(SafariExtensionHandler\.cpp\[\d+\] コンテインアプリに初期処理要求失敗\n)")));
    EXPECT_TRUE(std::regex_search(
        extension->log(),
        std::regex(
            R"(SafariExtensionHandler\.cpp\[\d+\]\[CsvWrite\] コンテインアプリに要求失敗\n)")));
}

TEST_F(SafariExtensionHandlerTest, HostThatNeverStoresResultTimesOutAfterTheConfiguredWait) {
    // 50 ms x 10 reads: the wiring of the one-hour limit, in half a second. The host stays at
    // work meanwhile.
    writeText(fake / "linger", "5");
    auto extension = launchWithFakeHost({50, 10, 50, 4});
    startVisit(*extension, "visit1");
    const auto started = Clock::now();
    ASSERT_TRUE(extension->send("CsvWrite", {{"uid", "visit1"}, {"writeData", "1,2"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::seconds(4));
    EXPECT_EQ(dataFileAfterAnswer("visit1"), Json::object());
    EXPECT_TRUE(std::regex_search(
        extension->log(),
        std::regex(
            R"(\[\d+\]\[CsvWrite\] コンテインアプリ応答受信失敗\(Error Domain=HE00242E Code=-1 )")));
}

TEST_F(SafariExtensionHandlerTest, FolderAnswerWaitsForTheHostsResultAndKeepsPartialKeys) {
    writeText(fake / "linger", "10");  // the host stays in its dialog
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    ASSERT_TRUE(extension->send("GetFolderPath", {{"uid", "visit1"}}));
    EXPECT_EQ(extension->read(kQuick),
              reply("RecvGetFolderPathRetry", {{"callingId", "GetFolderPath"}, {"uid", "visit1"}}));

    // The host has stored three of its four keys: still a retry, and the keys stay.
    const Json partial = {{"folderPath", "/home/u/data/"},
                          {"fileName", "a.csv|b.csv"},
                          {"detailErrorInfo", ""},
                          {"bookmark", {{"/home/u/data/a.csv", "x"}}}};
    storeKeys("visit1", partial);
    const Json retry = {{"callingId", "GetFolderPath"}, {"uid", "visit1"}};
    ASSERT_TRUE(extension->send("GetFolderPathRetry", retry));
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPathRetry", retry));
    EXPECT_EQ(dataFile("visit1"), partial);

    // "result" arrives while the retry waits: the answer has the four keys at once and the
    // file keeps only the bookmarks.
    ASSERT_TRUE(extension->send("GetFolderPathRetry", retry));
    std::thread host([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        storeKeys("visit1", {{"result", "S_OK"}});
    });
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPath", {{"folderPath", "/home/u/data/"},
                                                                   {"fileName", "a.csv|b.csv"},
                                                                   {"detailErrorInfo", ""},
                                                                   {"result", "S_OK"}}));
    host.join();
    EXPECT_EQ(dataFileAfterAnswer("visit1", {"bookmark"}),
              (Json{{"bookmark", partial["bookmark"]}}));
}

// While the dialog is open only the folder request's own retry and the end request go through;
// the end closes the folder request with the visit, so its retries are refused after it.
TEST_F(SafariExtensionHandlerTest, EndGoesThroughWhileTheFolderDialogIsOpen) {
    writeText(fake / "linger", "10");  // the host stays in its dialog
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    const Json retry = {{"callingId", "GetFolderPath"}, {"uid", "visit1"}};
    ASSERT_TRUE(extension->send("GetFolderPath", {{"uid", "visit1"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPathRetry", retry));
    ASSERT_TRUE(extension->send("GetFolderPathRetry",
                                {{"callingId", "GetFolderPath"}, {"uid", "otherVisit"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPath", kStoreErrorReply));
    ASSERT_TRUE(extension->send("GetFolderPathRetry", retry));
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPathRetry", retry));

    ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", "visit1"}}));
    ASSERT_TRUE(extension->send("GetFolderPathRetry", retry));
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPath", kStoreErrorReply));
    EXPECT_FALSE(fs::exists(uidFolder("visit1")));
    EXPECT_EQ(fakeUrls(), (std::vector<std::string>{"Lumbra://GetFolderPath?uid=visit1",
                                                    "Lumbra://CsvConvEndProcess?uid=visit1"}));
}

TEST_F(SafariExtensionHandlerTest, FolderRetryAnswersUnderTheNameOfTheFirstRequest) {
    fakeAnswer(
        {{"folderPath", "/d/"}, {"fileName", ""}, {"detailErrorInfo", ""}, {"result", "S_OK"}});
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    // The stand-in answers at once, but the first read may come before it: retry as a page would.
    ASSERT_TRUE(extension->send("GetFolderPath2", {{"uid", "visit1"}}));
    auto answer = extension->read(kQuick);
    for (int attempt = 0; answer && (*answer)["name"] == "RecvGetFolderPathRetry" && attempt < 50;
         ++attempt) {
        EXPECT_EQ((*answer)["userInfo"]["callingId"], "GetFolderPath2");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        extension->send("GetFolderPathRetry", (*answer)["userInfo"]);
        answer = extension->read(kQuick);
    }
    EXPECT_EQ(answer, reply("RecvGetFolderPath2", {{"folderPath", "/d/"},
                                                   {"fileName", ""},
                                                   {"detailErrorInfo", ""},
                                                   {"result", "S_OK"}}));
}

TEST_F(SafariExtensionHandlerTest, FolderRetryForAnotherOperationIsRefusedAndReadsNothing) {
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    storeKeys("visit1", {{"result", "S_OK"}, {"detailErrorInfo", ""}});
    ASSERT_TRUE(
        extension->send("GetFolderPathRetry", {{"callingId", "CsvWrite"}, {"uid", "visit1"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    EXPECT_EQ(dataFile("visit1"), (Json{{"result", "S_OK"}, {"detailErrorInfo", ""}}));
}

TEST_F(SafariExtensionHandlerTest, EndRemovesTheUidFolderEvenWhenTheHostDoesNotAnswer) {
    auto extension = launchWithFakeHost({50, 10, 50, 4});
    startVisit(*extension, "visit1");
    storeKeys("visit1", {{"bookmark", Json::object()}});
    storeKeys("other", Json::object());
    ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", "visit1"}}));
    expectNothingBefore(*extension);
    EXPECT_FALSE(fs::exists(uidFolder("visit1")));
    EXPECT_TRUE(fs::exists(uidFolder("other")));
    EXPECT_EQ(fakeUrls(), std::vector<std::string>{"Lumbra://CsvConvEndProcess?uid=visit1"});
    EXPECT_NE(extension->log().find("コンテインアプリ応答受信失敗"), std::string::npos);
}

TEST_F(SafariExtensionHandlerTest, MessagesWithoutAnAnswerWriteNothing) {
    storeKeys("visit1", Json::object());
    const auto before = containerEntries();
    auto extension = launchWithFakeHost();
    ASSERT_TRUE(extension->send("CsvConvPollingProcess", Json::object()));
    ASSERT_TRUE(extension->send("CsvConvPollingProcess", {{"uid", "newVisit"}}));
    ASSERT_TRUE(extension->send("CsvConvEnd", {{"uid", "visit1"}}));
    ASSERT_TRUE(extension->send("CsvCheckToXbrl", {{"uid", "visit1"}}));
    expectNothingBefore(*extension);
    EXPECT_EQ(containerEntries(), before);
    EXPECT_FALSE(fs::exists(fake / "urls"));
    const std::string log = extension->log();
    EXPECT_NE(log.find("想定外のメッセージ受信(CsvConvEnd)"), std::string::npos);
    EXPECT_NE(log.find("想定外のメッセージ受信(CsvCheckToXbrl)"), std::string::npos);
    EXPECT_NE(log.find("The extension received a message (CsvConvEnd) from a script injected into"),
              std::string::npos);
}

TEST_F(SafariExtensionHandlerTest, UnusableUniqueIdsGetTheErrorAnswerAndTouchNothing) {
    storeKeys("keep", {{"bookmark", Json::object()}});
    fs::create_directories(appGroups / "outside");
    const auto before = containerEntries();
    auto extension = launchWithFakeHost();
    const Json ids[] = {"../outside", "a/b",     "",      std::string(200, 'a'),
                        "a=b&c",      ".hidden", "-dash", "a b",
                        "a%2Fb",      5,         nullptr, Json::array()};
    for (const Json& id : ids) {
        SCOPED_TRACE(id.dump());
        ASSERT_TRUE(extension->send("CsvWrite", {{"uid", id}, {"writeData", "x"}}));
        EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
        ASSERT_TRUE(extension->send("GetFolderPath", {{"uid", id}}));
        EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPath", kStoreErrorReply));
        ASSERT_TRUE(
            extension->send("CsvConvStartProcess", {{"uid", id}, {"iniFile", "Lumbra.ini"}}));
        EXPECT_EQ(extension->read(kQuick), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));
        ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", id}}));
    }
    ASSERT_TRUE(extension->send("CsvWrite", {{"writeData", "no uid at all"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    expectNothingBefore(*extension);
    EXPECT_EQ(containerEntries(), before);
    EXPECT_TRUE(fs::exists(appGroups / "outside"));
    EXPECT_FALSE(fs::exists(fake / "urls"));
}

// Only the visit that this process started and has not ended is served: a replayed uid of an
// ended visit, or a uid folder that someone else made, gets the error answer; no folder is made
// again, no host is woken, nothing of the folder is read or changed.
TEST_F(SafariExtensionHandlerTest, RequestsForAUidThatIsNoLiveVisitAreRefusedAndTouchNothing) {
    fakeAnswer({{"result", "S_OK"}, {"detailErrorInfo", ""}});
    auto extension = launchWithFakeHost();
    startVisit(*extension, "visit1");
    ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", "visit1"}}));
    expectNothingBefore(*extension);
    ASSERT_FALSE(fs::exists(uidFolder("visit1")));
    const Json foreign = {{"bookmark", {{"/home/u/a.csv", "x"}}}, {"result", "S_OK"}};
    storeKeys("foreign", foreign);

    for (const std::string uid : {"visit1", "foreign", "neverStarted"}) {
        SCOPED_TRACE(uid);
        for (const std::string name :
             {"CsvWrite", "CsvCheckToXbrl2", "HSCsvCheck2", "GetFolderPath", "GetFolderPath2"}) {
            ASSERT_TRUE(extension->send(name, {{"uid", uid}, {"writeData", "1,2"}}));
            EXPECT_EQ(extension->read(kQuick), reply("Recv" + name, kStoreErrorReply)) << name;
        }
        ASSERT_TRUE(
            extension->send("GetFolderPathRetry", {{"callingId", "GetFolderPath"}, {"uid", uid}}));
        EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPath", kStoreErrorReply));
        ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", uid}}));
    }
    expectNothingBefore(*extension);
    EXPECT_EQ(containerEntries(), std::set<std::string>{"foreign"});
    EXPECT_EQ(dataFile("foreign"), foreign);
    EXPECT_EQ(fakeUrls(), std::vector<std::string>{"Lumbra://CsvConvEndProcess?uid=visit1"});
}

// --- the real host program ---------------------------------------------------------------

TEST_F(SafariExtensionHandlerTest, StartEmptiesTheContainerAndAnswersTheIniVersion) {
    storeKeys("earlierVisit", {{"bookmark", Json::object()}});
    fs::create_directories(container() / "stray");
    auto extension = launch();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
    EXPECT_EQ(containerEntries(), std::set<std::string>{"visit1"});
    EXPECT_EQ(dataFileAfterAnswer("visit1"), Json::object());

    // A missing INI file: the host fails, and the page sees an empty version.
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit2"}, {"iniFile", "none.ini"}}));
    EXPECT_EQ(extension->read(kHostWork), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));
    EXPECT_EQ(containerEntries(), std::set<std::string>{"visit2"});

    // The end request stops the host, gets no answer and removes the uid folder.
    ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", "visit2"}}));
    expectNothingBefore(*extension);
    EXPECT_FALSE(fs::exists(uidFolder("visit2")));
    EXPECT_EQ(extension->finish(kQuick), 0);
}

TEST_F(SafariExtensionHandlerTest, RunningHostTakesLaterRequestsOverItsSocket) {
    dialogs("cancel\n");
    auto extension = launch(extensionInfo(kFixtures + "/counting-host.sh", Waiting{}), true);
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
    EXPECT_EQ(chooseFolder(*extension, "GetFolderPath", "visit1")["userInfo"]["result"], "S_FALSE");
    ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", "visit1"}}));
    expectNothingBefore(*extension);
    EXPECT_FALSE(fs::exists(uidFolder("visit1")));
    EXPECT_EQ(readText(fake / "starts"), "Lumbra://CsvConvStartProcess?uid=visit1\n");
}

// The host is killed while the page waits for its answer: the error reply comes about a second
// later, not after the hour of the polling limit.
TEST_F(SafariExtensionHandlerTest, HostKilledDuringARequestIsAnsweredWithinASecond) {
    auto extension = launch();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));

    // The save dialog reads its answer from a FIFO: the host blocks there.
    ASSERT_EQ(mkfifo((root / "dialogs.txt").c_str(), 0600), 0);
    ASSERT_TRUE(extension->send(
        "CsvWrite", {{"uid", "visit1"}, {"defaultFileName", "a.csv"}, {"writeData", "1,2"}}));
    const int dialog = waitForReader(root / "dialogs.txt");
    ASSERT_GE(dialog, 0);
    const pid_t host = instancePid();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    const auto killed = Clock::now();
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    EXPECT_LT(Clock::now() - killed, std::chrono::milliseconds(2500));
    close(dialog);
    EXPECT_FALSE(dataFile("visit1").contains("result"));
    EXPECT_NE(extension->log().find("ポーリング中止(応答するプロセスが終了)"), std::string::npos);
}

// A host program that ends at once with status 1 (here: its socket folder is a link, which it
// refuses) never answers: the page gets the error reply about a second later.
TEST_F(SafariExtensionHandlerTest, HostThatExitsAtOnceIsAnsweredWithinASecond) {
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere",
                                 runtime / ("lumbra-" + std::to_string(getuid())));
    auto extension = launch();
    auto started = Clock::now();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500));

    started = Clock::now();
    ASSERT_TRUE(extension->send("CsvCheckToAppendedTable", {{"uid", "visit1"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvCheckToAppendedTable", kStoreErrorReply));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500));
    EXPECT_FALSE(dataFile("visit1").contains("result"));

    // The folder request too: no "ask again" for a host that is not there.
    for (const std::string name : {"GetFolderPath", "GetFolderPath2"}) {
        SCOPED_TRACE(name);
        started = Clock::now();
        ASSERT_TRUE(extension->send(name, {{"uid", "visit1"}}));
        auto answer = extension->read(kQuick);
        if (answer && (*answer)["name"] == "RecvGetFolderPathRetry") {
            answer = retryFolderFor(*extension, (*answer)["userInfo"], 3000);
        }
        EXPECT_EQ(answer, reply("Recv" + name, kStoreErrorReply));
        EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500));
    }
}

// The host is killed while its folder dialog is open: the page's retries end with the error
// answer within about a second, instead of "ask again" for ever.
TEST_F(SafariExtensionHandlerTest, FolderRequestWhoseHostWasKilledGetsTheErrorAnswer) {
    auto extension = launch();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
    ASSERT_EQ(mkfifo((root / "dialogs.txt").c_str(), 0600), 0);
    ASSERT_TRUE(extension->send("GetFolderPath", {{"uid", "visit1"}}));
    const Json retry = {{"callingId", "GetFolderPath"}, {"uid", "visit1"}};
    EXPECT_EQ(extension->read(kHostWork), reply("RecvGetFolderPathRetry", retry));
    const int dialog = waitForReader(root / "dialogs.txt");
    ASSERT_GE(dialog, 0);
    const pid_t host = instancePid();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    const auto killed = Clock::now();
    EXPECT_EQ(retryFolderFor(*extension, retry, 10000),
              reply("RecvGetFolderPath", kStoreErrorReply));
    EXPECT_LT(Clock::now() - killed, std::chrono::milliseconds(2500));
    close(dialog);
}

// Requests of the page while its folder dialog is open are refused with their error answers:
// before, a check took the folder's result (S_OK without conformity) and the folder request
// the check's. The folder request then gets its own answer, and the next check its own.
TEST_F(SafariExtensionHandlerTest, RequestsWhileTheFolderDialogIsOpenAreRefused) {
    fs::copy_file(fs::path(kSourceDir) / "samples/detail/HOI010_4.0.csv",
                  detail / "HOI010_4.0.csv");
    auto extension = launch();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
    ASSERT_EQ(mkfifo((root / "dialogs.txt").c_str(), 0600), 0);
    ASSERT_TRUE(extension->send("GetFolderPath", {{"uid", "visit1"}}));
    const Json retry = {{"callingId", "GetFolderPath"}, {"uid", "visit1"}};
    EXPECT_EQ(extension->read(kHostWork), reply("RecvGetFolderPathRetry", retry));
    const int dialog = waitForReader(root / "dialogs.txt");
    ASSERT_GE(dialog, 0);

    const std::string file = (detail / "HOI010_4.0.csv").string();
    const Json check = {{"uid", "visit1"}, {"filePath", file}, {"styleVersion", "4.0"}};
    ASSERT_TRUE(extension->send("CsvCheckToDetailAccountTitle2", check));
    ASSERT_TRUE(extension->send("GetFolderPath2", {{"uid", "visit1"}}));
    ASSERT_TRUE(extension->send("GetFolderPathRetry",
                                {{"callingId", "GetFolderPath2"}, {"uid", "visit1"}}));
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit2"}, {"iniFile", "Lumbra.ini"}}));
    // The user chooses the folder only now.
    const std::string choice = "folder " + detail.string() + "\n";
    EXPECT_EQ(write(dialog, choice.data(), choice.size()), static_cast<ssize_t>(choice.size()));
    close(dialog);
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvCheckToDetailAccountTitle2", kStoreErrorReply));
    EXPECT_EQ(extension->read(kHostWork), reply("RecvGetFolderPath2", kStoreErrorReply));
    EXPECT_EQ(extension->read(kHostWork), reply("RecvGetFolderPath2", kStoreErrorReply));
    EXPECT_EQ(extension->read(kHostWork), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));

    const auto folder = retryFolderFor(*extension, retry, kHostWork);
    ASSERT_TRUE(folder);
    EXPECT_EQ((*folder)["name"], "RecvGetFolderPath");
    EXPECT_EQ((*folder)["userInfo"]["result"], "S_OK");
    EXPECT_NE((*folder)["userInfo"].value("fileName", "").find("HOI010_4.0.csv"),
              std::string::npos);
    EXPECT_EQ(containerEntries(), std::set<std::string>{"visit1"});

    ASSERT_TRUE(extension->send("CsvCheckToDetailAccountTitle2", check));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvCheckToDetailAccountTitle2",
                    {{"result", "S_OK"}, {"detailErrorInfo", ""}, {"conformity", "1"}}));
}

// The browser closes the port without an end request (the tab was closed): the visit ends as
// an end request would end it: its uid folder with the copies in Temp goes, and so does the host.
TEST_F(SafariExtensionHandlerTest, ClosedInputEndsTheVisit) {
    auto extension = launch();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
    writeText(uidFolder("visit1") / "Temp" / "BS.csv", "1,現金,100\n");
    ASSERT_GT(instancePid(), 0);
    EXPECT_EQ(extension->finish(kQuick), 0);
    EXPECT_FALSE(fs::exists(uidFolder("visit1")));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (instancePid() > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(instancePid(), -1);
}

// Frames from the browser may be far larger than the 1 MB of the answers: a CSV write of a
// couple of megabytes goes through, and its text stays out of the log.
TEST_F(SafariExtensionHandlerTest, CsvWriteOfSeveralMegabytesThroughTheRealHost) {
    const fs::path saved = out / "large.csv";
    dialogs("save " + saved.string() + "\n");
    std::string writeData;
    constexpr int kLines = 170000;
    for (int line = 0; line < kLines; ++line) {
        writeData += "1,現金,100\n";
    }
    ASSERT_GT(writeData.size(), 2u * 1024 * 1024);
    auto extension = launch();
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));
    ASSERT_TRUE(extension->send(
        "CsvWrite",
        {{"uid", "visit1"}, {"defaultFileName", "large.csv"}, {"writeData", writeData}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvWrite", {{"result", "S_OK"}, {"detailErrorInfo", ""}}));
    const std::string written = readText(saved);
    size_t lines = 0;
    for (size_t at = written.find("1,\x8c\xbb\x8b\xe0,100"); at != std::string::npos;
         at = written.find("1,\x8c\xbb\x8b\xe0,100", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<size_t>(kLines));
    const std::string log = extension->log();
    EXPECT_EQ(log.find("1,現金,100\\n1,現金,100"), std::string::npos);
    EXPECT_NE(log.find("\"writeData\":\"(" + std::to_string(writeData.size()) + " bytes)\""),
              std::string::npos);
}

TEST_F(SafariExtensionHandlerTest, EveryOperationOfAVisitThroughTheRealHost) {
    for (const char* name : {"HOI010_4.0.csv", "預貯金等の内訳書.csv"}) {
        fs::copy_file(fs::path(kSourceDir) / "samples/detail" / name, detail / name);
    }
    fs::copy_file(fs::path(kSourceDir) / "samples/forms/HOB016_4.0.csv", detail / "HOB016_4.0.csv");
    for (const auto& entry :
         fs::directory_iterator(fs::path(kSourceDir) / "samples/xbrl/complete")) {
        fs::copy_file(entry.path(), xbrl / entry.path().filename());
    }
    const fs::path saved = out / "written.csv";
    dialogs("cancel\nfolder " + detail.string() + "\nsave " + saved.string() + "\nfolder " +
            xbrl.string() + "\n");
    auto extension = launch();
    const std::string uid = "visit-2026.12_A";
    ASSERT_TRUE(extension->send("CsvConvStartProcess", {{"uid", uid}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvConvStartProcess", {{"versionNo", "4.0.2"}}));

    // A cancelled dialog, then a chosen folder.
    const Json cancelled = chooseFolder(*extension, "GetFolderPath", uid);
    EXPECT_EQ(cancelled["name"], "RecvGetFolderPath");
    EXPECT_EQ(cancelled["userInfo"]["result"], "S_FALSE");
    EXPECT_EQ(cancelled["userInfo"].value("folderPath", ""), "");
    const Json chosen = chooseFolder(*extension, "GetFolderPath", uid);
    ASSERT_EQ(chosen["name"], "RecvGetFolderPath") << chosen;
    EXPECT_EQ(chosen["userInfo"]["result"], "S_OK");
    std::string folderPath = chosen["userInfo"].value("folderPath", "");
    while (folderPath.size() > 1 && folderPath.back() == '/') {
        folderPath.pop_back();
    }
    EXPECT_EQ(folderPath, detail.string());
    EXPECT_TRUE(dataFile(uid).contains("bookmark"));

    const std::string good = (detail / "HOI010_4.0.csv").string();
    const std::set<std::string> detailKeys = {"result", "detailErrorInfo", "conformity"};
    ASSERT_TRUE(extension->send("CsvCheckToDetailAccountTitle2",
                                {{"uid", uid}, {"filePath", good}, {"styleVersion", "4.0"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvCheckToDetailAccountTitle2",
                    {{"result", "S_OK"}, {"detailErrorInfo", ""}, {"conformity", "1"}}));
    struct Check {
        const char* name;
        std::string file;
        std::set<std::string> keys;
    };
    const Check checks[] = {
        {"CsvCheckToDetailAccountTitle", good, detailKeys},
        {"CsvCheckToDetailAccountTitle2", (detail / "預貯金等の内訳書.csv").string(), detailKeys},
        {"CsvCheckToAppendedTable", (detail / "HOB016_4.0.csv").string(), detailKeys},
        {"HSCsvCheck2",
         good,
         {"result", "detailErrorInfo", "recordNum", "calcResult1", "calcResult2"}},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        ASSERT_TRUE(extension->send(check.name, {{"uid", uid},
                                                 {"filePath", check.file},
                                                 {"styleVersion", "4.0"},
                                                 {"csvDistKey", 1},
                                                 {"loadedNumber", 0}}));
        const auto answer = extension->read(kHostWork);
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["name"], std::string("Recv") + check.name);
        // The host drops the values of a step that failed; the rest are the operation's keys.
        const auto keys = keysOf((*answer)["userInfo"]);
        EXPECT_TRUE(keys.count("result") && keys.count("detailErrorInfo")) << *answer;
        for (const auto& key : keys) {
            EXPECT_TRUE(check.keys.count(key)) << key;
        }
        // Each request clears its keys: only the bookmarks stay.
        EXPECT_EQ(keysOf(dataFileAfterAnswer(uid, {"bookmark"})),
                  std::set<std::string>{"bookmark"});
    }

    ASSERT_TRUE(extension->send(
        "CsvWrite",
        {{"uid", uid}, {"defaultFileName", "written.csv"}, {"writeData", "1,現金,100"}}));
    EXPECT_EQ(extension->read(kHostWork),
              reply("RecvCsvWrite", {{"result", "S_OK"}, {"detailErrorInfo", ""}}));
    EXPECT_NE(readText(saved).find("1,\x8c\xbb\x8b\xe0,100"), std::string::npos);

    const Json statements = chooseFolder(*extension, "GetFolderPath2", uid);
    ASSERT_EQ(statements["name"], "RecvGetFolderPath2") << statements;
    ASSERT_TRUE(
        extension->send("CsvCheckToXbrl2", {{"uid", uid},
                                            {"folderPath", statements["userInfo"]["folderPath"]},
                                            {"styleVersion", "3.0"}}));
    const auto xbrlAnswer = extension->read(kHostWork);
    ASSERT_TRUE(xbrlAnswer);
    const Json& result = (*xbrlAnswer)["userInfo"];
    ASSERT_EQ(result.value("xbrlCsvFileCount", ""), "4") << result;
    for (int file = 1; file <= 4; ++file) {
        EXPECT_TRUE(result.contains("csvFileName" + std::to_string(file))) << result;
        EXPECT_TRUE(result.contains("checkResult" + std::to_string(file))) << result;
    }
    EXPECT_FALSE(result.contains("csvFileName5"));

    ASSERT_TRUE(extension->send("CsvConvEndProcess", {{"uid", uid}}));
    expectNothingBefore(*extension);
    EXPECT_FALSE(fs::exists(uidFolder(uid)));
}

// Each request flushes the data file to disk once: the host's write of its result, with the
// folder's entry. The arguments, the bookmarks and the clears are renamed into place unflushed.
// Counted on the real programs, each request until the clear after its answer.
TEST_F(SafariExtensionHandlerTest, EachRequestFlushesTheDataFileOnceWithItsResult) {
    fs::copy_file(fs::path(kSourceDir) / "samples/detail/HOI010_4.0.csv",
                  detail / "HOI010_4.0.csv");
    const fs::path saved = out / "written.csv";
    dialogs("folder " + detail.string() + "\nsave " + saved.string() + "\n");
    const fs::path log = root / "fsync.log";
    logFlushesTo(log);
    auto extension = launch();
    const std::string uid = "visit1";
    struct Request {
        const char* name;
        Json userInfo;
    };
    const Request requests[] = {
        {"CsvConvStartProcess", {{"uid", uid}, {"iniFile", "Lumbra.ini"}}},
        {"GetFolderPath", {{"uid", uid}}},
        {"CsvCheckToDetailAccountTitle2",
         {{"uid", uid},
          {"filePath", (detail / "HOI010_4.0.csv").string()},
          {"styleVersion", "4.0"}}},
        {"CsvWrite",
         {{"uid", uid}, {"defaultFileName", "written.csv"}, {"writeData", "1,現金,100"}}},
        {"CsvConvEndProcess", {{"uid", uid}}},
    };
    size_t read = 0;
    for (const Request& request : requests) {
        SCOPED_TRACE(request.name);
        const std::string name = request.name;
        if (name == "GetFolderPath") {
            EXPECT_EQ(chooseFolder(*extension, name, uid)["userInfo"]["result"], "S_OK");
        } else {
            ASSERT_TRUE(extension->send(name, request.userInfo));
            if (name != "CsvConvEndProcess") {
                const auto answer = extension->read(kHostWork);
                ASSERT_TRUE(answer);
                EXPECT_EQ((*answer)["name"], "Recv" + name);
            }
        }
        // Answered only once the request's clear after its answer is done.
        expectNothingBefore(*extension);
        Flushes flushes;
        countFlushes(log, uid, read, flushes);
        EXPECT_EQ(flushes.dataFile, 1);
        // The host flushes the folder just after its result is in place, so possibly after the
        // answer; at the end the extension may remove the folder before.
        if (name == "CsvConvEndProcess") {
            continue;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (flushes.folder < flushes.dataFile && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            countFlushes(log, uid, read, flushes);
        }
        EXPECT_EQ(flushes.folder, 1);
    }
    EXPECT_FALSE(fs::exists(uidFolder(uid)));
}

}  // namespace
