/*
 * Keeps an app group's shared values, bookmarks and files in a folder for each uid, with values
 * and bookmarks together in one property list, data.plist. A factory checks the uid, prepares the
 * folders and proves the data file readable before it hands the store out. The value and bookmark
 * operations then read the data file afresh, change the copy in memory and write it back whole, so
 * no content is cached between calls. Waiting for a response means reading the same file again
 * until the key "result" appears. Failures generally reach the caller through the error
 * out-parameter.
 */
#include "CLAppGroupsOperation.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include "CLAtomicFile.h"
#include "CLBookmarkData.h"
#include "CLBundleInfo.h"
#include "CLFileChangeWatcher.h"
#include "CLFileUrl.h"
#include "CLGrantedFiles.h"
#include "CLHostProtocol.h"
#include "CLPlatformLog.h"
#include "CLPlistFile.h"
#include "CLPrivateFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFileName = "data.plist";
constexpr const char* kBookmarkKey = CLHostProtocol::kBookmark;
constexpr const char* kDebugOutputKey = CLHostProtocol::kDebugOutput;
constexpr const char* kResultKey = CLHostProtocol::kResult;

// The caller may pass null; the failure then shows only in the return value, where there is one.
void fail(CLErrorOut error) {
    if (error)
        *error = CLStoreError::make();
}

void reset(CLErrorOut error) {
    if (error)
        error->reset();
}

// The frame of every operation: the error out-parameter is reset first; an exception is logged
// with the operation's failure text and becomes the store error, and the operation answers
// onFailure.
template <typename Result, typename Body>
Result guarded(CLErrorOut error, const char* failureText, Result onFailure, Body&& body) {
    // Clears what an earlier call left in the caller's variable, so an error found there after the
    // return belongs to this operation.
    reset(error);
    try {
        // The body reports expected failures itself through fail and picks its own answer for
        // them. Only exceptions derived from std::exception are turned into the store error;
        // others pass through to the caller.
        return body();
    } catch (const std::exception& e) {
        CLPlatformLog("%s[%d] %s(%s:%s)", __FILE_NAME__, __LINE__, failureText,
                      CLExceptionName(e).c_str(), e.what());
        fail(error);
        return onFailure;
    }
}

template <typename Body>
void guarded(CLErrorOut error, const char* failureText, Body&& body) {
    // The same frame for operations without a return value, where the error out-parameter is the
    // only way the caller learns of a failure.
    reset(error);
    try {
        body();
    } catch (const std::exception& e) {
        CLPlatformLog("%s[%d] %s(%s:%s)", __FILE_NAME__, __LINE__, failureText,
                      CLExceptionName(e).c_str(), e.what());
        fail(error);
    }
}

// The App Group's folder name must stay one path component.
bool isPlainFileName(const std::string& name) {
    // The NUL test matters because system calls stop at the first NUL: "a\0b" would be checked as
    // one name and reach the kernel as "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The first variable that is set and not empty decides. With only HOME=/home/u the root is
// /home/u/.local/share/app-groups; with XDG_DATA_HOME=/d it is /d/app-groups whatever HOME says.
std::string appGroupsRoot() {
    const char* root = std::getenv("LUMBRA_APP_GROUPS_ROOT");
    if (root && *root)
        return root;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return std::string(dataHome) + "/app-groups";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/app-groups";
}

struct ContainerLocation {
    std::string groupId;
    std::string path;
};

// The group id becomes a folder name below the root: root /r and id g give the container /r/g. An
// id that is absent or not a plain name gives no location, and setUp then fails before it touches
// the disk.
std::optional<ContainerLocation> locateContainer() {
    const auto groupId = CLBundleInfo::mainString("bundleGroupId");
    if (!groupId || !isPlainFileName(*groupId)) {
        CL_LOG("bundleGroupIdの取得に失敗(%s)", CLBundleInfo::mainInfoPath().c_str());
        return std::nullopt;
    }
    return ContainerLocation{*groupId, appGroupsRoot() + "/" + *groupId};
}

// Looks at the name itself without following a link, so a link that leads nowhere still counts as
// existing and is not mistaken for a missing file that may be created.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The container and the uid folder are private to the user: made with mode 0700 (missing parents
// too), and refused when another user owns or may write to them or to a folder above them, or
// when a link stands in their place.
bool preparePrivateFolders(const std::string& container, const std::string& appDir,
                           std::string* reason) {
    // The container comes first because the uid folder lies inside it. With an empty uid both are
    // the same folder and the first check is enough.
    return CLPrivateFolder::prepare(container, reason) &&
           (appDir == container || CLPrivateFolder::makeOrCheck(appDir, reason));
}

std::string lastPathComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

// Returns a copy, so a caller may change it but must store it back under the bookmark key. A table
// that is missing or not a dictionary reads as empty, and the next registration writes a new one
// in its place.
CLPlistValue bookmarkTable(const CLPlistValue& dictionary) {
    auto it = dictionary.find(kBookmarkKey);
    return it != dictionary.end() && it->is_object() ? *it : CLPlistValue::object();
}

// An entry that is not binary is answered like a missing key. The bytes are copied out because the
// table is a local copy that ends with this function.
std::optional<std::vector<uint8_t>> bookmarkEntry(const CLPlistValue& dictionary,
                                                  const std::string& key) {
    const CLPlistValue table = bookmarkTable(dictionary);
    auto it = table.find(key);
    if (it == table.end() || !it->is_binary())
        return std::nullopt;
    return std::vector<uint8_t>(it->get_binary().begin(), it->get_binary().end());
}

}  // namespace

struct CLAppGroupsOperation::Properties {
    // Guards the ids and paths, which setUp writes and the accessors copy out. It is not
    // recursive, so code that holds it must not call those accessors.
    mutable std::mutex mutex;
    std::string containerProperty;
    std::string appDirFullPath;
    std::string uid;
    std::string bundleGroupId;
    std::string containerPath;
    // Empty unless setWaitAbandonCheck was called; a wait then ends only by a result, a failed
    // read or its deadline.
    std::function<bool()> waitAbandoned;
    // The watcher of the last wait, closed with the store: closing an inotify instance waits for
    // a grace period of the kernel (15-20 ms), which the caller should pay after its reply.
    std::unique_ptr<CLFileChangeWatcher> endedWatcher;
};

// Makes empty properties only. The object is usable once setUp has succeeded, which both factories
// ensure by returning null otherwise.
CLAppGroupsOperation::CLAppGroupsOperation() : m_pProperties(std::make_unique<Properties>()) {}
// Defaulted here, where Properties is a complete type, because unique_ptr needs that to delete it.
CLAppGroupsOperation::~CLAppGroupsOperation() = default;

std::unique_ptr<CLAppGroupsOperation> CLAppGroupsOperation::init(const std::string& uid,
                                                                 CLErrorOut error) {
    std::unique_ptr<CLAppGroupsOperation> operation(new CLAppGroupsOperation());
    if (!operation->setUp(uid, error))
        return nullptr;
    return operation;
}

// Differs from init in that a missing uid folder or data file is a failure instead of being
// created.
std::unique_ptr<CLAppGroupsOperation> CLAppGroupsOperation::initExisting(const std::string& uid,
                                                                         CLErrorOut error) {
    std::unique_ptr<CLAppGroupsOperation> operation(new CLAppGroupsOperation());
    if (!operation->setUp(uid, error, Creation::OnlyExisting))
        return nullptr;
    return operation;
}

// An empty uid is accepted and stands for the container itself. Otherwise the uid has 1 to 128
// characters, one plus up to 127, and starts with a letter or digit. That rules out "..", hidden
// names and slashes, so it stays a single folder name below the container.
bool CLAppGroupsOperation::isAcceptableUid(const std::string& uid) {
    static const std::regex pattern("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$");
    return uid.empty() || std::regex_match(uid, pattern);
}

// Works without the state of a store object and makes no folder, so the path it gives need not
// exist yet.
std::optional<std::string> CLAppGroupsOperation::containerPath() {
    auto location = locateContainer();
    if (!location)
        return std::nullopt;
    return location->path;
}

bool CLAppGroupsOperation::setUp(const std::string& uid, CLErrorOut error, Creation creation) {
    return guarded<bool>(error, "AppGroupsOperation生成に失敗", false, [&]() -> bool {
        // Must come before the uid is joined to a path below, since nothing later checks its
        // characters.
        if (!isAcceptableUid(uid)) {
            CL_LOG("ユニークIDが不正(%s)", uid.c_str());
            fail(error);
            return false;
        }
        const auto location = locateContainer();
        if (!location) {
            fail(error);
            return false;
        }
        const std::string appDir = uid.empty() ? location->path : location->path + "/" + uid;
        {
            // Filled in before the data file is prepared, because prepareDataFile finds it through
            // dataFilePath, which reads appDirFullPath back. The lock ends with this block, as
            // those accessors take the same mutex and would block forever.
            std::lock_guard lock(m_pProperties->mutex);
            m_pProperties->uid = uid;
            m_pProperties->bundleGroupId = location->groupId;
            m_pProperties->containerPath = location->path;
            m_pProperties->appDirFullPath = appDir;
            m_pProperties->containerProperty = CLFileUrlFromPath(appDir + "/" + kDataFileName);
        }
        // Asked before the folders are prepared, because afterwards the folder exists in either
        // case. The answer decides the refusal for OnlyExisting and which text is logged.
        const bool existed = exists(appDir);
        if (!existed && creation == Creation::OnlyExisting) {
            CL_LOG("uid(%s)フォルダが存在しない", uid.c_str());
            fail(error);
            return false;
        }
        std::string reason;
        if (!preparePrivateFolders(location->path, appDir, &reason)) {
            if (existed)
                CL_LOG("AppGroupフォルダ確認失敗(%s)", reason.c_str());
            else
                CL_LOG("フォルダ作成失敗(%s)", reason.c_str());
            fail(error);
            return false;
        }
        if (!existed)
            CL_LOG("AppGroupにuid(%s)フォルダ作成成功", uid.c_str());
        CLAtomicFile::removeLeftovers(appDir, kDataFileName);
        return prepareDataFile(creation, error);
    });
}

// A missing data file starts empty. One that exists but cannot be read stays as it is and the
// store is not made: replacing it would silently lose the bookmark table.
bool CLAppGroupsOperation::prepareDataFile(Creation creation, CLErrorOut error) {
    const std::string path = dataFilePath();
    if (exists(path)) {
        // The content is parsed and dropped. This only proves that the file can be read; later
        // operations read it again.
        if (readDictionary(path))
            return true;
        CL_LOG("データファイルの読み込みに失敗(%s)", path.c_str());
        fail(error);
        return false;
    }
    // Not flushed: an empty file is worth nothing after a power loss, and the first flushed
    // rewrite puts the whole file, and its name, on disk.
    if (creation == Creation::OnlyExisting ||
        !writeDictionary(path, CLPlistValue::object(), CLDurability::RenamedOnly)) {
        CL_LOG("データファイル作成に失敗(%s)", path.c_str());
        fail(error);
        return false;
    }
    return true;
}

// The data file as a file URL, while dataFilePath gives the same file as a plain path.
std::string CLAppGroupsOperation::containerProperty() const {
    std::lock_guard lock(m_pProperties->mutex);
    return m_pProperties->containerProperty;
}

std::string CLAppGroupsOperation::appDirFullPath() const {
    // Returns a copy, so the caller holds no reference into the properties once the lock is
    // released.
    std::lock_guard lock(m_pProperties->mutex);
    return m_pProperties->appDirFullPath;
}

std::string CLAppGroupsOperation::uid() const {
    std::lock_guard lock(m_pProperties->mutex);
    return m_pProperties->uid;
}

std::string CLAppGroupsOperation::bundleGroupId() const {
    std::lock_guard lock(m_pProperties->mutex);
    return m_pProperties->bundleGroupId;
}

std::string CLAppGroupsOperation::getAppGroupFullPath() const {
    return appDirFullPath();
}

// Takes the mutex through appDirFullPath, so it must not be called with the mutex held.
std::string CLAppGroupsOperation::dataFilePath() const {
    return appDirFullPath() + "/" + kDataFileName;
}

// An empty result stands for a failed read of whatever kind, as the reason is not asked for.
// Callers must test it before use; an empty dictionary is a success.
std::optional<CLPlistValue> CLAppGroupsOperation::readDictionary(const std::string& path) {
    return CLPlistFile::readDictionary(path, nullptr);
}

bool CLAppGroupsOperation::writeDictionary(const std::string& path, const CLPlistValue& dictionary,
                                           CLDurability durability) {
    std::string reason;
    if (CLPlistFile::write(path, dictionary, &reason, durability))
        return true;
    CL_LOG("データファイル書き込みに失敗(%s)", reason.c_str());
    return false;
}

void CLAppGroupsOperation::sleepMilliseconds(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The monotonic clock: a wall clock set back or forward must not move a wait's deadline.
int64_t CLAppGroupsOperation::nowMilliseconds() {
    using namespace std::chrono;
    // Counts from an arbitrary point, so only differences between two readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The data file is only ever replaced whole (rename) by the store, or closed after writing by
// someone else: both mean a complete file to read.
std::unique_ptr<CLFileChangeWatcher> CLAppGroupsOperation::watchDataFile(std::string* reason) {
    // Opened on the folder with the file's name as the filter. An inotify watch on the file itself
    // would stay with the old inode once a rename has put a new file in its place.
    return CLFileChangeWatcher::open(appDirFullPath(), {kDataFileName},
                                     CLFileChangeWatcher::kReplaced, reason);
}

// ---- keys ----

// What a clear keeps of the data file: the bookmark table, and "DebugOutput" as true.
CLPlistValue CLAppGroupsOperation::keptOnClear(const CLPlistValue& dictionary) {
    CLPlistValue kept = CLPlistValue::object();
    if (auto it = dictionary.find(kBookmarkKey); it != dictionary.end()) {
        kept[kBookmarkKey] = *it;
    }
    // Presence alone counts: a stored "DebugOutput" of false or "" also comes back as true.
    if (dictionary.contains(kDebugOutputKey))
        kept[kDebugOutputKey] = true;
    return kept;
}

bool CLAppGroupsOperation::storeKey(const std::string& key, const CLPlistValue& value,
                                    CLDurability durability) {
    CLPlistValue values = CLPlistValue::object();
    // Refused before it is copied into the dictionary: copying a deep value recurses.
    std::string reason;
    if (!CLPlistFile::isWritable(CLPlistValue(key), &reason) ||
        !CLPlistFile::isWritable(value, &reason, 1)) {
        CL_LOG("AppGroupsの登録に失敗(%s)", reason.c_str());
        return false;
    }
    // A dictionary of one entry lets storeKeys do the reading, merging and writing for both
    // methods.
    values[key] = value;
    return storeKeys(values, KeptKeys::All, durability);
}

// Merges the values over what is kept. With {a:1, b:2} on disk and {b:3} given, KeptKeys::All
// writes {a:1, b:3}, while KeptKeys::OnClear drops a and writes {b:3}.
bool CLAppGroupsOperation::storeKeys(const CLPlistValue& values, KeptKeys kept,
                                     CLDurability durability) {
    std::string reason;
    // Checked before the file is read, so a refused value leaves the data file as it was.
    if (!values.is_object() || !CLPlistFile::isWritable(values, &reason)) {
        CL_LOG("AppGroupsの登録に失敗(%s)", reason.c_str());
        return false;
    }
    auto dictionary = readDictionary(dataFilePath());
    if (!dictionary) {
        CL_LOG("AppGroupsの登録に失敗(dictForAppがnil)");
        return false;
    }
    CLPlistValue stored = kept == KeptKeys::All ? std::move(*dictionary) : keptOnClear(*dictionary);
    for (const auto& [key, value] : values.items()) {
        // Property lists have no null, so it is stored as an empty string. The key stays present,
        // and for "result" that is enough to end a wait.
        stored[key] = value.is_null() ? CLPlistValue("") : value;
    }
    return writeDictionary(dataFilePath(), stored, durability);
}

void CLAppGroupsOperation::setAppGroup(const std::string& key, const CLPlistValue& value,
                                       CLErrorOut error, CLDurability durability) {
    guarded(error, "AppGroupsの登録に失敗", [&] {
        if (!storeKey(key, value, durability))
            fail(error);
    });
}

// One read and one write serve all the values, so a process reading the file sees either none or
// all of them.
void CLAppGroupsOperation::setAppGroupValues(const CLPlistValue& values, CLErrorOut error,
                                             CLDurability durability) {
    guarded(error, "AppGroupsの登録に失敗", [&] {
        if (!storeKeys(values, KeptKeys::All, durability))
            fail(error);
    });
}

// Clears and stores in one replacement of the file. With clearAppGroup followed by
// setAppGroupValues, a reader could see the cleared state in between, and a failure of the second
// step would lose the old values.
void CLAppGroupsOperation::replaceAppGroup(const CLPlistValue& values, CLErrorOut error,
                                           CLDurability durability) {
    guarded(error, "各処理初期化終了処理に失敗", [&] {
        CLPlatformLog("clearAppGroup containerForRead:%s", containerProperty().c_str());
        if (!storeKeys(values, KeptKeys::OnClear, durability))
            fail(error);
    });
}

// Without a key list the whole dictionary comes back, bookmark table included. With one, absent
// keys are left out and are no error: asking {a:1} for a and x gives {a:1}.
std::optional<CLPlistValue> CLAppGroupsOperation::getAppGroup(
    const std::optional<std::vector<std::string>>& keys, CLErrorOut error) {
    return guarded<std::optional<CLPlistValue>>(
        error, "AppGroups取得に失敗", std::nullopt, [&]() -> std::optional<CLPlistValue> {
            auto dictionary = readDictionary(dataFilePath());
            if (!dictionary) {
                CL_LOG("AppGroups取得に失敗");
                fail(error);
                return std::nullopt;
            }
            if (!keys)
                return dictionary;
            CLPlistValue selected = CLPlistValue::object();
            for (const auto& key : *keys) {
                auto it = dictionary->find(key);
                if (it != dictionary->end())
                    selected[key] = *it;
            }
            return selected;
        });
}

// There are three outcomes: the value; no value and no error when the key is absent; and "" with
// the error set when the read fails. Since "" may also be a stored value, a caller has to look at
// the error first, as awaitResult does.
std::optional<CLPlistValue> CLAppGroupsOperation::getAppGroupForSingle(const std::string& key,
                                                                       CLErrorOut error) {
    return guarded<std::optional<CLPlistValue>>(
        error, "AppGroups取得に失敗", CLPlistValue(""), [&]() -> std::optional<CLPlistValue> {
            auto dictionary = readDictionary(dataFilePath());
            if (!dictionary) {
                CL_LOG("AppGroups取得に失敗");
                fail(error);
                return CLPlistValue("");
            }
            auto it = dictionary->find(key);
            if (it == dictionary->end())
                return std::nullopt;
            return *it;
        });
}

void CLAppGroupsOperation::clearAppGroup(CLErrorOut error, CLDurability durability) {
    guarded(error, "各処理初期化終了処理に失敗", [&] {
        CLPlatformLog("clearAppGroup containerForRead:%s", containerProperty().c_str());
        auto dictionary = readDictionary(dataFilePath());
        // Stops before the write, so a data file that cannot be read is left as it is and not
        // replaced by an empty one.
        if (!dictionary) {
            fail(error);
            return;
        }
        if (!writeDictionary(dataFilePath(), keptOnClear(*dictionary), durability))
            fail(error);
    });
}

// ---- polling ----

void CLAppGroupsOperation::polling(CLErrorOut error) {
    // This and endPolling share one wait and differ only in their interval and number of retries,
    // whose product is the longest time waited.
    checkResponse(kPollingIntervalMs, kPollingRetry, error);
}

void CLAppGroupsOperation::endPolling(CLErrorOut error) {
    checkResponse(kEndPollingIntervalMs, kEndPollingRetry, error);
}

void CLAppGroupsOperation::checkResponse(uint32_t intervalMs, uint32_t retry, CLErrorOut error) {
    guarded(error, "ポーリング処理に失敗", [&] {
        const Awaited awaited = awaitResult(intervalMs, retry);
        if (awaited == Awaited::TimedOut)
            CL_LOG("ポーリングタイムアウト");
        if (awaited == Awaited::Abandoned)
            CL_LOG("ポーリング中止(応答するプロセスが終了)");
        // Running out of time is an error here, unlike in waitForResult.
        if (awaited != Awaited::Present)
            fail(error);
    });
}

// One interval of the full length puts the first timed read at the deadline, so after the opening
// read only a change of the data file causes another. A timeout answers false with no error; a
// failed read or an abandoned wait answers false with the error set.
bool CLAppGroupsOperation::waitForResult(uint32_t timeoutMs, CLErrorOut error) {
    return guarded<bool>(error, "ポーリング処理に失敗", false, [&]() -> bool {
        const Awaited awaited = awaitResult(timeoutMs, 1);
        if (awaited == Awaited::Failed || awaited == Awaited::Abandoned)
            fail(error);
        return awaited == Awaited::Present;
    });
}

// Reads "result" now, whenever the data file is replaced, and every intervalMs on the timer;
// the deadline and the reads on the timer are those of plain polling.
CLAppGroupsOperation::Awaited CLAppGroupsOperation::awaitResult(uint32_t intervalMs,
                                                                uint32_t retry) {
    const int64_t start = nowMilliseconds();
    // With intervalMs 200 and retry 5 the deadline is start + 1000. Both factors are widened
    // first, because their product may not fit in 32 bits.
    const int64_t deadline = start + static_cast<int64_t>(intervalMs) * static_cast<int64_t>(retry);
    // Watching starts before the first read, so a result stored just after it still wakes.
    std::string reason;
    std::unique_ptr<CLFileChangeWatcher> watcher = watchDataFile(&reason);
    if (!watcher)
        CL_LOG("ファイル変更通知を設定できないため時間間隔で確認(%s)", reason.c_str());
    // Moves the watcher into the store on each way out of the wait, exceptions included. It refers
    // to the local pointer, so a watcher given up during the wait is kept as null. A later wait
    // replaces the one kept here, which closes it at that point.
    struct KeptWithTheStore {
        std::unique_ptr<CLFileChangeWatcher>& watcher;
        std::unique_ptr<CLFileChangeWatcher>& kept;
        ~KeptWithTheStore() { kept = std::move(watcher); }
    } keep{watcher, m_pProperties->endedWatcher};
    int64_t nextTimedRead = start + intervalMs;
    for (;;) {
        // Asked before the read, so that a "result" stored just before its writer ended is
        // still read.
        const bool abandoned = m_pProperties->waitAbandoned && m_pProperties->waitAbandoned();
        // A separate error tells a failed read from an absent "result"; the caller's own error is
        // left to the method that started the wait.
        std::optional<CLStoreError> readError;
        const auto result = getAppGroupForSingle(kResultKey, &readError);
        if (readError) {
            CL_LOG("ポーリング処理に失敗");
            return Awaited::Failed;
        }
        // Presence is what counts, not the content: a "result" of "" ends the wait as well. This
        // is tested before the abandoned flag so that a last answer still wins.
        if (result)
            return Awaited::Present;
        if (abandoned)
            return Awaited::Abandoned;
        // The timer moves on only when its time ran out. With an interval of 200, a change at 150
        // causes an extra read, and the next timed one still comes at 200, not at 350.
        if (!waitForDataFile(watcher, nextTimedRead))
            nextTimedRead += intervalMs;
        // Tested after the read, so even a timeout of 0 reads once and finds a "result" that is
        // already there.
        if (nowMilliseconds() >= deadline)
            return Awaited::TimedOut;
    }
}

// Until the store's clock reaches `until`: true as soon as the data file was replaced. Without
// a watcher, or once it broke, the time passes asleep.
bool CLAppGroupsOperation::waitForDataFile(std::unique_ptr<CLFileChangeWatcher>& watcher,
                                           int64_t until) {
    // The remaining time is worked out anew in each round, because a wait or sleep may end early.
    // If the time is already past, the loop does not wait at all.
    for (int64_t left = until - nowMilliseconds(); left > 0; left = until - nowMilliseconds()) {
        if (!watcher) {
            // The limit keeps a long remainder from wrapping in the 32-bit parameter; the loop
            // then sleeps the rest.
            sleepMilliseconds(static_cast<uint32_t>(std::min<int64_t>(left, UINT32_MAX)));
            continue;
        }
        const auto waited = watcher->waitForChange(left);
        if (waited == CLFileChangeWatcher::Wait::Changed)
            return true;
        if (waited == CLFileChangeWatcher::Wait::Failed) {
            CL_LOG("ファイル変更通知が途絶えたため時間間隔で確認");
            // This is the caller's pointer, so the rest of the whole wait goes on by sleeping, not
            // just this round.
            watcher.reset();
        }
    }
    return false;
}

// The check runs once before each read of a wait, so the end of the other process is noticed at
// the next read and not at once. An empty function turns the check off.
void CLAppGroupsOperation::setWaitAbandonCheck(std::function<bool()> abandoned) {
    m_pProperties->waitAbandoned = std::move(abandoned);
}

// ---- file data ----

std::string CLAppGroupsOperation::getFileDataPath(const std::string& key, CLErrorOut error) {
    return guarded<std::string>(
        error, "AppGroupsに格納されたデータファイルパス取得に失敗", std::string(),
        [&]() -> std::string {
            // The key is not a file name: it is looked up in the "filedata" table of the bundle's
            // info, and only names listed there can be reached.
            const auto info = CLBundleInfo::pemmetInfo();
            const CLPlistValue table =
                info && info->contains("filedata") ? info->at("filedata") : CLPlistValue::object();
            auto it = table.is_object() ? table.find(key) : table.end();
            // The listed name must be a plain one, so the file stays in the store's folder:
            // "a.dat" gives that folder plus /a.dat, while "../a.dat" fails.
            if (it == table.end() || !it->is_string() || !isPlainFileName(it->get<std::string>())) {
                CL_LOG("AppGroupsに格納されたデータファイルパス取得に失敗");
                fail(error);
                return {};
            }
            return appDirFullPath() + "/" + it->get<std::string>();
        });
}

void CLAppGroupsOperation::setFileData(const std::string& key,
                                       const std::optional<std::string>& data, CLErrorOut error) {
    guarded(error, "ファイル保存に失敗", [&] {
        // getFileDataPath resets and sets the error it is given, so it gets its own, and the
        // failure of either step is reported once below.
        std::optional<CLStoreError> pathError;
        const std::string path = getFileDataPath(key, &pathError);
        std::string reason;
        // Absent data is written as an empty file, so it cannot be told from "" when read back.
        // The write is not tried when the path lookup failed, because path is then empty.
        if (pathError || !CLAtomicFile::write(path, data.value_or(""), 0600, &reason)) {
            CL_LOG("ファイル保存に失敗");
            fail(error);
        }
    });
}

// A failed lookup or read gives no value, while an exception gives an empty string; both set the
// error. The error, not the text, therefore tells an empty file from a failure.
std::optional<std::string> CLAppGroupsOperation::getFileData(const std::string& key,
                                                             CLErrorOut error) {
    return guarded<std::optional<std::string>>(
        error, "ファイルデータの取得に失敗", std::string(), [&]() -> std::optional<std::string> {
            std::optional<CLStoreError> pathError;
            const std::string path = getFileDataPath(key, &pathError);
            std::string reason;
            std::optional<std::string> text;
            if (!pathError)
                text = CLAtomicFile::read(path, CLPlistFile::kMaxFileBytes, &reason);
            if (!text) {
                CL_LOG("ファイルデータの取得に失敗");
                fail(error);
                return std::nullopt;
            }
            return text;
        });
}

std::string CLAppGroupsOperation::getErrorCode(const CLStoreError& error) {
    return error.domain;
}

// An error without the detail entry gives an empty string; find is used so that the lookup adds
// nothing.
std::string CLAppGroupsOperation::getDetailErrorCode(const CLStoreError& error) {
    auto it = error.userInfo.find(CLStoreError::kDetailKey);
    return it == error.userInfo.end() ? std::string() : it->second;
}

// ---- bookmarks ----

void CLAppGroupsOperation::clearBookmark(CLErrorOut error, CLDurability durability) {
    guarded(error, "各処理初期化終了処理に失敗", [&] {
        CLPlatformLog("clearBookmark containerForRead:%s", containerProperty().c_str());
        auto dictionary = readDictionary(dataFilePath());
        if (!dictionary) {
            fail(error);
            return;
        }
        // Without a table there is nothing to remove, so the file is not rewritten and no process
        // watching it is woken.
        if (!dictionary->contains(kBookmarkKey))
            return;
        dictionary->erase(kBookmarkKey);
        if (!writeDictionary(dataFilePath(), *dictionary, durability))
            fail(error);
    });
}

// Registers all the usable files or none: the table grows in memory and is stored once after the
// loop, so a failure at the third file leaves the first two unregistered. With connector "," and
// files a.txt and b.txt the answer is "a.txt,b.txt". An empty connector still registers them but
// answers "".
std::string CLAppGroupsOperation::registBookmarkFromUrlList(const std::vector<std::string>& urls,
                                                            const std::string& connector,
                                                            CLErrorOut error,
                                                            CLDurability durability) {
    return guarded<std::string>(
        error, "各bookmarkを作成しAppGroups登録に失敗", std::string(), [&]() -> std::string {
            std::string names;
            auto dictionary = readDictionary(dataFilePath());
            if (!dictionary) {
                fail(error);
                return {};
            }
            CLPlistValue table = bookmarkTable(*dictionary);
            // Counted apart from names, which stays empty when there is no connector.
            size_t registered = 0;
            for (const auto& url : urls) {
                const std::string path = CLPathFromUrlText(url);
                // Only the folder's own files: a link in it may lead anywhere, even out of it.
                std::error_code ec;
                // An entry that is no regular file is skipped without an error, so the names
                // returned may be fewer than the URLs given.
                if (path.empty() || !fs::is_regular_file(fs::symlink_status(path, ec)))
                    continue;
                std::string reason;
                const auto data = CLBookmarkData::create(path, &reason);
                if (!data) {
                    CL_LOG("bookmark取得に失敗(%s)", reason.c_str());
                    fail(error);
                    return {};
                }
                // Keys and names as the page gets them: UTF-8, without "|", reversible.
                table[CLPathTextFromPath(path)] = CLPlistValue::binary(*data);
                ++registered;
                if (!connector.empty()) {
                    if (!names.empty())
                        names += connector;
                    names += CLPathTextFromPath(lastPathComponent(path));
                }
            }
            // Nothing qualified, which is not a failure: the data file stays unwritten and the
            // answer is empty.
            if (registered == 0)
                return names;
            // storeKey reads the data file again and replaces only the bookmark entry, so the
            // other keys are kept as they are on disk at that moment.
            if (!storeKey(kBookmarkKey, table, durability)) {
                fail(error);
                return {};
            }
            return names;
        });
}

// Without a key the entry goes under the text of its path, the same form that
// registBookmarkFromUrlList uses.
void CLAppGroupsOperation::registBookmark(const std::string& url, CLErrorOut error) {
    registBookmarkPath(url, std::nullopt, error);
}

void CLAppGroupsOperation::registBookmarkPath(const std::string& url,
                                              const std::optional<std::string>& key,
                                              CLErrorOut error) {
    guarded(error, "各bookmarkを作成しAppGroups登録に失敗", [&] {
        const std::string path = CLPathFromUrlText(url);
        std::string reason;
        const auto data = CLBookmarkData::create(path, &reason);
        if (!data) {
            CL_LOG("各bookmarkを作成しAppGroups登録に失敗(%s)", reason.c_str());
            fail(error);
            return;
        }
        CLPlatformLog("%s%s", "bookmark:", CLBookmarkData::describe(*data).c_str());
        auto dictionary = readDictionary(dataFilePath());
        if (!dictionary) {
            fail(error);
            return;
        }
        CLPlistValue table = bookmarkTable(*dictionary);
        // An entry already under this key is overwritten. A key given by the caller is used as it
        // stands, and reading the bookmark later takes that same key, not the path.
        table[key.value_or(CLPathTextFromPath(path))] = CLPlistValue::binary(*data);
        // The caller has no choice of durability here: a single registration is written with
        // CLDurability::Flushed.
        if (!storeKey(kBookmarkKey, table, CLDurability::Flushed))
            fail(error);
    });
}

// Only an unreadable data file or an exception sets the error. An unknown key, a bookmark that
// does not resolve and a stale one give an empty path with the error clear, so callers must test
// the path too.
std::string CLAppGroupsOperation::readBookmarkStart(const std::string& key, CLErrorOut error) {
    return guarded<std::string>(
        error, "ファイルパスからbookmarkを取得しアクセスを開始に失敗", std::string(),
        [&]() -> std::string {
            auto dictionary = readDictionary(dataFilePath());
            if (!dictionary) {
                fail(error);
                return {};
            }
            const auto data = bookmarkEntry(*dictionary, key);
            // Starts as the key, so the log names something even when there is no entry and
            // resolve is not called.
            std::string reason = key;
            std::optional<CLBookmarkData::Resolution> resolution;
            if (!data) {
                CL_LOG("bookmark取得失敗(%s)", key.c_str());
            } else {
                resolution = CLBookmarkData::resolve(*data, &reason);
            }
            if (!resolution) {
                CL_LOG("ファイルパスからbookmarkを取得しアクセスを開始に失敗(%s)", reason.c_str());
                return {};
            }
            // Another file at the bookmarked path is not what the user chose: no access, and no
            // path that a caller could take for an access path.
            if (resolution->stale) {
                CL_LOG("bookmarkデータが古くなっています");
                return {};
            }
            // Granted only after the stale check. The grant is taken back by readBookmarkEnd with
            // the same key.
            CLGrantedFiles::grant(resolution->path, *data);
            return resolution->path;
        });
}

// Resolves the bookmark again from the data file, as the store itself does not remember which path
// was granted. The entry must therefore still be there: once the bookmark is cleared, this call
// finds no path to revoke. Unlike at the start of access, a bookmark that does not resolve sets
// the error.
void CLAppGroupsOperation::readBookmarkEnd(const std::string& key, CLErrorOut error) {
    guarded(error, "ファイルパスからbookmarkを取得しアクセスを終了に失敗", [&] {
        auto dictionary = readDictionary(dataFilePath());
        if (!dictionary) {
            fail(error);
            return;
        }
        const auto data = bookmarkEntry(*dictionary, key);
        std::string reason = key;
        std::optional<CLBookmarkData::Resolution> resolution;
        if (data)
            resolution = CLBookmarkData::resolve(*data, &reason);
        if (!resolution) {
            CL_LOG("ファイルパスからbookmarkを取得しアクセスを終了に失敗(%s)", reason.c_str());
            // The file is gone, but a grant of its path must not outlive the access.
            if (data) {
                if (auto path = CLBookmarkData::pathOf(*data))
                    CLGrantedFiles::revoke(*path);
            }
            fail(error);
            return;
        }
        // A stale bookmark is not treated apart here, because the grant has to end whatever file
        // now lies at the path.
        CLGrantedFiles::revoke(resolution->path);
    });
}

// Gives the keys of the table, which are path texts, or the caller's own keys where
// registBookmarkPath was given one. A data file that cannot be read gives an empty list with no
// error, the same answer as a store without bookmarks.
std::vector<std::string> CLAppGroupsOperation::getBookmarkPathList(CLErrorOut error) {
    using Keys = std::vector<std::string>;
    return guarded<Keys>(
        error, "AppGroupsからのBookmark登録されたファイルパスの取得に失敗", Keys(), [&]() -> Keys {
            CLPlatformLog("getBookmarkPathList containerForRead:%s", containerProperty().c_str());
            Keys keys;
            auto dictionary = readDictionary(dataFilePath());
            if (!dictionary)
                return keys;
            const CLPlistValue table = bookmarkTable(*dictionary);
            for (const auto& [key, value] : table.items())
                keys.push_back(key);
            return keys;
        });
}
