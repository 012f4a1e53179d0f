/*
 * Turns one received URL into one host operation: the URL is parsed, its unique id checked and
 * remembered, the folder of that id looked up, and a table then picks the handler by operation
 * name. The id is kept at file level behind a mutex, because the signal handler and the
 * termination step ask for it outside the URL event that set it. Ending is only a flag here: the
 * main loop looks at it after the handler has returned, and calls applicationShouldTerminate() for
 * the final result.
 */
#include "AppDelegate.h"

#include <exception>
#include <functional>
#include <map>
#include <mutex>

#include "CLAppGroupsOperation.h"
#include "CLHostOperations.h"
#include "CLHostProtocol.h"
#include "CLHostURL.h"
#include "CLHostValues.h"
#include "CLInitializationExit.h"
#include "CLPlatformLog.h"
#include "CLResultWriteBack.h"
#include "CLStatutoryReportOperation.h"
#include "CLXbrlOperation.h"
#include "SignalHandler.h"

namespace {

std::mutex g_currentUidLock;
// Unset until the first URL that passes the uid check. Later URLs replace it and nothing clears
// it, so a rejected URL leaves the previous id in place.
std::optional<std::string> g_currentUid;

void setCurrentUniqueId(const std::string& uid) {
    std::lock_guard lock(g_currentUidLock);
    g_currentUid = uid;
}

// A query that cannot be read gives "", which the caller rejects in the same branch as an
// unacceptable id.
std::string parseUniqueId(const CLHostURL& url) {
    try {
        return CLHostURL::uniqueIdFromQuery(url.query());
    } catch (const std::exception& e) {
        CL_LOG("引数取得例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(), e.what());
        return "";
    }
}

}  // namespace

// Returns a copy made under the lock, so the caller's text stays intact when a later URL replaces
// the id.
std::optional<std::string> AppDelegate::currentUniqueId() {
    std::lock_guard lock(g_currentUidLock);
    return g_currentUid;
}

void AppDelegate::applicationWillFinishLaunching() {
    try {
        // The function is passed, not an id, because no URL has named one yet at this point. A
        // failed installation is logged and the host runs on.
        if (!installSignalHandler(&AppDelegate::currentUniqueId)) {
            CL_LOG("シグナルハンドラの設定に失敗(%s:%s)", "installSignalHandler", "false");
        }
    } catch (const std::exception& e) {
        CL_LOG("シグナルハンドラの設定に失敗(%s:%s)", CLHostValues::exceptionName(e).c_str(),
               e.what());
    }
}

void AppDelegate::handleGetURLEvent(const std::string& urlText) {
    CLHostURL url;
    if (!url.parse(urlText) || !url.isHostScheme()) {
        CL_LOG("想定外のメッセージ受信(%s)", urlText.c_str());
        endWithoutVisit();
        return;
    }
    const std::string uid = parseUniqueId(url);
    // The id becomes a folder name: one that could leave the container, or the empty one that
    // names the container itself, runs nothing.
    if (uid.empty() || !CLAppGroupsOperation::isAcceptableUid(uid)) {
        CL_LOG("不正なuid(%s)のため処理しない", uid.c_str());
        endWithoutVisit();
        return;
    }
    // Set before the folder is looked up: even a URL whose folder is gone becomes the current one,
    // and the termination step then works with its id.
    setCurrentUniqueId(uid);

    try {
        CLInitializationExit housekeeping;
        if (!housekeeping.isAppGroupsUidDir(uid)) {
            CL_LOG("uid(%s)フォルダが存在しないためコンテインアプリ終了", uid.c_str());
            terminate();
            return;
        }
        housekeeping.setLogFile(uid);
    } catch (const std::exception& e) {
        // A failure in this stage is only logged; the requested operation below still runs.
        CL_LOG("例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(), e.what());
    }
    dispatch(url.operation(), uid);
}

// With a current id the URL is just dropped and the host keeps waiting, so a stray URL does not
// end a visit.
void AppDelegate::endWithoutVisit() {
    // A host that never had a visit waits for nobody: it was started only for this URL.
    if (!currentUniqueId()) {
        CL_LOG("処理対象の訪問がないためコンテインアプリ終了");
        terminate();
    }
}

void AppDelegate::dispatch(const std::string& operation, const std::string& uid) {
    using Handler = std::function<void(const std::string&)>;
    // Two pairs of entries share a method and differ in the number passed, 0 or 1. The last two
    // capture this because they act on this object; the others make a new operation object per
    // call, so the object carries nothing over to the next URL.
    const std::map<std::string, Handler> table = {
        {CLHostProtocol::kGetFolderPath,
         [](const std::string& id) { CLHostOperations().getFolderPath(id, 0); }},
        {CLHostProtocol::kGetFolderPath2,
         [](const std::string& id) { CLHostOperations().getFolderPath(id, 1); }},
        {CLHostProtocol::kCsvCheckToDetailAccountTitle,
         [](const std::string& id) { CLHostOperations().csvCheckToDetailAccountTitle(id, 0); }},
        {CLHostProtocol::kCsvCheckToDetailAccountTitle2,
         [](const std::string& id) { CLHostOperations().csvCheckToDetailAccountTitle(id, 1); }},
        {CLHostProtocol::kCsvCheckToAppendedTable,
         [](const std::string& id) { CLHostOperations().csvCheckToAppendedTable(id); }},
        {CLHostProtocol::kCsvWrite, [](const std::string& id) { CLHostOperations().csvWrite(id); }},
        {CLHostProtocol::kCsvCheckToXbrl2,
         [](const std::string& id) { CLXbrlOperation().csvCheckToXbrl(id, 1); }},
        {CLHostProtocol::kHSCsvCheck2,
         [](const std::string& id) { CLStatutoryReportOperation().hsCsvCheck2(id); }},
        {CLHostProtocol::kCsvConvStartProcess, [this](const std::string& id) { startProcess(id); }},
        {CLHostProtocol::kCsvConvEndProcess, [this](const std::string& id) { endProcess(id); }},
    };
    const auto handler = table.find(operation);
    if (handler == table.end()) {
        CL_LOG("想定外のメッセージ受信(%s)", operation.c_str());
        return;
    }
    handler->second(uid);
}

void AppDelegate::startProcess(const std::string& uid) {
    std::optional<CLStoreError> error;
    std::unique_ptr<CLAppGroupsOperation> store;
    CLOperationOutcome outcome;
    std::optional<std::string> version;
    try {
        store = CLResultWriteBack::openStore(uid);
        // A missing entry is not an error here: it becomes "" below, and the version lookup
        // decides.
        const auto iniFile = CLHostValues::optionalText(
            store->getAppGroupForSingle(CLHostProtocol::kIniFile, &error));
        if (error) {
            CL_LOG("AppGroupからの引数取得失敗%s)", CLHostValues::describe(error).c_str());
            outcome.result = "E_FAIL";
        } else {
            version = CLInitializationExit().getIniFileVersion(iniFile.value_or(""), &error);
            if (error || !version) {
                CL_LOG("バージョン情報取得失敗(%s)", CLHostValues::describe(error).c_str());
                // Drops a version that came together with an error, so it is not stored beside
                // E_FAIL.
                version.reset();
                outcome.result = "E_FAIL";
            } else {
                outcome.result = "S_OK";
            }
        }
    } catch (const std::exception& e) {
        CL_LOG("初期処理例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(), e.what());
        version.reset();
        outcome.result = "E_FAIL";
    }
    // Without a store there is nowhere to write even a failure.
    if (!store) {
        return;
    }
    // A try of its own, so that a failure while reading above is still written back as E_FAIL.
    try {
        CLResultWriteBack writeBack(*store, outcome);
        writeBack.store(CLHostProtocol::kVersionNo,
                        version ? std::optional<CLPlistValue>(*version) : std::nullopt);
        writeBack.storeResult();
    } catch (const std::exception& e) {
        CL_LOG("初期処理結果登録 例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(),
               e.what());
    }
}

// Only sets the flag. The "S_OK" of the visit is written later, by applicationShouldTerminate().
void AppDelegate::endProcess(const std::string& /*uid*/) {
    try {
        terminate();
    } catch (const std::exception& e) {
        CL_LOG("終了処理例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(), e.what());
    }
}

bool AppDelegate::applicationShouldTerminate() {
    try {
        if (const auto uid = currentUniqueId()) {
            std::optional<CLStoreError> error;
            // The extension removes the folder at the end of the visit: never make it again.
            if (auto store = CLAppGroupsOperation::initExisting(*uid, &error)) {
                // Flushed, since the process may be gone right afterwards. The error is not looked
                // at, as a failed write must not hold up the end.
                store->setAppGroup(CLHostProtocol::kResult, CLPlistValue("S_OK"), &error,
                                   CLDurability::Flushed);
            }
        }
    } catch (...) {
        // The termination goes ahead whatever happens here.
    }
    return true;
}
