#include "CLAppGroupsOperation.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

using json = nlohmann::json;

std::unique_ptr<CLAppGroupsOperation> makeStore(const std::string& uid) {
    std::optional<CLStoreError> error;
    auto store = CLAppGroupsOperation::init(uid, &error);
    EXPECT_FALSE(error.has_value()) << uid;
    return store;
}

void expectStoreError(const std::optional<CLStoreError>& error) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "HE00242E");
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->userInfo.size(), 1u);
    EXPECT_EQ(CLAppGroupsOperation::getErrorCode(*error), "HE00242E");
    EXPECT_EQ(CLAppGroupsOperation::getDetailErrorCode(*error), "00000-0000000-HE00242E");
}

// A store whose clock and sleeps are simulated and whose reads are counted.
class SimulatedStore : public CLAppGroupsOperation {
public:
    static std::unique_ptr<SimulatedStore> make(const std::string& uid) {
        std::unique_ptr<SimulatedStore> store(new SimulatedStore());
        if (!store->setUp(uid, nullptr))
            return nullptr;
        store->reads = 0;
        return store;
    }

    int reads = 0;
    int64_t clock = 1'700'000'000'000;
    int64_t slept = 0;
    std::function<void(int)> beforeRead;

protected:
    std::optional<CLPlistValue> readDictionary(const std::string& path) override {
        ++reads;
        if (beforeRead)
            beforeRead(reads);
        return CLAppGroupsOperation::readDictionary(path);
    }
    void sleepMilliseconds(uint32_t ms) override {
        clock += ms;
        slept += ms;
    }
    int64_t nowMilliseconds() override { return clock; }
};

class AppGroupsStoreTest : public PemmetTest {};

TEST_F(AppGroupsStoreTest, ConstructionMakesPrivateFolderAndEmptyDictionary) {
    StderrCapture log;
    auto store = makeStore("ABC");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->uid(), "ABC");
    EXPECT_EQ(store->bundleGroupId(), "group.jp.vell.Lumbra");
    EXPECT_EQ(store->appDirFullPath(), (container() / "ABC").string());
    EXPECT_EQ(store->getAppGroupFullPath(), store->appDirFullPath());
    EXPECT_EQ(store->containerProperty(), "file://" + dataFile("ABC").string());
    EXPECT_EQ(readDataFile("ABC"), json::object());
    EXPECT_EQ(fs::status(container()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(log.text().find("CLAppGroupsOperation.cpp["), std::string::npos);
    EXPECT_NE(log.text().find("] AppGroupにuid(ABC)フォルダ作成成功"), std::string::npos);
}

TEST_F(AppGroupsStoreTest, ConstructingTwiceKeepsStoredData) {
    makeStore("ABC")->setAppGroup("filePath", "/a.csv", nullptr);
    StderrCapture log;
    auto again = makeStore("ABC");
    ASSERT_TRUE(again);
    EXPECT_EQ(readDataFile("ABC"), (json{{"filePath", "/a.csv"}}));
    EXPECT_EQ(log.text().find("フォルダ作成成功"), std::string::npos);
}

TEST_F(AppGroupsStoreTest, DataFileThatIsNoDictionaryIsReplaced) {
    for (const std::string& content :
         {std::string("not a property list"),
          std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string>"
                      "</array></plist>"),
          std::string()}) {
        writeText(dataFile("ABC"), content);
        ASSERT_TRUE(makeStore("ABC")) << content;
        EXPECT_EQ(readDataFile("ABC"), json::object()) << content;
    }
}

TEST_F(AppGroupsStoreTest, EmptyUidNamesTheContainerItself) {
    auto store = makeStore("");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->appDirFullPath(), container().string());
    EXPECT_TRUE(fs::is_regular_file(container() / "data.plist"));
}

TEST_F(AppGroupsStoreTest, MissingGroupIdIsStoreError) {
    writeText(m_root / "NoGroup.Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    ::setenv("LUMBRA_INFO_PLIST", (m_root / "NoGroup.Info.plist").c_str(), 1);
    std::optional<CLStoreError> error;
    EXPECT_FALSE(CLAppGroupsOperation::init("ABC", &error));
    expectStoreError(error);
}

TEST_F(AppGroupsStoreTest, StoresValuesOfEveryKindAndNoneAsEmptyText) {
    auto store = makeStore("ABC");
    std::optional<CLStoreError> error;
    const json values = {{"text", "S_OK"},       {"number", 12},  {"negative", -3},
                         {"real", 1.5},          {"flag", false}, {"list", {"a", 1}},
                         {"table", {{"k", "v"}}}};
    for (const auto& [key, value] : values.items()) {
        store->setAppGroup(key, value, &error);
        EXPECT_FALSE(error) << key;
    }
    store->setAppGroup("none", nullptr, &error);
    EXPECT_FALSE(error);

    json expected = values;
    expected["none"] = "";
    EXPECT_EQ(store->getAppGroup(std::nullopt, &error), expected);
    EXPECT_EQ(store->getAppGroupForSingle("none", &error), json(""));
}

TEST_F(AppGroupsStoreTest, ReadsSeeWritesOfAnotherInstance) {
    auto extension = makeStore("ABC");
    auto host = makeStore("ABC");
    host->setAppGroup("result", "S_OK", nullptr);
    EXPECT_EQ(extension->getAppGroupForSingle("result", nullptr), json("S_OK"));
}

TEST_F(AppGroupsStoreTest, AbsentKeysAreMissingWithoutError) {
    auto store = makeStore("ABC");
    store->setAppGroup("versionNo", "2.1", nullptr);
    std::optional<CLStoreError> error = CLStoreError::make();

    EXPECT_EQ(store->getAppGroupForSingle("result", &error), std::nullopt);
    EXPECT_FALSE(error);
    EXPECT_EQ(store->getAppGroup(std::vector<std::string>{"result", "fileName"}, &error),
              json::object());
    EXPECT_FALSE(error);
    EXPECT_EQ(store->getAppGroup(std::vector<std::string>{"result", "versionNo"}, &error),
              (json{{"versionNo", "2.1"}}));
}

TEST_F(AppGroupsStoreTest, UnreadableDataFileIsStoreErrorForEveryOperation) {
    auto store = makeStore("ABC");
    fs::remove(dataFile("ABC"));
    fs::create_directory(dataFile("ABC"));  // a folder cannot be read as a file
    StderrCapture log;
    std::optional<CLStoreError> error;

    EXPECT_EQ(store->getAppGroupForSingle("result", &error), json(""));
    expectStoreError(error);
    EXPECT_EQ(store->getAppGroup(std::nullopt, &error), std::nullopt);
    expectStoreError(error);
    store->setAppGroup("result", "S_OK", &error);
    expectStoreError(error);
    store->clearAppGroup(&error);
    expectStoreError(error);
    store->checkResponse(1, 1, &error);
    expectStoreError(error);
    EXPECT_EQ(store->registBookmarkFromUrlList({}, "|", &error), "");
    expectStoreError(error);

    const std::string text = log.text();
    EXPECT_NE(text.find("] AppGroups取得に失敗\n"), std::string::npos);
    EXPECT_NE(text.find("] AppGroupsの登録に失敗(dictForAppがnil)\n"), std::string::npos);
    EXPECT_NE(text.find("] ポーリング処理に失敗\n"), std::string::npos);
}

// A disk that refuses the rewrite: the write fails after a successful read.
class FullDiskStore : public CLAppGroupsOperation {
public:
    static std::unique_ptr<FullDiskStore> make(const std::string& uid) {
        std::unique_ptr<FullDiskStore> store(new FullDiskStore());
        if (!store->setUp(uid, nullptr))
            return nullptr;
        store->full = true;
        return store;
    }
    bool full = false;

protected:
    bool writeDictionary(const std::string& path, const CLPlistValue& dictionary) override {
        return !full && CLAppGroupsOperation::writeDictionary(path, dictionary);
    }
};

TEST_F(AppGroupsStoreTest, FailedRewriteIsReportedAndLeavesTheOldFile) {
    makeStore("ABC")->setAppGroup("bookmark", json::object({{"/a", json::binary({1})}}), nullptr);
    auto store = FullDiskStore::make("ABC");
    ASSERT_TRUE(store);
    const json before = readDataFile("ABC");
    std::optional<CLStoreError> error;
    store->setAppGroup("result", "S_OK", &error);
    expectStoreError(error);
    store->clearAppGroup(&error);
    expectStoreError(error);
    store->clearBookmark(&error);
    expectStoreError(error);
    EXPECT_EQ(readDataFile("ABC"), before);
}

TEST_F(AppGroupsStoreTest, ClearingKeepsBookmarksAndDebugOutputAsTrue) {
    auto store = makeStore("ABC");
    const json table = {{"/a.csv", json::binary({1, 2, 3})}};
    store->setAppGroup("bookmark", table, nullptr);
    store->setAppGroup("DebugOutput", false, nullptr);
    store->setAppGroup("result", "S_OK", nullptr);
    StderrCapture log;
    std::optional<CLStoreError> error;
    store->clearAppGroup(&error);
    EXPECT_FALSE(error);
    EXPECT_EQ(readDataFile("ABC"), (json{{"bookmark", table}, {"DebugOutput", true}}));
    EXPECT_NE(log.text().find("clearAppGroup containerForRead:" + store->containerProperty()),
              std::string::npos);

    store->setAppGroup("DebugOutput", nullptr, nullptr);
    store->clearAppGroup(&error);
    fs::remove(dataFile("ABC"));
    makeStore("ABC")->clearAppGroup(&error);
    EXPECT_EQ(readDataFile("ABC"), json::object()) << "nothing to keep";
}

TEST_F(AppGroupsStoreTest, EndPollingTimesOutAfterTwentyReadsInTwoSeconds) {
    auto store = SimulatedStore::make("ABC");
    StderrCapture log;
    std::optional<CLStoreError> error;
    store->endPolling(&error);
    expectStoreError(error);
    EXPECT_EQ(store->reads, 20);
    EXPECT_EQ(store->slept, 2000);
    EXPECT_NE(log.text().find("] ポーリングタイムアウト\n"), std::string::npos);
}

TEST_F(AppGroupsStoreTest, PollingWaitsAnHourReadingEverySecond) {
    auto store = SimulatedStore::make("ABC");
    std::optional<CLStoreError> error;
    store->polling(&error);
    expectStoreError(error);
    EXPECT_EQ(store->reads, 3600);
    EXPECT_EQ(store->slept, 3600 * 1000);
}

TEST_F(AppGroupsStoreTest, PollingEndsWhenResultAppearsEvenEmpty) {
    auto store = SimulatedStore::make("ABC");
    auto host = makeStore("ABC");
    store->beforeRead = [&](int read) {
        if (read == 5)
            host->setAppGroup("result", nullptr, nullptr);
    };
    std::optional<CLStoreError> error;
    store->checkResponse(1000, 3600, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(store->reads, 5);
    EXPECT_EQ(store->getAppGroupForSingle("result", nullptr), json(""));
}

TEST_F(AppGroupsStoreTest, EndPollingRealTimeGivesUpAfterAboutTwoSeconds) {
    auto store = makeStore("ABC");
    std::optional<CLStoreError> error;
    const auto start = std::chrono::steady_clock::now();
    store->endPolling(&error);
    const auto waited = std::chrono::steady_clock::now() - start;
    expectStoreError(error);
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_EQ(readDataFile("ABC"), json::object()) << "a timeout leaves the file alone";
}

TEST_F(AppGroupsStoreTest, FileDataGoesToTheFileTheTableNames) {
    auto store = makeStore("ABC");
    std::optional<CLStoreError> error;
    EXPECT_EQ(store->getFileDataPath("writeData", &error),
              (container() / "ABC" / "writeData.txt").string());
    store->setFileData("writeData", std::string("売上,100\n"), &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(store->getFileData("writeData", &error), "売上,100\n");
    store->setFileData("writeData", std::nullopt, &error);
    EXPECT_EQ(store->getFileData("writeData", &error), "");
    EXPECT_FALSE(error);
}

TEST_F(AppGroupsStoreTest, FileDataFailures) {
    auto store = makeStore("ABC");
    StderrCapture log;
    std::optional<CLStoreError> error;
    EXPECT_EQ(store->getFileData("writeData", &error), std::nullopt) << "never written";
    expectStoreError(error);
    EXPECT_EQ(store->getFileDataPath("unknown", &error), "");
    expectStoreError(error);
    // A table entry that would leave the uid folder is refused.
    store->setFileData("escape", std::string("x"), &error);
    expectStoreError(error);
    EXPECT_FALSE(fs::exists(container() / "escape.txt"));
    EXPECT_NE(log.text().find("] ファイルデータの取得に失敗\n"), std::string::npos);
    EXPECT_NE(log.text().find("] ファイル保存に失敗\n"), std::string::npos);
}

// Ids that must never become a path: nothing is made, read or removed outside the container.
TEST_F(AppGroupsStoreTest, HostileUidsAreRefusedWithoutTouchingAnything) {
    const std::string hostile[] = {
        "..",      ".",   "a/b",   "/etc", "../x",  std::string("a\0b", 3), std::string(200, 'a'),
        ".hidden", "a b", "uid=x", "-x",   "ＡＢＣ"};
    makeStore("keep");
    writeText(m_root / "groups" / "sentinel", "x");
    fs::create_directories(container() / "a" / "b");
    const auto snapshot = [&] {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            entries.push_back(entry.path().string());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = snapshot();
    for (const auto& uid : hostile) {
        std::optional<CLStoreError> error;
        EXPECT_FALSE(CLAppGroupsOperation::init(uid, &error)) << uid;
        expectStoreError(error);
        EXPECT_FALSE(CLAppGroupsOperation::isAcceptableUid(uid)) << uid;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(CLAppGroupsOperation::isAcceptableUid(std::string(128, 'a')));
    EXPECT_FALSE(CLAppGroupsOperation::isAcceptableUid(std::string(129, 'a')));
    EXPECT_TRUE(CLAppGroupsOperation::isAcceptableUid("1f0c-A_b.9"));
}

// One process rewrites the data file while another reads it: every read is a whole dictionary.
TEST_F(AppGroupsStoreTest, ConcurrentReaderNeverSeesATornFile) {
    auto reader = makeStore("ABC");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        auto store = CLAppGroupsOperation::init("ABC", nullptr);
        bool ok = static_cast<bool>(store);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        for (int i = 0; ok && (i < 20 || std::chrono::steady_clock::now() < end); ++i) {
            std::optional<CLStoreError> error;
            store->setAppGroup("key" + std::to_string(i % 7), std::string(i * 10, 'x'), &error);
            ok = !error;
        }
        ::_exit(ok ? 0 : 1);
    }
    int reads = 0;
    int failures = 0;
    int status = 0;
    while (::waitpid(writer, &status, WNOHANG) == 0 && reads < 100000) {
        std::optional<CLStoreError> error;
        const auto dictionary = reader->getAppGroup(std::nullopt, &error);
        if (error || !dictionary || !dictionary->is_object())
            ++failures;
        ++reads;
    }
    if (reads >= 100000)
        ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(failures, 0) << "of " << reads << " reads";
}

}  // namespace
}  // namespace pemmet_test
