// The request cycles of lumbra-extension, driven with frames: against a stand-in host that
// answers with prepared data files, and against the real host program with scripted dialogs.
#include <gtest/gtest.h>

#include <chrono>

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
};

TEST_F(SafariExtensionHandlerTest, StoresTheArgumentsAndWakesTheHostWithItsUrl) {
    fakeAnswer({{"result", "S_OK"}});
    auto extension = launchWithFakeHost();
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
    EXPECT_EQ(dataFile("visit1"), Json::object());
}

TEST_F(SafariExtensionHandlerTest, FileContentsStayOutOfTheLogAndNestedArgumentsAreNotStored) {
    fakeAnswer({{"result", "S_OK"}});
    auto extension = launchWithFakeHost();
    const std::string contents = "1,secret-company,100\n";
    ASSERT_TRUE(extension->send("CsvWrite", {{"uid", "visit1"},
                                             {"defaultFileName", Json::array({Json::array()})},
                                             {"writeData", contents}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", {{"result", "S_OK"}}));
    const std::string log = extension->log();
    EXPECT_EQ(log.find("secret-company"), std::string::npos) << log;
    EXPECT_NE(log.find("\"writeData\":\"(" + std::to_string(contents.size()) + " bytes)\""),
              std::string::npos)
        << log;

    storeKeys("request", Json::object());
    fs::copy_file(fake / "request.plist", uidFolder("request") / "data.plist",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(dataFile("request"), (Json{{"defaultFileName", ""}, {"writeData", contents}}));
}

TEST_F(SafariExtensionHandlerTest, StatutoryReportArgumentsKeepTheirTypes) {
    fakeAnswer({{"result", "S_OK"},
                {"detailErrorInfo", ""},
                {"recordNum", "12"},
                {"calcResult1", "0"},
                {"calcResult2", "0"},
                {"unrelated", "x"}});
    auto extension = launchWithFakeHost();
    const Json arguments = {{"uid", "visit1"},     {"filePath", "/f.csv"}, {"csvDistKey", 3},
                            {"teishutsuKbn", "1"}, {"nenbun", "2026"},     {"nengetsu", "202612"},
                            {"keisanFrom", "x"},   {"keisanTo", "y"},      {"loadedNumber", "7"},
                            {"shikibetsuCD", "s"}, {"kyoutuuID", "k"},     {"bundle", "b"}};
    ASSERT_TRUE(extension->send("HSCsvCheck2", arguments));
    EXPECT_EQ(extension->read(kQuick), reply("RecvHSCsvCheck2", {{"result", "S_OK"},
                                                                 {"detailErrorInfo", ""},
                                                                 {"recordNum", "12"},
                                                                 {"calcResult1", "0"},
                                                                 {"calcResult2", "0"}}));
    storeKeys("request", Json::object());
    fs::copy_file(fake / "request.plist", uidFolder("request") / "data.plist",
                  fs::copy_options::overwrite_existing);
    Json expected = arguments;
    expected.erase("uid");
    EXPECT_EQ(dataFile("request"), expected);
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
    for (const std::string name : {"CsvWrite", "HSCsvCheck2", "CsvCheckToDetailAccountTitle",
                                   "CsvCheckToDetailAccountTitle2", "CsvCheckToAppendedTable",
                                   "CsvCheckToXbrl2", "GetFolderPath", "GetFolderPath2"}) {
        SCOPED_TRACE(name);
        const auto started = Clock::now();
        ASSERT_TRUE(extension->send(name, {{"uid", "visit1"}}));
        EXPECT_EQ(extension->read(kQuick), reply("Recv" + name, kStoreErrorReply));
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    }
    ASSERT_TRUE(
        extension->send("CsvConvStartProcess", {{"uid", "visit1"}, {"iniFile", "Lumbra.ini"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvConvStartProcess", {{"versionNo", ""}}));
    EXPECT_TRUE(std::regex_search(
        extension->log(),
        std::regex(R"(SafariExtensionHandler\.cpp\[\d+\] コンテインアプリに初期処理要求失敗\n)")));
    EXPECT_TRUE(std::regex_search(
        extension->log(),
        std::regex(
            R"(SafariExtensionHandler\.cpp\[\d+\]\[CsvWrite\] コンテインアプリに要求失敗\n)")));
}

TEST_F(SafariExtensionHandlerTest, HostThatNeverStoresResultTimesOutAfterTheConfiguredWait) {
    // 50 ms x 10 reads: the wiring of the one-hour limit, in half a second.
    auto extension = launchWithFakeHost({50, 10, 50, 4});
    const auto started = Clock::now();
    ASSERT_TRUE(extension->send("CsvWrite", {{"uid", "visit1"}, {"writeData", "1,2"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::seconds(4));
    EXPECT_EQ(dataFile("visit1"), Json::object());
    EXPECT_TRUE(std::regex_search(
        extension->log(),
        std::regex(
            R"(\[\d+\]\[CsvWrite\] コンテインアプリ応答受信失敗\(Error Domain=HE00242E Code=-1 )")));
}

TEST_F(SafariExtensionHandlerTest, FolderAnswerWaitsForTheHostsResultAndKeepsPartialKeys) {
    auto extension = launchWithFakeHost();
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

    // "result" arrives: the answer has the four keys and the file keeps only the bookmarks.
    storeKeys("visit1", {{"result", "S_OK"}});
    ASSERT_TRUE(extension->send("GetFolderPathRetry", retry));
    EXPECT_EQ(extension->read(kQuick), reply("RecvGetFolderPath", {{"folderPath", "/home/u/data/"},
                                                                   {"fileName", "a.csv|b.csv"},
                                                                   {"detailErrorInfo", ""},
                                                                   {"result", "S_OK"}}));
    EXPECT_EQ(dataFile("visit1"), (Json{{"bookmark", partial["bookmark"]}}));
}

TEST_F(SafariExtensionHandlerTest, FolderRetryAnswersUnderTheNameOfTheFirstRequest) {
    fakeAnswer(
        {{"folderPath", "/d/"}, {"fileName", ""}, {"detailErrorInfo", ""}, {"result", "S_OK"}});
    auto extension = launchWithFakeHost();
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
    storeKeys("visit1", {{"result", "S_OK"}, {"detailErrorInfo", ""}});
    auto extension = launchWithFakeHost();
    ASSERT_TRUE(
        extension->send("GetFolderPathRetry", {{"callingId", "CsvWrite"}, {"uid", "visit1"}}));
    EXPECT_EQ(extension->read(kQuick), reply("RecvCsvWrite", kStoreErrorReply));
    EXPECT_EQ(dataFile("visit1"), (Json{{"result", "S_OK"}, {"detailErrorInfo", ""}}));
}

TEST_F(SafariExtensionHandlerTest, EndRemovesTheUidFolderEvenWhenTheHostDoesNotAnswer) {
    storeKeys("visit1", {{"bookmark", Json::object()}});
    storeKeys("other", Json::object());
    auto extension = launchWithFakeHost({50, 10, 50, 4});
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
    EXPECT_EQ(dataFile("visit1"), Json::object());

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
        EXPECT_EQ(keysOf(dataFile(uid)), std::set<std::string>{"bookmark"});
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

}  // namespace
