/*
 * Exercises a store that keeps one property-list data file per uid folder, together with the
 * bookmark table held in that file and the access grants that bookmarks start. Most tests open a
 * store through init, change it through its own calls, and then read the data file directly with
 * the fixture's helpers, so that what counts is what reached the disk. Subclasses replace reading,
 * writing, clock and change notification to count calls, simulate hours of waiting or refuse a
 * rewrite. Forked children play the second process that shares the file, since whole-file
 * replacement and wake-ups matter between processes. The bookmark tests also share the
 * process-wide set of grants, which has to be emptied around each test.
 */
#include "CLAppGroupsOperation.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "CLBookmarkData.h"
#include "CLFileChangeWatcher.h"
#include "CLFileUrl.h"
#include "CLGrantedFiles.h"
#include "PemmetTestSupport.h"

namespace pemmet_test {
namespace {

using json = nlohmann::json;

// The check is not fatal, so a null store from a failed init is still handed back. Tests that go
// on to dereference the result for long usually assert on it first; the uid in the message tells
// which of several stores failed.
std::unique_ptr<CLAppGroupsOperation> makeStore(const std::string& uid) {
    std::optional<CLStoreError> error;
    auto store = CLAppGroupsOperation::init(uid, &error);
    EXPECT_FALSE(error.has_value()) << uid;
    return store;
}

// Checks the one error value that the operations report, the single userInfo entry included. The
// ASSERT ends only this helper, not the calling test: it keeps the lines below from dereferencing
// an absent error, while the caller runs on with its next check.
void expectStoreError(const std::optional<CLStoreError>& error) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "HE00242E");
    EXPECT_EQ(error->code, -1);
    EXPECT_EQ(error->userInfo.size(), 1u);
    EXPECT_EQ(CLAppGroupsOperation::getErrorCode(*error), "HE00242E");
    EXPECT_EQ(CLAppGroupsOperation::getDetailErrorCode(*error), "00000-0000000-HE00242E");
}

// A store whose reads are counted and whose clock and sleeps are simulated; with
// simulatedClock false it keeps real time and is woken by the real change notification.
class SimulatedStore : public CLAppGroupsOperation {
public:
    // Setup runs on the finished object, so it already goes through the overridden readDictionary.
    // The counter is therefore put back to 0 afterwards, and the numbers a test compares cover
    // only what it does with the store itself.
    static std::unique_ptr<SimulatedStore> make(const std::string& uid) {
        std::unique_ptr<SimulatedStore> store(new SimulatedStore());
        if (!store->setUp(uid, nullptr))
            return nullptr;
        store->reads = 0;
        return store;
    }

    std::atomic<int> reads = 0;
    // Only differences of this clock matter: a simulated sleep of 100 ms moves it from
    // 1'700'000'000'000 to 1'700'000'000'100, and nothing else moves it. Deadlines computed from
    // it are therefore met exactly, however slow the machine is.
    int64_t clock = 1'700'000'000'000;
    // Sum of the simulated sleeps in milliseconds. It stays 0 while simulatedClock is false,
    // because real sleeps are passed to the base class without being counted.
    int64_t slept = 0;
    bool simulatedClock = true;
    // Set: the change notification cannot be set up, for this reason.
    std::optional<std::string> watchFailure;
    // Called with the number of the read about to happen, counting from 1, and before the file is
    // opened. A key that the callback stores is therefore already seen by that same read.
    std::function<void(int)> beforeRead;
    // Receives the result of a read, none included when the file could not be read, before the
    // waiting code gets it. It is set after make, so reads made during setup do not reach it.
    std::function<void(const std::optional<CLPlistValue>&)> afterRead;

protected:
    // The order matters: count first, then beforeRead, then the real read, then afterRead. A test
    // can thereby change the file at a chosen read and judge precisely what that read returned.
    std::optional<CLPlistValue> readDictionary(const std::string& path) override {
        ++reads;
        if (beforeRead)
            beforeRead(reads);
        auto dictionary = CLAppGroupsOperation::readDictionary(path);
        if (afterRead)
            afterRead(dictionary);
        return dictionary;
    }
    // In simulation no real time passes; clock and slept grow by the same amount, so a wait of an
    // hour ends at once and its total can be compared exactly.
    void sleepMilliseconds(uint32_t ms) override {
        if (!simulatedClock)
            return CLAppGroupsOperation::sleepMilliseconds(ms);
        clock += ms;
        slept += ms;
    }
    int64_t nowMilliseconds() override {
        return simulatedClock ? clock : CLAppGroupsOperation::nowMilliseconds();
    }
    // A simulated clock cannot be woken by the kernel: it waits on the timer alone.
    std::unique_ptr<CLFileChangeWatcher> watchDataFile(std::string* reason) override {
        // The real watch is used only with real time and no failure asked for. Otherwise the
        // result is null with a reason, which is the store's sign to go on with timer reads alone;
        // a reason set in watchFailure wins over the text for the simulated clock.
        if (!simulatedClock && !watchFailure)
            return CLAppGroupsOperation::watchDataFile(reason);
        *reason = watchFailure.value_or("simulated clock");
        return nullptr;
    }
};

// Another process of the same user stores keys in the data file, as the host does.
class HostProcess {
public:
    // The child leaves through _exit, so it runs neither the rest of the test program nor its
    // destructors and exit handlers, and does not write out stream buffers copied from the parent.
    // Checks that fail inside the child are not seen by the parent, which is why the work reports
    // by its return value.
    explicit HostProcess(std::function<bool()> work) {
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(work() ? 0 : 1);
    }
    // Waits for the child to end and reaps it, so it can give a true answer only once. The test on
    // m_pid comes first because waitpid with -1, the value after a failed fork, would wait for an
    // arbitrary child. A child ended by a signal counts as failed.
    bool succeeded() {
        int status = 0;
        return m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
};

// Each key is a rewrite of its own, unlike setAppGroupValues. The default nlohmann object iterates
// in sorted key order, whatever order the caller wrote: conformity, detailErrorInfo, result. That
// puts "result" last, as the waiting side needs it.
bool storeAfter(const std::string& uid, int delayMs, const json& keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    auto store = CLAppGroupsOperation::init(uid, nullptr);
    for (const auto& [key, value] : keys.items()) {
        std::optional<CLStoreError> error;
        if (!store)
            return false;
        store->setAppGroup(key, value, &error);
        if (error)
            return false;
    }
    return true;
}

// The search goes on one character after the last find, so overlapping finds count too: "aa"
// occurs twice in "aaa". For the log lines looked for here this is the plain number of lines.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Begins with the bracket that closes "file[line]" and stops at the parenthesis before the reason.
// The text thus matches whatever the source line and whatever the cause of the fallback.
constexpr const char* kFallbackLine = "] ファイル変更通知を設定できないため時間間隔で確認(";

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
    // Masking with perms::all and comparing for equality demands exactly 0700: a single bit for
    // group or others fails the check, and so does a missing owner bit.
    EXPECT_EQ(fs::status(container()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(log.text().find("CLAppGroupsOperation.cpp["), std::string::npos);
    EXPECT_NE(log.text().find("] AppGroupにuid(ABC)フォルダ作成成功"), std::string::npos);
}

// Opening an existing uid folder has to leave its contents alone, because host and extension each
// open the same folder. The missing log line shows that the second opening did not take the path
// that makes the folder.
TEST_F(AppGroupsStoreTest, ConstructingTwiceKeepsStoredData) {
    makeStore("ABC")->setAppGroup("filePath", "/a.csv", nullptr);
    StderrCapture log;
    auto again = makeStore("ABC");
    ASSERT_TRUE(again);
    EXPECT_EQ(readDataFile("ABC"), (json{{"filePath", "/a.csv"}}));
    EXPECT_EQ(log.text().find("フォルダ作成成功"), std::string::npos);
}

// Text nested `depth` arrays deep inside the data file's dictionary.
std::string deepDataFile(size_t depth) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>writeData</key>";
    for (size_t i = 0; i < depth; ++i)
        text += "<array>";
    // The arrays are closed again in full, so the text is well formed and its depth alone is the
    // reason to refuse it. The bookmark key that follows stands for data that would be lost if the
    // file were replaced by an empty one.
    for (size_t i = 0; i < depth; ++i)
        text += "</array>";
    return text + "<key>bookmark</key><dict/></dict></plist>";
}

TEST_F(AppGroupsStoreTest, UnreadableDataFileIsKeptAndRefusedNotReplaced) {
    // The cases cover text that is no property list, a list whose top level is not a dictionary,
    // an empty file and extreme nesting. The case with NUL bytes is built with its length, 50,
    // because a string made from the bare literal would end at the first NUL.
    const std::string cases[] = {
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>",
        "",
        std::string("bplist00\xd1\x01\x02Qa\x10\x05\x08\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00"
                    "\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                    "\x00\x00\x00\x0f",
                    50),
        deepDataFile(20000),
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        writeText(dataFile("ABC"), content);
        std::optional<CLStoreError> error;
        EXPECT_FALSE(CLAppGroupsOperation::init("ABC", &error));
        expectStoreError(error);
        // Refusing is not enough: had init put an empty dictionary in place of a file it cannot
        // read, the bookmarks in it would be gone. The bytes are compared, so even a rewrite with
        // equal meaning would show.
        EXPECT_EQ(readText(dataFile("ABC")), content) << "left as it was";
    }
    // A missing data file is made; the other steps never make one.
    fs::remove(dataFile("ABC"));
    // The uid folder is still there and only its data file is gone. In this state initExisting
    // must fail without making the file, init then makes an empty dictionary, and only after that
    // does initExisting succeed.
    std::optional<CLStoreError> error;
    EXPECT_FALSE(CLAppGroupsOperation::initExisting("ABC", &error));
    expectStoreError(error);
    EXPECT_FALSE(fs::exists(dataFile("ABC")));
    ASSERT_TRUE(makeStore("ABC"));
    EXPECT_EQ(readDataFile("ABC"), json::object());
    EXPECT_TRUE(CLAppGroupsOperation::initExisting("ABC", &error));
    EXPECT_FALSE(error);
}

TEST_F(AppGroupsStoreTest, ExistingOnlyStoreNeverMakesTheFolder) {
    std::optional<CLStoreError> error;
    EXPECT_FALSE(CLAppGroupsOperation::initExisting("gone", &error));
    expectStoreError(error);
    EXPECT_FALSE(fs::exists(container() / "gone"));
}

// A value nested deeper than the reader accepts has to be refused when it is stored; once in the
// file, it would make the whole file unreadable, bookmarks included. Each round therefore opens
// the store again after the attempt.
TEST_F(AppGroupsStoreTest, ValueTooDeepIsRefusedAndTheDataFileStaysReadable) {
    auto store = makeStore("ABC");
    const json table = {{"/a.csv", json::binary({1})}};
    store->setAppGroup("bookmark", table, nullptr);
    struct Case {
        size_t depth;
        bool stored;
    };
    // The dictionary of the data file is the first level.
    for (const Case c : {Case{63, true}, Case{64, false}, Case{7000, false}, Case{20000, false}}) {
        SCOPED_TRACE(c.depth);
        json value = "x";
        for (size_t i = 0; i < c.depth; ++i)
            value = wrapped(std::move(value));
        std::optional<CLStoreError> error;
        store->setAppGroup("writeData", value, &error);
        EXPECT_EQ(error.has_value(), !c.stored);
        auto again = makeStore("ABC");
        ASSERT_TRUE(again) << "the next start reads the file";
        const json data = readDataFile("ABC");
        EXPECT_EQ(data["bookmark"], table);
        EXPECT_EQ(data.contains("writeData"), c.stored);
        // Removes the writeData stored at depth 63, which would otherwise still be there when the
        // next round checks that nothing was stored. The bookmark table survives clearing, so the
        // next round can check it again.
        store->clearAppGroup(nullptr);
    }
}

TEST_F(AppGroupsStoreTest, OpeningTheFolderRemovesLeftoversOfKilledWrites) {
    auto store = makeStore("ABC");
    store->setAppGroup("bookmark", json::object({{"/a", json::binary({1})}}), nullptr);
    const fs::path folder = container() / "ABC";
    // The names mark out the pattern: ".data.plist." with six characters after it is removed,
    // while a suffix of four characters or another base name stays. The content plays no part, as
    // the large and the short leftover both go.
    writeText(folder / ".data.plist.Ab12Cd", std::string(4096, 'x'));
    writeText(folder / ".data.plist.zz99zz", "<plist>");
    writeText(folder / ".writeData.txt.Ab12Cd", "not a data file leftover");
    writeText(folder / ".data.plist.keep", "other name");
    // A write under way in another process holds its temporary file locked.
    const int busy = ::open((folder / ".data.plist.Busy01").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // flock locks belong to the open file: the store must see another holder.
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    ::close(busy);

    ASSERT_TRUE(makeStore("ABC"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"data.plist", ".writeData.txt.Ab12Cd",
                                            ".data.plist.keep", ".data.plist.Busy01"}));
    EXPECT_EQ(readDataFile("ABC"), (json{{"bookmark", {{"/a", json::binary({1})}}}}));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Killing the child closed its descriptor and so dropped the lock, and waiting for it makes
    // sure this has happened before the store opens. The same file that was kept a moment ago is
    // now a leftover and goes.
    ASSERT_TRUE(makeStore("ABC"));
    EXPECT_FALSE(fs::exists(folder / ".data.plist.Busy01")) << "its writer is gone";
}

// The empty id is accepted and adds no folder of its own, so the data file lies directly in the
// container, beside the uid folders.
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
    // The values are picked so that a lost type shows: json(false) and json(0) are unequal, so the
    // flag has to come back as a boolean. The list and the table check nested values, the list
    // with mixed element types.
    const json values = {{"text", "S_OK"},       {"number", 12},  {"negative", -3},
                         {"real", 1.5},          {"flag", false}, {"list", {"a", 1}},
                         {"table", {{"k", "v"}}}};
    for (const auto& [key, value] : values.items()) {
        store->setAppGroup(key, value, &error);
        EXPECT_FALSE(error) << key;
    }
    // A null is not refused and does not remove the key: it is stored as empty text. The key is
    // then present, which is what ends a wait for "result" even when there is nothing to say.
    store->setAppGroup("none", nullptr, &error);
    EXPECT_FALSE(error);

    json expected = values;
    expected["none"] = "";
    EXPECT_EQ(store->getAppGroup(std::nullopt, &error), expected);
    EXPECT_EQ(store->getAppGroupForSingle("none", &error), json(""));
}

// Both stores are open before the write, so the reader can see the new key only by going to the
// file again. A store that kept the dictionary from its opening would fail here.
TEST_F(AppGroupsStoreTest, ReadsSeeWritesOfAnotherInstance) {
    auto extension = makeStore("ABC");
    auto host = makeStore("ABC");
    host->setAppGroup("result", "S_OK", nullptr);
    EXPECT_EQ(extension->getAppGroupForSingle("result", nullptr), json("S_OK"));
}

TEST_F(AppGroupsStoreTest, AbsentKeysAreMissingWithoutError) {
    auto store = makeStore("ABC");
    store->setAppGroup("versionNo", "2.1", nullptr);
    // Starts with an error already set, so the check below also proves that a successful call
    // resets it. An absent key is then no value without error for a single key, and is simply left
    // out when several are asked for.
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

    // A read that fails gives empty text together with the error, whereas an absent key gives no
    // value and no error. A caller must look at the error, since the empty text alone could also
    // be a stored null.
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

// Something else put in the data file's place: the store neither waits on it, nor reads
// through it, nor replaces it; every call is the store error at once.
TEST_F(AppGroupsStoreTest, DataFileThatIsNoRegularFileIsStoreErrorAtOnce) {
    // Its content is a valid, empty data file, so a store that followed the link would succeed and
    // be found out. The last line of the test checks that nothing was written through the link
    // either.
    const fs::path elsewhere = m_root / "elsewhere.plist";
    writeText(elsewhere, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    const std::pair<const char*, std::function<void(const fs::path&)>> replacements[] = {
        {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"link to a readable data file",
         [&](const fs::path& file) { fs::create_symlink(elsewhere, file); }},
    };
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        auto store = makeStore("ABC");
        ASSERT_TRUE(store);
        fs::remove(dataFile("ABC"));
        replace(dataFile("ABC"));
        // Taken with symlink_status, which looks at the link itself. With status the link would
        // count as the regular file it points to, and a replaced link could not be told from one
        // left in place.
        const auto status = fs::symlink_status(dataFile("ABC")).type();

        // The calls run on another thread because opening a FIFO for reading blocks until a writer
        // comes. A store that did so would hang the whole test program; here it becomes a failure
        // after ten seconds instead.
        auto calls = std::async(std::launch::async, [&] {
            std::vector<bool> failed;
            std::optional<CLStoreError> error;
            failed.push_back(!CLAppGroupsOperation::init("ABC", &error) && error);
            store->getAppGroup(std::nullopt, &error);
            failed.push_back(error.has_value());
            store->setAppGroup("result", "S_OK", &error);
            failed.push_back(error.has_value());
            store->replaceAppGroup({{"result", "S_OK"}}, &error);
            failed.push_back(error.has_value());
            store->checkResponse(1, 1, &error);
            failed.push_back(error.has_value());
            return failed;
        });
        // On a timeout the thread has to be freed before the test can end, as the future waits for
        // it. Opening the FIFO for writing without blocking releases a reader stuck in open, and
        // this is repeated because several of the calls may get stuck one after another.
        if (calls.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the store waited on the data file";
            // Let every reader blocked in open() go, so the test can end.
            while (calls.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                ::close(::open(dataFile("ABC").c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(calls.get(), std::vector<bool>(5, true));
        EXPECT_EQ(fs::symlink_status(dataFile("ABC")).type(), status) << "left in place";
        fs::remove(dataFile("ABC"));
    }
    EXPECT_EQ(readText(elsewhere), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
}

// The container and the uid folder are the user's own: one made beforehand by someone else, one
// others may write to, or a link in their place is refused, and nothing is made in it.
TEST_F(AppGroupsStoreTest, ContainerNotPrivateToTheUserIsRefused) {
    // Only root may give a folder to another user id, so the two cases that use chown are left out
    // for an ordinary user. The others run for both.
    const bool root = ::geteuid() == 0;
    const fs::path elsewhere = m_root / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool needsRoot;
    };
    const Case cases[] = {
        {"container of another user",
         [&] {
             fs::create_directories(container());
             ASSERT_EQ(::chown(container().c_str(), 12345, 12345), 0);
             fs::permissions(container(), fs::perms::all);
         },
         true},
        {"container writable by everyone",
         [&] {
             fs::create_directories(container());
             fs::permissions(container(), fs::perms::all);
         },
         false},
        {"container replaced by a link",
         [&] {
             fs::create_directories(elsewhere);
             fs::create_directories(container().parent_path());
             fs::create_directory_symlink(elsewhere, container());
         },
         false},
        {"uid folder of another user",
         [&] {
             fs::create_directories(container() / "ABC");
             ASSERT_EQ(::chown((container() / "ABC").c_str(), 12345, 12345), 0);
         },
         true},
        {"folder above writable by everyone",
         [&] {
             fs::create_directories(container().parent_path());
             fs::permissions(container().parent_path(), fs::perms::all);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::cout << "skipped (needs root to give a folder away): " << c.name << "\n";
            continue;
        }
        // Each case starts from nothing: a folder left with another owner or wide permissions by
        // the case before would be refused for that reason, and the present case would pass
        // without being tested.
        fs::remove_all(m_root / "groups");
        fs::remove_all(elsewhere);
        c.prepare();
        std::optional<CLStoreError> error;
        EXPECT_FALSE(CLAppGroupsOperation::init("ABC", &error));
        expectStoreError(error);
        EXPECT_FALSE(fs::exists(dataFile("ABC")));
        // Concerns the case with the link: the refusal has to come before anything is made, or the
        // uid folder would turn up at the link's target.
        EXPECT_FALSE(fs::exists(elsewhere / "ABC"));
    }
}

// Under umask 000 the folders made on the way to the container are still private.
TEST_F(AppGroupsStoreTest, FoldersAreMadePrivateWhateverTheUmask) {
    ::unsetenv("LUMBRA_APP_GROUPS_ROOT");
    ::unsetenv("XDG_DATA_HOME");
    // A umask of 0 takes no bits away, so a folder made with a wider mode would keep it and show.
    // The old value is put back before the ASSERT, since a failure there returns at once and the
    // umask is shared by the whole process.
    const mode_t saved = ::umask(0);
    const bool made = static_cast<bool>(CLAppGroupsOperation::init("ABC", nullptr));
    ::umask(saved);
    ASSERT_TRUE(made);
    const fs::path home = m_root / "home";
    for (const fs::path& folder :
         {home / ".local", home / ".local/share", home / ".local/share/app-groups",
          home / ".local/share/app-groups/group.jp.vell.Lumbra",
          home / ".local/share/app-groups/group.jp.vell.Lumbra/ABC"}) {
        SCOPED_TRACE(folder);
        // lstat is used so that a link in the path would be seen as a link. Masking with 07777
        // keeps the set-id and sticky bits in the comparison as well, so the mode must be 0700 and
        // nothing more.
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

// Text rich in characters that the file escapes ("&" is stored as "&amp;") can make a stored
// value five times its size: one whose file could not be read back is refused, and the data file
// stays as it was.
TEST_F(AppGroupsStoreTest, WriteWhoseFileWouldExceedTheReadLimitIsRefused) {
    auto store = makeStore("ABC");
    const json table = {{"/a.csv", json::binary({1})}};
    store->setAppGroup("bookmark", table, nullptr);
    const std::string before = readText(dataFile("ABC"));
    std::optional<CLStoreError> error;
    // Each "&" takes five bytes in the file, so a fifth of the limit plus 1024 characters comes to
    // about the limit plus 5120 bytes. The value itself is far below the limit; only the size of
    // the finished file can show that it must be refused.
    store->setAppGroup("writeData", std::string(CLPlistFile::kMaxFileBytes / 5 + 1024, '&'),
                       &error);
    expectStoreError(error);
    EXPECT_EQ(readText(dataFile("ABC")), before);
    store->setAppGroup("writeData", std::string(1000, '&'), &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(readDataFile("ABC")["writeData"], std::string(1000, '&'));
}

// Waits are measured on the monotonic clock: setting the wall clock back or forward neither
// stretches nor cuts a deadline.
TEST_F(AppGroupsStoreTest, WaitsRunOnTheMonotonicClock) {
    // The derived struct makes the protected clock callable. Its value has to lie between two
    // readings of steady_clock taken around it, all cut to whole milliseconds, hence the
    // comparisons that allow equality.
    struct ClockOfTheStore : CLAppGroupsOperation {
        int64_t now() { return nowMilliseconds(); }
    } clock;
    using namespace std::chrono;
    const int64_t before =
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    const int64_t read = clock.now();
    const int64_t after =
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}

// A disk that refuses the rewrite: the write fails after a successful read.
class FullDiskStore : public CLAppGroupsOperation {
public:
    static std::unique_ptr<FullDiskStore> make(const std::string& uid) {
        std::unique_ptr<FullDiskStore> store(new FullDiskStore());
        if (!store->setUp(uid, nullptr))
            return nullptr;
        // Switched on only after setup, because opening a new uid folder has to write its empty
        // data file. From here on reads still work and writes fail.
        store->full = true;
        return store;
    }
    bool full = false;

    // Counts attempts, refused ones included, and is not put back to 0 after setup.
    int writes = 0;

protected:
    bool writeDictionary(const std::string& path, const CLPlistValue& dictionary,
                         CLDurability durability) override {
        ++writes;
        return !full && CLAppGroupsOperation::writeDictionary(path, dictionary, durability);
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
    // Clearing is a rewrite like any other, so it can fail the same way. The file is compared once
    // after all three calls; each of them would have changed it had its write gone through.
    store->clearAppGroup(&error);
    expectStoreError(error);
    store->clearBookmark(&error);
    expectStoreError(error);
    EXPECT_EQ(readDataFile("ABC"), before);
}

// A request's arguments and a host's result keys are stored in one rewrite: a reader sees all of
// them or none, and the request pays for one fsync'd write, not one per key.
TEST_F(AppGroupsStoreTest, SeveralKeysAreStoredInOneRewriteOrNotAtAll) {
    const json table = {{"/a.csv", json::binary({1})}};
    makeStore("ABC")->setAppGroup("bookmark", table, nullptr);
    makeStore("ABC")->setAppGroup("DebugOutput", false, nullptr);
    makeStore("ABC")->setAppGroup("result", "S_OK", nullptr);
    auto store = FullDiskStore::make("ABC");
    ASSERT_TRUE(store);
    store->full = false;
    std::optional<CLStoreError> error;

    store->setAppGroupValues({{"a", "1"}, {"b", nullptr}, {"c", json::array({"x"})}}, &error);
    EXPECT_FALSE(error);
    // Setup goes through the same counter, so a count of 1 shows two things: the three keys shared
    // one rewrite, and opening an existing data file wrote nothing.
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(readDataFile("ABC"), (json{{"bookmark", table},
                                         {"DebugOutput", false},
                                         {"result", "S_OK"},
                                         {"a", "1"},
                                         {"b", ""},
                                         {"c", json::array({"x"})}}));

    // The previous request's keys go, the kept ones stay, the new ones come: one rewrite.
    store->replaceAppGroup({{"filePath", "/f.csv"}}, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(store->writes, 2);
    // The keys a, b and c and the old "result" are gone, so a wait for the new request cannot end
    // on the previous answer. DebugOutput was stored as false and comes back as true, the same as
    // after clearAppGroup.
    EXPECT_EQ(readDataFile("ABC"),
              (json{{"bookmark", table}, {"DebugOutput", true}, {"filePath", "/f.csv"}}));

    const json before = readDataFile("ABC");
    json deep = "x";
    for (int i = 0; i < 100; ++i)
        deep = wrapped(std::move(deep));
    struct Case {
        const char* name;
        json values;
        bool full;
    };
    // The first two are refused for their values while the disk works, the third only for the
    // disk. In the first, "a" would be acceptable by itself; it must still not be stored, as the
    // call takes all of the values or none.
    for (const Case& c : {Case{"too deep", {{"a", "2"}, {"writeData", deep}}, false},
                          Case{"not a dictionary", json::array({"a"}), false},
                          Case{"disk full", {{"a", "2"}}, true}}) {
        SCOPED_TRACE(c.name);
        store->full = c.full;
        store->setAppGroupValues(c.values, &error);
        expectStoreError(error);
        store->replaceAppGroup(c.values, &error);
        expectStoreError(error);
        EXPECT_EQ(readDataFile("ABC"), before);
    }
}

// A process that rewrites the data file is killed at random moments until 200 rewrites are
// done; after every kill the next start finds the whole file and no leftover. Every other
// rewrite is not flushed to disk: the rename alone must keep a killed writer's file whole.
TEST_F(AppGroupsStoreTest, KilledRewritesNeverLoseTheDataFileNorLeaveTemporaryFiles) {
    // A table of 3000 entries with 100 bytes each, 300,000 bytes before keys and encoding, makes
    // one rewrite last long enough for a random kill to land inside it. With a tiny file nearly
    // all kills would fall between rewrites.
    json table = json::object();
    for (int i = 0; i < 3000; ++i) {
        const std::string key = "/home/user/statements/" + std::to_string(i) + "/HOT010_3.0_BS.csv";
        table[key] = json::binary(std::vector<uint8_t>(100, static_cast<uint8_t>(i)));
    }
    // Kills come at random moments of a writer's run, which lasts up to about twenty rewrites
    // (timed here, as the machine may be busy), and so fall anywhere in a rewrite.
    const auto started = std::chrono::steady_clock::now();
    makeStore("ABC")->setAppGroup("bookmark", table, nullptr);
    const auto rewriteTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    const fs::path folder = container() / "ABC";
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    // The range follows the measured time: if the first store took 5 ms, kills come between 0 and
    // 100 ms after the fork. The seed is random, so it goes into the trace, which lets a failing
    // sequence of delays be drawn again.
    std::uniform_int_distribution<int64_t> killAfter(0, 20 * rewriteTime.count());
    SCOPED_TRACE("seed " + std::to_string(seed));

    int64_t rewrites = 0;
    // Progress is read from the file, not counted by kills, as some writers die before finishing
    // one rewrite. The limit of 400 kills ends the loop on a machine that makes too little
    // progress, and the check after the loop then fails.
    for (int kills = 0; rewrites < 200 && kills < 400; ++kills) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            auto store = CLAppGroupsOperation::init("ABC", nullptr);
            // Goes on from the number its predecessor left in the file, so "count" adds up the
            // finished rewrites of all the writers. The loop below has no end of its own; the
            // parent's kill ends it.
            int64_t count =
                store
                    ? store->getAppGroupForSingle("count", nullptr).value_or(json(0)).get<int64_t>()
                    : 0;
            while (store) {
                ++count;
                store->setAppGroup(
                    "count", count, nullptr,
                    count % 2 == 0 ? CLDurability::Flushed : CLDurability::RenamedOnly);
            }
            ::_exit(1);
        }
        ASSERT_GT(writer, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(killAfter(random)));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        std::optional<CLStoreError> error;
        // Opening the store comes before the look at the folder on purpose: a killed writer may
        // well leave its temporary file, and it is the next opening that removes it. Listing the
        // folder first would report leftovers that are allowed at that point.
        ASSERT_TRUE(CLAppGroupsOperation::init("ABC", &error)) << "after kill " << kills;
        const json data = readDataFile("ABC");
        ASSERT_EQ(data.value("bookmark", json()), table) << "after kill " << kills;
        for (const auto& entry : fs::directory_iterator(folder)) {
            ASSERT_EQ(entry.path().filename(), "data.plist") << "after kill " << kills;
        }
        rewrites = data.value("count", int64_t{0});
    }
    EXPECT_GE(rewrites, 200);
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
    // The data file was removed, so this store starts from an empty dictionary. Clearing it must
    // not add DebugOutput: the key is set to true only where it existed before.
    makeStore("ABC")->clearAppGroup(&error);
    EXPECT_EQ(readDataFile("ABC"), json::object()) << "nothing to keep";
}

TEST_F(AppGroupsStoreTest, EndPollingTimesOutAfterTwentyReadsInTwoSeconds) {
    auto store = SimulatedStore::make("ABC");
    StderrCapture log;
    std::optional<CLStoreError> error;
    store->endPolling(&error);
    expectStoreError(error);
    // Twenty reads with a pause of 100 ms after each give the 2000 ms. Both numbers are exact
    // because only the simulated sleeps move the clock.
    EXPECT_EQ(store->reads, 20);
    EXPECT_EQ(store->slept, 2000);
    EXPECT_NE(log.text().find("] ポーリングタイムアウト\n"), std::string::npos);
    EXPECT_EQ(occurrences(log.text(), kFallbackLine), 1u) << "once per wait, not per read";
}

TEST_F(AppGroupsStoreTest, PollingWaitsAnHourReadingEverySecond) {
    auto store = SimulatedStore::make("ABC");
    std::optional<CLStoreError> error;
    store->polling(&error);
    expectStoreError(error);
    // One read a second for 3600 seconds, 3,600,000 ms in all, played through without waiting. An
    // off-by-one in the deadline would show as 3599 or 3601 reads.
    EXPECT_EQ(store->reads, 3600);
    EXPECT_EQ(store->slept, 3600 * 1000);
}

TEST_F(AppGroupsStoreTest, PollingEndsWhenResultAppearsEvenEmpty) {
    auto store = SimulatedStore::make("ABC");
    auto host = makeStore("ABC");
    // The host store is a separate object, so its own reads are not counted. It stores a null,
    // which becomes empty text, just before the fifth read; the wait has to end with that read
    // because the key exists, whatever its value.
    store->beforeRead = [&](int read) {
        if (read == 5)
            host->setAppGroup("result", nullptr, nullptr);
    };
    std::optional<CLStoreError> error;
    store->checkResponse(1000, 3600, &error);
    EXPECT_FALSE(error);
    // Has to be compared before the next line, whose lookup reads the file once more and would
    // raise the count.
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
    // The nominal wait is 2000 ms; 100 ms are allowed for rounding and early wake-ups. There is no
    // upper bound, since a busy machine may take longer without anything being wrong.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_EQ(readDataFile("ABC"), json::object()) << "a timeout leaves the file alone";
}

// With retry 1 the only read on the timer is the first: a wait that ends without error was
// woken by the change, long before its one interval.
TEST_F(AppGroupsStoreTest, ResultStoredDuringAWaitIsReadAtOnce) {
    struct Case {
        const char* what;
        json keys;
        // One first read plus one for each replacement: 1 + 1 = 2 for a single key, 1 + 3 = 4 for
        // three keys. Fewer are possible, because replacements that arrive together end one wait.
        int readsAtMost;
    };
    const Case cases[] = {
        {"result alone", {{"result", "S_OK"}}, 2},
        {"keys one by one, result last",
         {{"conformity", "1"}, {"detailErrorInfo", ""}, {"result", "S_OK"}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = SimulatedStore::make("ABC");
        store->simulatedClock = false;
        // Both cases use the same uid, so the "result" of the case before must go or the first
        // read would end the wait at once. Clearing reads the file as well, hence the counter is
        // put back afterwards.
        store->clearAppGroup(nullptr);
        store->reads = 0;
        StderrCapture log;
        HostProcess host([&] { return storeAfter("ABC", 100, c.keys); });
        std::optional<CLStoreError> error;
        // One try with an interval of 60 seconds: a store that missed the change would run into
        // its timeout and report an error. The host writes after 100 ms, normally well after the
        // wait has begun.
        store->checkResponse(60'000, 1, &error);
        EXPECT_FALSE(error);
        EXPECT_TRUE(host.succeeded());
        EXPECT_GE(store->reads, 2);
        EXPECT_LE(store->reads, c.readsAtMost) << "one read per replacement at most";
        EXPECT_EQ(log.text().find(kFallbackLine), std::string::npos);
    }
}

TEST_F(AppGroupsStoreTest, WaitWithoutResultTimesOutAtTheSameDeadline) {
    struct Case {
        const char* what;
        bool otherKeysChange;
    };
    for (const Case c : {Case{"nothing changes", false}, Case{"other keys keep changing", true}}) {
        SCOPED_TRACE(c.what);
        auto store = SimulatedStore::make("ABC");
        store->simulatedClock = false;
        std::atomic<bool> stop = false;
        // Rewrites an unrelated key about every 15 ms, so a wait with 100 ms ticks is woken
        // several times in each. If a wake-up started the interval anew, the deadline would never
        // come while this thread runs.
        std::thread writer([&] {
            auto other = makeStore("ABC");
            for (int i = 0; c.otherKeysChange && !stop; ++i) {
                other->setAppGroup("progress", i, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
        StderrCapture log;
        std::optional<CLStoreError> error;
        const auto start = std::chrono::steady_clock::now();
        store->checkResponse(100, 5, &error);
        const auto waited = std::chrono::steady_clock::now() - start;
        stop = true;
        writer.join();
        expectStoreError(error);
        // Five tries of 100 ms make a deadline of 500 ms; 5 ms are allowed for rounding. The wide
        // upper bound leaves room for a slow machine but would still catch a deadline that the
        // changes push on.
        EXPECT_GE(waited, std::chrono::milliseconds(495));
        EXPECT_LT(waited, std::chrono::milliseconds(5000)) << "changes do not stretch the wait";
        // The number of reads is bounded only in the quiet case. With the other thread writing,
        // each notification may bring a read of its own, so the count depends on timing.
        if (!c.otherKeysChange) {
            // One a tick at most (fewer only when a read outlasts its tick).
            EXPECT_LE(store->reads, 5) << "no more reads on the timer than without notification";
            EXPECT_GE(store->reads, 2);
        }
        EXPECT_EQ(occurrences(log.text(), "] ポーリングタイムアウト\n"), 1u);
        EXPECT_EQ(log.text().find(kFallbackLine), std::string::npos);
    }
}

// The host rewrites the data file many times in a row: each read on a notification sees one
// whole file, never one half written.
TEST_F(AppGroupsStoreTest, BurstOfReplacementsIsReadWholeEachTime) {
    auto store = SimulatedStore::make("ABC");
    store->simulatedClock = false;
    int torn = 0;
    store->afterRead = [&](const std::optional<CLPlistValue>& dictionary) {
        if (!dictionary || !dictionary->is_object()) {
            ++torn;
            return;
        }
        const std::string payload = dictionary->value("payload", "");
        // The payload proves itself: its length fixes its letter, so 27 characters must all be
        // "b", as 27 % 26 is 1. The reader can thus judge any file it happens to catch without
        // knowing which write made it. A file without a payload gives empty text and passes.
        if (payload != std::string(payload.size(), static_cast<char>('a' + payload.size() % 26)))
            ++torn;
    };
    HostProcess host([] {
        auto writer = CLAppGroupsOperation::init("ABC", nullptr);
        for (size_t i = 0; writer && i < 200; ++i) {
            // Makes lengths that jump up and down: 0, 7919, 15838 and so on, then 3352 for i = 8,
            // since 63352 passes 60000. A file overwritten in place by a shorter one would show
            // remains of the longer.
            const size_t size = (i * 7919) % 60'000;
            std::optional<CLStoreError> error;
            writer->setAppGroup("payload", std::string(size, static_cast<char>('a' + size % 26)),
                                &error);
            if (error)
                return false;
        }
        // The burst never stores "result", so the wait goes on through all of it. The key comes
        // only at the end, from a freshly opened store, and lets the reader finish.
        return writer && storeAfter("ABC", 0, {{"result", "S_OK"}});
    });
    std::optional<CLStoreError> error;
    store->checkResponse(60'000, 1, &error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(host.succeeded());
    EXPECT_EQ(torn, 0) << "of " << store->reads << " reads";
}

TEST_F(AppGroupsStoreTest, WithoutNotificationTheTimerStillFindsTheResult) {
    auto store = SimulatedStore::make("ABC");
    store->simulatedClock = false;
    store->watchFailure = "inotify_add_watch: No space left on device";
    StderrCapture log;
    HostProcess host([] { return storeAfter("ABC", 120, {{"result", "S_OK"}}); });
    std::optional<CLStoreError> error;
    store->checkResponse(50, 200, &error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(host.succeeded());
    // With a read every 50 ms and the result stored no earlier than 120 ms, the reads near 0, 50
    // and 100 ms find nothing and a later one succeeds. The bound of three leaves room for delays;
    // 200 tries allow ten seconds in all.
    EXPECT_GE(store->reads, 3) << "found by the reads on the timer";
    EXPECT_EQ(occurrences(log.text(), kFallbackLine), 1u);
    EXPECT_NE(log.text().find("No space left on device"), std::string::npos);
}

// Deadlines and timer reads count on the monotonic clock: a wall clock stepped back would leave
// a wait that never ends, one stepped forward would end it at once. The simulated-clock tests
// above show the waits keep their time on this clock alone.
TEST(AppGroupsStoreClockTest, WaitsCountOnTheMonotonicClock) {
    // The using-declaration makes the protected clock callable from the test. No setup is run on
    // this store, so the test needs neither a fixture nor a folder.
    struct ClockOfTheStore : CLAppGroupsOperation {
        using CLAppGroupsOperation::nowMilliseconds;
    } store;
    const auto monotonicNow = [] {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Cuts to whole milliseconds: 5 s and 1,999,999 ns give 5001. The store's value may
        // therefore equal either neighbour, which the comparisons below allow.
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    };
    const int64_t before = monotonicNow();
    const int64_t read = store.nowMilliseconds();
    const int64_t after = monotonicNow();
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
}

TEST_F(AppGroupsStoreTest, FileDataGoesToTheFileTheTableNames) {
    auto store = makeStore("ABC");
    std::optional<CLStoreError> error;
    EXPECT_EQ(store->getFileDataPath("writeData", &error),
              (container() / "ABC" / "writeData.txt").string());
    store->setFileData("writeData", std::string("売上,100\n"), &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(store->getFileData("writeData", &error), "売上,100\n");
    // None is stored as empty content and the file stays, so reading it gives empty text without
    // error. That differs from a name never written, which gives no value and an error, as the
    // next test shows.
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
    // The path checked lies directly in the container, one level above the uid folder, where such
    // an entry would have put its file.
    EXPECT_FALSE(fs::exists(container() / "escape.txt"));
    EXPECT_NE(log.text().find("] ファイルデータの取得に失敗\n"), std::string::npos);
    EXPECT_NE(log.text().find("] ファイル保存に失敗\n"), std::string::npos);
}

// Ids that must never become a path: nothing is made, read or removed outside the container.
TEST_F(AppGroupsStoreTest, HostileUidsAreRefusedWithoutTouchingAnything) {
    // The id with a NUL is built with its length so that the byte stays in the string; as a C
    // string it would end after "a" and look harmless. The rest cover dots, slashes, blanks, a
    // leading dot or dash, excessive length and letters outside ASCII.
    const std::string hostile[] = {
        "..",      ".",   "a/b",   "/etc", "../x",  std::string("a\0b", 3), std::string(200, 'a'),
        ".hidden", "a b", "uid=x", "-x",   "ＡＢＣ"};
    makeStore("keep");
    writeText(m_root / "groups" / "sentinel", "x");
    // Makes a target that really exists for the id "a/b". Without it a store that accepted the id
    // might fail merely because the parent folder is missing, and the refusal would prove nothing.
    fs::create_directories(container() / "a" / "b");
    // Lists the paths of the whole test root, not just the container, so that a folder made
    // through ".." shows too. Sorting is needed because directory iteration has no fixed order;
    // the contents of files are not compared.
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
    // Fixes the limit on both sides: 128 characters are accepted, 129 are not.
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
        // Writes at least 20 times even if that takes longer than the 1.5 seconds, and goes on
        // until the time is up if it is quicker. Seven keys are used in turn, so the file keeps
        // changing in size while its number of keys stays small.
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
    // waitpid with WNOHANG returns 0 as long as the writer runs, so the reads overlap with its
    // work. The cap on reads keeps the loop finite; when it is reached the writer has usually not
    // been reaped yet, and the blocking waitpid below does that.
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

// ---- bookmarks ----

class BookmarkTest : public PemmetTest {
protected:
    // Grants belong to the process and would carry over from another test, so they are emptied
    // first. The name "b 100%.csv" contains a blank and a percent sign, both escaped in its URL,
    // and "sub" is a folder that must not be registered.
    void SetUp() override {
        PemmetTest::SetUp();
        CLGrantedFiles::clear();
        m_folder = m_root / "user folder";
        writeText(m_folder / "a.csv", "a");
        writeText(m_folder / "b 100%.csv", "b");
        fs::create_directories(m_folder / "sub");
        m_store = makeStore("ABC");
    }
    void TearDown() override {
        CLGrantedFiles::clear();
        PemmetTest::TearDown();
    }
    std::string url(const std::string& name) const {
        return CLFileUrlFromPath((m_folder / name).string());
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    // Reads the table from the file rather than through the store under test. Without a bookmark
    // key the result is a null value, which is not an object and would fail the checks for one.
    json table() const { return readDataFile("ABC").value("bookmark", json()); }

    fs::path m_folder;
    std::unique_ptr<CLAppGroupsOperation> m_store;
};

TEST_F(BookmarkTest, RegistersEveryRegularFileOfAList) {
    const std::vector<std::string> list = {url("a.csv"), url("sub"), url("b 100%.csv"),
                                           url("gone.csv")};
    struct Case {
        std::string connector;
        std::string names;
    };
    // The connector shapes only the returned text. An empty one gives an empty text, not the names
    // run together, yet both files are still registered, as the checks on the table show.
    for (const Case& c :
         {Case{"|", "a.csv|b 100%.csv"}, Case{"", ""}, Case{", ", "a.csv, b 100%.csv"}}) {
        m_store->clearBookmark(nullptr);
        std::optional<CLStoreError> error;
        EXPECT_EQ(m_store->registBookmarkFromUrlList(list, c.connector, &error), c.names);
        EXPECT_FALSE(error);
        const json registered = table();
        ASSERT_TRUE(registered.is_object()) << c.connector;
        EXPECT_EQ(registered.size(), 2u) << c.connector;
        EXPECT_TRUE(registered.contains(path("a.csv")));
        EXPECT_TRUE(registered.contains(path("b 100%.csv"))) << "keys are decoded paths";
        EXPECT_TRUE(registered[path("a.csv")].is_binary());
    }
}

// Names that are not UTF-8 (Windows-31J names from an unpacked archive) and names with "|":
// the page gets texts it can hold and split, and the key it makes from them finds the file.
TEST_F(BookmarkTest, OddNamesReachThePageCheckableAndSplittable) {
    const std::vector<std::string> names = {"\x8a\x94\x8e\xae.csv", "a|b.csv", "c.csv"};
    std::vector<std::string> urls;
    for (const auto& name : names) {
        writeText(m_folder / name, name);
        urls.push_back(url(name));
    }
    m_store->clearBookmark(nullptr);
    std::optional<CLStoreError> error;
    const std::string joined = m_store->registBookmarkFromUrlList(urls, "|", &error);
    ASSERT_FALSE(error);
    // The bytes that are not UTF-8 and the "|" inside a name become escapes, 0x7C giving "%7C".
    // The remaining "|" are separators only, so splitting gives exactly three parts.
    EXPECT_EQ(joined, "%8A%94%8E%AE.csv|a%7Cb.csv|c.csv");
    const std::string folderText = CLPathTextFromPath(m_folder.string() + "/");
    std::stringstream parts(joined);
    size_t found = 0;
    for (std::string part; std::getline(parts, part, '|'); ++found) {
        // Does what the page does: it joins the folder's text and one name to a key and asks for
        // access. What comes back is the real path in bytes, so the file can be opened with it
        // directly, even where the key holds escapes.
        const std::string accessPath = m_store->readBookmarkStart(folderText + part, &error);
        EXPECT_FALSE(error);
        ASSERT_EQ(accessPath, path(CLPathFromPathText(part))) << part;
        EXPECT_EQ(readText(accessPath), CLPathFromPathText(part));
        m_store->readBookmarkEnd(folderText + part, &error);
    }
    EXPECT_EQ(found, names.size());
    ASSERT_TRUE(makeStore("ABC")) << "the data file reads back";
}

TEST_F(BookmarkTest, ListWithoutFilesStoresNothing) {
    const auto before = readText(dataFile("ABC"));
    struct stat original {};
    ::stat(dataFile("ABC").c_str(), &original);
    std::optional<CLStoreError> error;
    EXPECT_EQ(m_store->registBookmarkFromUrlList({}, "|", &error), "");
    EXPECT_EQ(m_store->registBookmarkFromUrlList({url("sub"), url("gone.csv")}, "|", &error), "");
    EXPECT_FALSE(error);
    EXPECT_EQ(readText(dataFile("ABC")), before);
    struct stat now {};
    ::stat(dataFile("ABC").c_str(), &now);
    // A rewrite puts a new file in place by rename, which normally has another inode number. Equal
    // content alone would not tell a needless rewrite from none.
    EXPECT_EQ(now.st_ino, original.st_ino) << "not even rewritten";
}

TEST_F(BookmarkTest, SecondListAddsToTheTable) {
    m_store->registBookmarkFromUrlList({url("a.csv")}, "|", nullptr);
    m_store->registBookmarkFromUrlList({url("b 100%.csv")}, "|", nullptr);
    EXPECT_EQ(table().size(), 2u);
    std::optional<CLStoreError> error;
    auto keys = m_store->getBookmarkPathList(&error);
    // The order of the returned keys is no part of what is tested, so both sides are brought into
    // sorted order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{path("a.csv"), path("b 100%.csv")}));

    m_store->clearAppGroup(nullptr);
    EXPECT_EQ(m_store->getBookmarkPathList(&error).size(), 2u) << "the table survives clearing";
    m_store->clearBookmark(&error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(m_store->getBookmarkPathList(&error).empty());
    EXPECT_FALSE(error);
}

TEST_F(BookmarkTest, RegistersOneFileUnderAKeyOrItsPath) {
    std::optional<CLStoreError> error;
    m_store->registBookmark(url("a.csv"), &error);
    EXPECT_FALSE(error);
    m_store->registBookmarkPath(url("b 100%.csv"), std::string("page key"), &error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(table().contains(path("a.csv")));
    EXPECT_TRUE(table().contains("page key"));

    StderrCapture log;
    // A single file that cannot be registered is an error, whereas in a list it is passed over
    // silently. The two entries made before stay as they are.
    m_store->registBookmark(url("gone.csv"), &error);
    expectStoreError(error);
    EXPECT_NE(log.text().find("] 各bookmarkを作成しAppGroups登録に失敗("), std::string::npos);
    EXPECT_EQ(table().size(), 2u);
}

TEST_F(BookmarkTest, AccessGrantsTheFileUntilItEnds) {
    m_store->registBookmarkFromUrlList({url("a.csv")}, "|", nullptr);
    std::optional<CLStoreError> error;
    // Registering alone grants nothing: the file becomes accessible when access starts and stops
    // being so when it ends. The second file shows that a grant does not spread to its neighbours
    // in the folder.
    EXPECT_FALSE(CLGrantedFiles::isGranted(path("a.csv")));

    const std::string access = m_store->readBookmarkStart(path("a.csv"), &error);
    EXPECT_EQ(access, path("a.csv"));
    EXPECT_FALSE(error);
    EXPECT_TRUE(CLGrantedFiles::isGranted(path("a.csv")));
    EXPECT_FALSE(CLGrantedFiles::isGranted(path("b 100%.csv")));

    m_store->readBookmarkEnd(path("a.csv"), &error);
    EXPECT_FALSE(error);
    EXPECT_FALSE(CLGrantedFiles::isGranted(path("a.csv")));
}

TEST_F(BookmarkTest, StaleMissingAndUnknownBookmarksStartNoAccess) {
    m_store->registBookmarkFromUrlList({url("a.csv"), url("b 100%.csv")}, "|", nullptr);
    // Another file now sits at a.csv (made before the old one goes, so its inode differs).
    writeText(m_folder / "replacement", "other");
    // The rename puts the other file over the bookmarked path in one step, so the path still
    // exists but names a different file. The second file is simply gone, and the third key was
    // never registered.
    fs::rename(m_folder / "replacement", m_folder / "a.csv");
    fs::remove(m_folder / "b 100%.csv");

    struct Case {
        std::string key;
        std::string access;
        std::string logLine;
    };
    const Case cases[] = {
        {path("a.csv"), "", "] bookmarkデータが古くなっています\n"},
        {path("b 100%.csv"), "", "] ファイルパスからbookmarkを取得しアクセスを開始に失敗("},
        {"/never/registered.csv", "", "] bookmark取得失敗(/never/registered.csv)\n"},
    };
    for (const Case& c : cases) {
        StderrCapture log;
        std::optional<CLStoreError> error;
        EXPECT_EQ(m_store->readBookmarkStart(c.key, &error), c.access) << c.key;
        // All three cases return empty text and no error, so a caller has to test the returned
        // path. Only the log line tells a stale bookmark from a missing file or an unknown key.
        EXPECT_FALSE(error) << c.key;
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << c.key << "\n" << log.text();
        EXPECT_TRUE(CLGrantedFiles::grantedPaths().empty()) << c.key;
    }
}

TEST_F(BookmarkTest, AnotherFileAtTheBookmarkedPathGetsNoAccess) {
    writeText(m_root / "outside" / "secret.csv", "secret");
    struct Swap {
        const char* name;
        std::function<void(const fs::path&)> apply;
    };
    const Swap swaps[] = {
        {"link to a file outside",
         [&](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink(m_root / "outside" / "secret.csv", file);
         }},
        {"link to a file beside it",
         [&](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink(m_folder / "b 100%.csv", file);
         }},
        // On ext4 the new file usually gets the inode number of the old one.
        {"deleted and made again",
         [&](const fs::path& file) {
             fs::remove(file);
             writeText(file, "other");
         }},
        {"a folder",
         [&](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         }},
    };
    // Each swap is tried twice, since two different checks have to catch it: the bookmark's
    // identity when access starts, and the grant's identity when it is used later.
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.name);
        // remove_all clears whatever the swap before left here, be it file, link or folder, and
        // removes a link itself rather than its target. The file made next is a new one, so it has
        // to be registered again.
        fs::remove_all(m_folder / "a.csv");
        writeText(m_folder / "a.csv", "a");
        m_store->registBookmarkFromUrlList({url("a.csv")}, "|", nullptr);
        // Before access starts...
        swap.apply(m_folder / "a.csv");
        std::optional<CLStoreError> error;
        EXPECT_EQ(m_store->readBookmarkStart(path("a.csv"), &error), "");
        EXPECT_FALSE(error);
        EXPECT_TRUE(CLGrantedFiles::grantedPaths().empty());

        // ... and while it is held.
        fs::remove_all(m_folder / "a.csv");
        writeText(m_folder / "a.csv", "a");
        m_store->registBookmarkFromUrlList({url("a.csv")}, "|", nullptr);
        ASSERT_EQ(m_store->readBookmarkStart(path("a.csv"), &error), path("a.csv"));
        const int granted = CLGrantedFiles::openGranted(path("a.csv"));
        EXPECT_GE(granted, 0);
        ::close(granted);
        swap.apply(m_folder / "a.csv");
        // The grant itself was not ended; it no longer holds because the file at the path is not
        // the one it was given for. The target of a link gains nothing either, as the check on the
        // file outside shows.
        EXPECT_FALSE(CLGrantedFiles::isGranted(path("a.csv")));
        EXPECT_EQ(CLGrantedFiles::openGranted(path("a.csv")), -1);
        EXPECT_FALSE(CLGrantedFiles::isGranted((m_root / "outside" / "secret.csv").string()));
        // Access was started but never ended in this round. Without this the entry would still be
        // in the set when the next round expects it to be empty.
        CLGrantedFiles::clear();
    }
}

TEST_F(BookmarkTest, SameInodeNumberIsNotEnoughToBeTheSameFile) {
    m_store->registBookmarkFromUrlList({url("a.csv")}, "|", nullptr);
    const auto stored = table()[path("a.csv")].get_binary();
    const std::vector<uint8_t> data(stored.begin(), stored.end());
    const auto identity = CLBookmarkData::identityOf(data);
    ASSERT_TRUE(identity);
    // With neither value to compare, device and inode numbers are all there is, and the difference
    // this test is about cannot be seen on such a file system.
    if (identity->handle.empty() && identity->birthTime.empty()) {
        GTEST_SKIP() << "the file system gives neither file handles nor birth times";
    }
    // A file made again at the same path with the same device and inode numbers, simulated:
    // only the generation part of the handle, or the birth time, tells it apart.
    struct Case {
        const char* name;
        CLBookmarkData::Identity identity;
        bool stale;
    };
    // Each variant alters one part and leaves device and inode equal. Where the file system does
    // not supply that part, the variant is the same as the original, and the table below then
    // expects it to be accepted.
    CLBookmarkData::Identity otherHandle = *identity;
    otherHandle.handle = identity->handle.empty() ? "" : identity->handle + "00";
    CLBookmarkData::Identity otherBirth = *identity;
    otherBirth.birthTime = identity->birthTime.empty() ? "" : "1.5";
    // With both extra parts empty there is nothing but the two numbers to compare, and they match.
    // Such data has to stay usable, so it counts as the same file.
    CLBookmarkData::Identity numbersOnly = *identity;
    numbersOnly.handle.clear();
    numbersOnly.birthTime.clear();
    const Case cases[] = {
        {"the same file", *identity, false},
        {"another generation", otherHandle, !identity->handle.empty()},
        {"another birth time", otherBirth, !identity->birthTime.empty()},
        {"data of the first version: device and inode only", numbersOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto composed = CLBookmarkData::compose(path("a.csv"), c.identity);
        m_store->setAppGroup("bookmark", json{{path("a.csv"), json::binary(composed)}}, nullptr);
        EXPECT_EQ(m_store->readBookmarkStart(path("a.csv"), nullptr), c.stale ? "" : path("a.csv"));
        // Opens the file straight from the bookmark data, without table or grant. Both ways have
        // to agree on whether the data is stale, otherwise one of them could be used to get round
        // the other.
        const int fd = CLBookmarkData::openForReading(composed, nullptr);
        EXPECT_EQ(fd >= 0, !c.stale);
        if (fd >= 0)
            ::close(fd);
        CLGrantedFiles::clear();
    }
    // Bookmarks stored by the first version still read.
    const std::string first = "lumbra-bookmark-1\n" + std::to_string(identity->device) + "\n" +
                              std::to_string(identity->inode) + "\n" + path("a.csv");
    // The data is plain text of four lines: a marker, the device number, the inode number and the
    // path. Storing the key replaces the whole table, so the entry from the loop above cannot
    // answer in its place.
    m_store->setAppGroup(
        "bookmark",
        json{{path("a.csv"), json::binary(std::vector<uint8_t>(first.begin(), first.end()))}},
        nullptr);
    EXPECT_EQ(m_store->readBookmarkStart(path("a.csv"), nullptr), path("a.csv"));
}

TEST_F(BookmarkTest, LinksInTheChosenFolderAreNotRegistered) {
    writeText(m_root / "outside" / "secret.csv", "secret");
    fs::create_symlink(m_root / "outside" / "secret.csv", m_folder / "out.csv");
    fs::create_symlink(m_folder / "a.csv", m_folder / "beside.csv");
    std::optional<CLStoreError> error;
    // Links are left out of a list without an error, even the one whose target is a regular file
    // in the same folder. Registering a link on its own is an error, and the table keeps its one
    // entry.
    EXPECT_EQ(m_store->registBookmarkFromUrlList({url("a.csv"), url("out.csv"), url("beside.csv")},
                                                 "|", &error),
              "a.csv");
    EXPECT_FALSE(error);
    EXPECT_EQ(table().size(), 1u);
    m_store->registBookmark(url("out.csv"), &error);
    expectStoreError(error);
    EXPECT_EQ(table().size(), 1u);
}

TEST_F(BookmarkTest, EndingAccessThatCannotResolveIsAnError) {
    m_store->registBookmarkFromUrlList({url("a.csv")}, "|", nullptr);
    ASSERT_EQ(m_store->readBookmarkStart(path("a.csv"), nullptr), path("a.csv"));
    fs::remove(m_folder / "a.csv");
    StderrCapture log;
    std::optional<CLStoreError> error;
    // The file can no longer be found, so the call reports an error, but the grant has to be
    // withdrawn all the same; otherwise a file made later at this path would meet a grant that
    // nobody ends.
    m_store->readBookmarkEnd(path("a.csv"), &error);
    expectStoreError(error);
    EXPECT_FALSE(CLGrantedFiles::isGranted(path("a.csv"))) << "no grant outlives its access";
    // Ending access for an unknown key is an error, unlike starting it, which only gives an empty
    // path.
    m_store->readBookmarkEnd("/never/registered.csv", &error);
    expectStoreError(error);
    EXPECT_NE(log.text().find("] ファイルパスからbookmarkを取得しアクセスを終了に失敗("),
              std::string::npos);
}

TEST_F(BookmarkTest, ListingWithoutDataFileIsEmptyWithoutError) {
    fs::remove(dataFile("ABC"));
    StderrCapture log;
    std::optional<CLStoreError> error;
    // A missing data file counts as a table without entries. The store was opened while the file
    // still existed, so this is about listing alone and not about opening.
    EXPECT_TRUE(m_store->getBookmarkPathList(&error).empty());
    EXPECT_FALSE(error);
    EXPECT_NE(log.text().find("getBookmarkPathList containerForRead:file://"), std::string::npos);
}

}  // namespace
}  // namespace pemmet_test
