#include "SafariExtensionHandler.h"

#include <cctype>
#include <climits>
#include <functional>
#include <map>

#include "CLAppGroupsOperation.h"
#include "CLBundleInfo.h"
#include "CLHostLauncher.h"
#include "CLHostProtocol.h"
#include "CLInitializationExit.h"
#include "CLPlatformLog.h"
#include "CLRequestSteps.h"

// Lines of one operation carry its name right after the line number: "%s[%d][%@] ...".
#define CL_LOG_OP(format, ...) \
    CLPlatformLog("%s[%d]" format, __FILE_NAME__, __LINE__, ##__VA_ARGS__)

namespace {

using Json = nlohmann::json;
using Keys = std::vector<std::string>;

// The operation names and data-file keys, shared with the host.
using P = CLHostProtocol;

const char* const kFolderKeys[] = {P::kFolderPath, P::kFileName, P::kResult, P::kDetailErrorInfo};
// How long one folder request waits for the dialog's answer before "ask again".
constexpr uint32_t kFolderAnswerWaitMs = 500;
const char* const kNumberedKeyBases[] = {P::kCsvFileName,  P::kCheckResult,   P::kXbrlType,
                                         P::kStyleVersion, P::kCorporateName, P::kFiscalYearFrom,
                                         P::kFiscalYearTo, P::kGenericCSV,    P::kDetailErrorInfo};
const Keys kDetailResultKeys = {P::kResult, P::kDetailErrorInfo, P::kConformity};
const Keys kCheckArguments = {P::kFilePath, P::kStyleVersion};

struct Operation {
    std::string receivingId;
    std::optional<Keys> sendArguments;
    std::optional<Keys> receiveArguments;
};

const std::map<std::string, Operation>& operationTable() {
    static const std::map<std::string, Operation> table = {
        {P::kCsvCheckToDetailAccountTitle,
         {"RecvCsvCheckToDetailAccountTitle", kCheckArguments, kDetailResultKeys}},
        {P::kCsvCheckToDetailAccountTitle2,
         {"RecvCsvCheckToDetailAccountTitle2", kCheckArguments, kDetailResultKeys}},
        {P::kCsvCheckToAppendedTable,
         {"RecvCsvCheckToAppendedTable", kCheckArguments, kDetailResultKeys}},
        {P::kCsvCheckToXbrl2,
         {"RecvCsvCheckToXbrl2", Keys{P::kFolderPath, P::kStyleVersion},
          Keys{P::kResult, P::kDetailErrorInfo, P::kXbrlCsvFileCount}}},
        {P::kHSCsvCheck2,
         {"RecvHSCsvCheck2",
          Keys{P::kFilePath, P::kCsvDistKey, P::kTeishutsuKbn, P::kNenbun, P::kNengetsu,
               P::kKeisanFrom, P::kKeisanTo, P::kLoadedNumber, P::kShikibetsuCD, P::kKyoutuuID,
               P::kBundle},
          Keys{P::kResult, P::kDetailErrorInfo, P::kRecordNum, P::kCalcResult1, P::kCalcResult2}}},
        {P::kCsvWrite,
         {"RecvCsvWrite", Keys{P::kDefaultFileName, P::kWriteData},
          Keys{P::kResult, P::kDetailErrorInfo}}},
        {P::kGetFolderPath, {"RecvGetFolderPath", std::nullopt, std::nullopt}},
        {P::kGetFolderPath2, {"RecvGetFolderPath2", std::nullopt, std::nullopt}},
        {P::kCsvConvStartProcess, {"", Keys{P::kIniFile}, std::nullopt}},
    };
    return table;
}

const Operation* findOperation(const std::string& name) {
    const auto found = operationTable().find(name);
    return found == operationTable().end() ? nullptr : &found->second;
}

void logUnexpectedKind(const std::string& name) {
    CL_LOG("想定外の送信処理区分ID(%s)", name.c_str());
}

using StepError = std::optional<CLStoreError>;

CLStoreError orStoreError(const std::optional<CLStoreError>& error) {
    return error.value_or(CLStoreError::make());
}

// Opens the store of the visit. Only the start makes its uid folder; every later request
// needs the folder that the start made and never makes it again.
enum class Folder { Make, Existing };
StepError openStore(const std::string& uid, Folder folder,
                    std::unique_ptr<CLAppGroupsOperation>& store, const char* operation) {
    std::optional<CLStoreError> error;
    store = folder == Folder::Make ? CLAppGroupsOperation::init(uid, &error)
                                   : CLAppGroupsOperation::initExisting(uid, &error);
    if (store) {
        return std::nullopt;
    }
    const std::string text = orStoreError(error).describe();
    if (operation != nullptr) {
        CL_LOG_OP("[%s] AppGroupインスタンス生成失敗(%s)", operation, text.c_str());
    } else {
        CL_LOG("AppGroupインスタンス生成失敗(%s)", text.c_str());
    }
    return orStoreError(error);
}

// The four keys of a folder answer into reply.
StepError readFolderReply(CLAppGroupsOperation& store, Json& reply) {
    std::optional<CLStoreError> error;
    const auto values =
        store.getAppGroup(Keys(std::begin(kFolderKeys), std::end(kFolderKeys)), &error);
    if (error || !values) {
        CL_LOG("AppGroupからの結果取得失敗(%s)", orStoreError(error).describe().c_str());
        return orStoreError(error);
    }
    reply = *values;
    return std::nullopt;
}

// The folder dialog may be answered any moment: before answering "ask again", wait a while for
// the host's "result", woken as soon as the host stores it. The page asks again at once. The
// wait ends with the store error once the host has ended without storing "result" (hostEnded).
StepError readFolderReplyWaiting(CLAppGroupsOperation& store, Json& reply,
                                 std::function<bool()> hostEnded) {
    if (auto failed = readFolderReply(store, reply); failed || reply.contains(P::kResult)) {
        return failed;
    }
    store.setWaitAbandonCheck(std::move(hostEnded));
    std::optional<CLStoreError> error;
    if (store.waitForResult(kFolderAnswerWaitMs, &error)) {
        return readFolderReply(store, reply);
    }
    if (error) {
        CL_LOG("コンテインアプリ応答受信失敗(%s)", error->describe().c_str());
    }
    return error;
}

// What the extension writes to the data file (the arguments, the clears) is not flushed to disk:
// after a power loss no request is waiting any more, and the host's flushed write of the result
// holds the whole file as it is then. A killed process still never leaves it half written.
constexpr CLDurability kRequestWrites = CLDurability::RenamedOnly;

// Empties the shared store after an answer, which does not wait for it (the next message is
// handled only after it); a failure is only logged (the answer stands). The end of the visit
// waits for a "result" of its own, so none of the answered request may stay behind.
void clearAfterAnswer(CLAppGroupsOperation& store) {
    std::optional<CLStoreError> error;
    store.clearAppGroup(&error, kRequestWrites);
    if (error) {
        CL_LOG("AppGroup領域クリア失敗(%s)", error->describe().c_str());
    }
}

std::string textOf(const Json& userInfo, const char* key) {
    const auto value = userInfo.find(key);
    return value != userInfo.end() && value->is_string() ? value->get<std::string>() : "";
}

// The unique id names a folder and travels unescaped in a URL: anything but the accepted form
// is refused before it reaches the shared container or the host.
std::optional<std::string> checkedUid(const Json& userInfo) {
    const auto value = userInfo.find("uid");
    if (value != userInfo.end() && value->is_string()) {
        const std::string uid = value->get<std::string>();
        if (!uid.empty() && CLAppGroupsOperation::isAcceptableUid(uid)) {
            return uid;
        }
    }
    const std::string shown = value == userInfo.end() ? "" : value->dump().substr(0, 160);
    CL_LOG("ユニークIDが不正(%s)", shown.c_str());
    return std::nullopt;
}

// The value of a message field for the data file, always a text: a missing or null field is
// "", a number its decimal text, a boolean "1" or "0" (as the host reads numbers); an array or
// object is no argument (none).
std::optional<std::string> argumentOf(const Json& userInfo, const std::string& key) {
    const auto value = userInfo.find(key);
    if (value == userInfo.end() || value->is_null()) {
        return "";
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? "1" : "0";
    }
    if (value->is_number()) {
        return value->dump();
    }
    return std::nullopt;
}

// The message's arguments under the operation's keys; none (logged, error set) at the first one
// that is no text.
std::optional<Json> argumentsOf(const Json& userInfo, const Keys& keys, const std::string& name,
                                std::optional<CLStoreError>& error) {
    Json arguments = Json::object();
    for (const auto& key : keys) {
        const auto argument = argumentOf(userInfo, key);
        if (!argument) {
            CL_LOG_OP("[%s][%s] 引数が文字列でないため登録しない", name.c_str(), key.c_str());
            error = CLStoreError::make();
            return std::nullopt;
        }
        arguments[key] = *argument;
    }
    return arguments;
}

// A copy of a message for the log: "writeData" and texts longer than a line become their
// length, so that file contents stay out of the log. The frame's nesting limit bounds the
// recursion.
Json loggedValue(const Json& value, bool fileContents = false) {
    constexpr size_t kLoggedTextBytes = 256;
    if (value.is_string() &&
        (fileContents || value.get_ref<const std::string&>().size() > kLoggedTextBytes)) {
        return "(" + std::to_string(value.get_ref<const std::string&>().size()) + " bytes)";
    }
    if (!value.is_structured()) {
        return value;
    }
    Json copy = value.is_array() ? Json::array() : Json::object();
    for (const auto& [key, member] : value.items()) {
        if (value.is_array()) {
            copy.push_back(loggedValue(member));
        } else {
            // The text a CSV write is given is the company's file, whatever its length.
            copy[key] = loggedValue(member, key == P::kWriteData);
        }
    }
    return copy;
}

// Leading white space, an optional sign, then digits; anything else ends the number.
long long integerValue(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const int digit = text[at] - '0';
        if (value > (LLONG_MAX - digit) / 10) {
            return negative ? LLONG_MIN : LLONG_MAX;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool isFolderOperation(const std::string& name) {
    return name == P::kGetFolderPath || name == P::kGetFolderPath2;
}

// The unique id of the message as the cycles take it; the store error for an unusable one.
StepError takeUid(const Json& userInfo, std::string& uid) {
    const auto checked = checkedUid(userInfo);
    if (!checked) {
        return CLStoreError::make();
    }
    uid = *checked;
    return std::nullopt;
}

// Stores the message's arguments under the operation's keys: added to the data file (the start),
// or replacing the previous request's keys in the same rewrite (every other request).
enum class Arguments { Added, ReplacingTheRequest };
StepError storeArguments(CLAppGroupsOperation& store, const Json& userInfo, const Keys& keys,
                         const std::string& name, Arguments how) {
    std::optional<CLStoreError> refused;
    const auto arguments = argumentsOf(userInfo, keys, name, refused);
    if (!arguments) {
        return refused;
    }
    if (how == Arguments::Added && arguments->empty()) {
        return std::nullopt;
    }
    std::optional<CLStoreError> error;
    if (how == Arguments::Added) {
        store.setAppGroupValues(*arguments, &error, kRequestWrites);
    } else {
        store.replaceAppGroup(*arguments, &error, kRequestWrites);
    }
    if (error) {
        CL_LOG_OP("[%s] AppGroup引数登録失敗(%s)", name.c_str(), error->describe().c_str());
    }
    return error;
}

}  // namespace

SafariExtensionHandler::SafariExtensionHandler(CLExtensionSettings settings)
    : m_settings(std::move(settings)) {}

void SafariExtensionHandler::messageReceivedWithName(const std::string& messageName,
                                                     CLExtensionPage& page, const Json& userInfo) {
    const auto refusal = refusalOf(messageName, userInfo);
    // The log set-up makes the uid folder when it is missing: only the start and the requests of
    // the live visit have it. The polling message does nothing at all.
    if (messageName != "CsvConvPollingProcess" && !refusal) {
        try {
            const std::string uid = textOf(userInfo, "uid");
            CLInitializationExit housekeeping;
            if (!uid.empty() && CLAppGroupsOperation::isAcceptableUid(uid) &&
                (messageName == P::kCsvConvStartProcess ||
                 (uid == m_strLiveVisit && housekeeping.isAppGroupsUidDir(uid)))) {
                housekeeping.setLogFile(uid);
            }
        } catch (const std::exception& exception) {
            CL_LOG("ログ出力設定例外発生(%s:%s)", CLExceptionName(exception).c_str(),
                   exception.what());
        }
    }
    CLPlatformLog(
        "The extension received a message (%s) from a script injected into (%s) with userInfo "
        "(%s)",
        messageName.c_str(), page.url().c_str(),
        loggedValue(userInfo).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());

    if (refusal) {
        CL_LOG("要求を拒否(%s: %s)", messageName.c_str(), refusal->c_str());
        answerWithErrorReply(messageName, page, userInfo);
    } else if (isFolderOperation(messageName)) {
        csvConvGetFolderPath(page, userInfo, messageName);
    } else if (messageName == "GetFolderPathRetry") {
        csvConvGetFolderPathRetry(page, userInfo);
    } else if (messageName == P::kCsvCheckToXbrl2 ||
               messageName == P::kCsvCheckToDetailAccountTitle ||
               messageName == P::kCsvCheckToDetailAccountTitle2 ||
               messageName == P::kCsvCheckToAppendedTable || messageName == P::kHSCsvCheck2 ||
               messageName == P::kCsvWrite) {
        csvConvFunction(page, userInfo, messageName);
    } else if (messageName == P::kCsvConvStartProcess) {
        csvConvStartProcess(page, userInfo, messageName);
    } else if (messageName == P::kCsvConvEndProcess) {
        csvConvEndProcess(page, userInfo);
    } else if (messageName == "CsvConvPollingProcess") {
        csvConvPollingProcess(page, userInfo);
    } else {
        CL_LOG("想定外のメッセージ受信(%s)", messageName.c_str());
    }
}

std::optional<std::string> SafariExtensionHandler::refusalOf(const std::string& messageName,
                                                             const Json& userInfo) const {
    const bool retry = messageName == "GetFolderPathRetry";
    const bool end = messageName == P::kCsvConvEndProcess;
    if (!retry && !end && findOperation(messageName) == nullptr) {
        return std::nullopt;  // the polling message and unknown names are no requests
    }
    const std::string uid = textOf(userInfo, "uid");
    // While the folder dialog is open the host takes no other request of the page: its answer
    // would be read as the folder's, and the folder's as its own. Only the end goes through.
    if (m_openFolderRequest && !end) {
        if (!retry) {
            return "フォルダ参照ダイアログの結果待ち";
        }
        if (uid != m_openFolderRequest->uid ||
            textOf(userInfo, "callingId") != m_openFolderRequest->callingId) {
            return "結果待ちのフォルダ参照と異なる再取得";
        }
        return std::nullopt;
    }
    if (messageName == P::kCsvConvStartProcess) {
        return std::nullopt;
    }
    // A uid folder that this process did not make with a start is no visit of this page: an
    // ended visit replayed, or someone else's folder.
    if (!m_strLiveVisit || uid != *m_strLiveVisit) {
        return "このプロセスが開始した訪問のユニークIDでない";
    }
    if (retry) {
        return "結果待ちのフォルダ参照がない";
    }
    return std::nullopt;
}

void SafariExtensionHandler::answerRefusedMessage(const std::string& messageName,
                                                  CLExtensionPage& page, const Json& userInfo) {
    answerWithErrorReply(messageName, page, userInfo);
}

void SafariExtensionHandler::answerWithErrorReply(const std::string& messageName,
                                                  CLExtensionPage& page, const Json& userInfo) {
    try {
        std::string operation = messageName;
        if (messageName == "GetFolderPathRetry") {
            operation = textOf(userInfo, "callingId");
        }
        if (operation == P::kCsvConvStartProcess) {
            page.dispatchMessageToScriptWithName("RecvCsvConvStartProcess", {{P::kVersionNo, ""}});
            return;
        }
        // Only requests that carry results have an error reply (not the end, not the polling).
        const Operation* known = findOperation(operation);
        if (known == nullptr || known->receivingId.empty()) {
            CL_LOG("拒否したメッセージに応答なし(%s)", messageName.c_str());
            return;
        }
        page.dispatchMessageToScriptWithName(known->receivingId,
                                             createErrorInformation(CLStoreError::make()));
    } catch (const std::exception& exception) {
        CL_LOG("拒否したメッセージへの応答例外発生(%s:%s)", CLExceptionName(exception).c_str(),
               exception.what());
    }
}

void SafariExtensionHandler::csvConvStartProcess(CLExtensionPage& page, const Json& userInfo,
                                                 const std::string& transmissionId) {
    CLRequestSteps steps([](const std::exception& exception) {
        CL_LOG("初期処理例外発生(%s:%s)", CLExceptionName(exception).c_str(), exception.what());
    });
    std::unique_ptr<CLAppGroupsOperation> store;
    std::optional<Keys> keys;
    std::string uid;
    std::string versionNo;
    steps
        .run([&] {
            keys = getSendArgument(transmissionId);
            return takeUid(userInfo, uid);
        })
        .run([&] {
            // Emptying the container ends whatever visit this process had.
            m_strLiveVisit.reset();
            std::optional<CLStoreError> error;
            CLInitializationExit().deleteAppGroups(&error);
            if (error) {
                CL_LOG("AppGroup領域内一次ファイル削除失敗(%s)", error->describe().c_str());
            }
            return error;
        })
        .run([&] {
            auto failed = openStore(uid, Folder::Make, store, nullptr);
            if (!failed) {
                m_strLiveVisit = uid;  // this process made the folder: the visit is its own
            }
            return failed;
        })
        .run([&] {
            return storeArguments(*store, userInfo, keys.value_or(Keys{}), transmissionId,
                                  Arguments::Added);
        })
        .run([&]() -> StepError {
            if (requestContainApplication(P::kCsvConvStartProcess, uid)) {
                return std::nullopt;
            }
            CL_LOG("コンテインアプリに初期処理要求失敗");
            return CLStoreError::make();
        })
        .run([&] {
            auto failed = waitForResult(*store, false);
            if (failed) {
                CL_LOG("コンテインアプリ応答受信失敗(%s)", failed->describe().c_str());
            }
            return failed;
        })
        .run([&] {
            std::optional<CLStoreError> error;
            const auto version = store->getAppGroupForSingle(P::kVersionNo, &error);
            if (error) {
                CL_LOG("AppGroupからの結果取得失敗(%s)", error->describe().c_str());
            } else if (version && version->is_string()) {
                versionNo = version->get<std::string>();
            }
            return error;
        });
    try {
        page.dispatchMessageToScriptWithName("RecvCsvConvStartProcess",
                                             {{P::kVersionNo, steps.failed() ? "" : versionNo}});
        if (store) {
            clearAfterAnswer(*store);
        }
    } catch (const std::exception& exception) {
        CL_LOG("`csvConvScript.jsに応答送信失敗(%s:%s)", CLExceptionName(exception).c_str(),
               exception.what());
    }
}

void SafariExtensionHandler::csvConvEndProcess(CLExtensionPage& /*page*/, const Json& userInfo) {
    const auto uid = checkedUid(userInfo);
    if (!uid) {
        return;  // nothing to end: no host URL and no folder for an id we cannot trust
    }
    endVisit(*uid);
}

void SafariExtensionHandler::portClosed() {
    if (!m_strLiveVisit) {
        return;
    }
    CL_LOG("ブラウザとの接続終了のため訪問を終了(%s)", m_strLiveVisit->c_str());
    endVisit(*m_strLiveVisit);
}

void SafariExtensionHandler::endVisit(const std::string& uid) {
    m_strLiveVisit.reset();
    m_openFolderRequest.reset();
    try {
        // Its folder is gone when another visit's start emptied the container: that visit may
        // have the host now, and an end request would stop it.
        if (!CLInitializationExit().isAppGroupsUidDir(uid)) {
            CL_LOG("uid(%s)フォルダが存在しないため終了処理なし", uid.c_str());
            return;
        }
        if (!requestContainApplication(P::kCsvConvEndProcess, uid)) {
            CL_LOG("コンテインアプリに終了処理を要求失敗");
        }
    } catch (const std::exception& exception) {
        CL_LOG("終了処理例外発生(%s:%s)", CLExceptionName(exception).c_str(), exception.what());
    }
    std::optional<CLStoreError> pollingError;
    try {
        std::optional<CLStoreError> error;
        auto store = CLAppGroupsOperation::initExisting(uid, &error);
        if (store) {
            pollingError = waitForResult(*store, true);
        }
    } catch (const std::exception& exception) {
        CL_LOG("終了処理例外発生(%s:%s)", CLExceptionName(exception).c_str(), exception.what());
    }
    CLInitializationExit().exit(uid);
    if (pollingError) {
        CL_LOG("コンテインアプリ応答受信失敗(%s)", pollingError->describe().c_str());
    }
}

void SafariExtensionHandler::csvConvGetFolderPath(CLExtensionPage& page, const Json& userInfo,
                                                  const std::string& transmissionId) {
    CLRequestSteps steps([](const std::exception& exception) {
        CL_LOG("ディレクトリ参照ダイアログ処理例外発生(%s:%s)", CLExceptionName(exception).c_str(),
               exception.what());
    });
    std::unique_ptr<CLAppGroupsOperation> store;
    std::optional<std::string> replyName;
    std::string uid;
    Json reply = Json::object();
    steps
        .run([&]() -> StepError {
            replyName = getReceivingId(transmissionId);
            return replyName ? takeUid(userInfo, uid) : CLStoreError::make();
        })
        .run([&] { return openStore(uid, Folder::Existing, store, nullptr); })
        .run([&] {
            std::optional<CLStoreError> error;
            store->clearAppGroup(&error, kRequestWrites);
            if (error) {
                CL_LOG("AppGroup領域クリア失敗(%s)", error->describe().c_str());
            }
            return error;
        })
        .run([&]() -> StepError {
            if (requestContainApplication(transmissionId, uid)) {
                return std::nullopt;
            }
            CL_LOG("コンテインアプリにディレクトリ参照ダイアログ要求失敗");
            return CLStoreError::make();
        })
        .run([&] { return readFolderReplyWaiting(*store, reply, hostEndedCheck()); });
    try {
        answerFolder(page, replyName.value_or("Recv" + transmissionId), transmissionId, uid, reply,
                     steps.recorded(), store.get());
    } catch (const std::exception& exception) {
        CL_LOG("ディレクトリ参照ダイアログ後処理例外発生(%s:%s)",
               CLExceptionName(exception).c_str(), exception.what());
    }
}

void SafariExtensionHandler::csvConvGetFolderPathRetry(CLExtensionPage& page, const Json& uerInfo) {
    CLRequestSteps steps([](const std::exception& exception) {
        CL_LOG("フォルダ参照ダイアログ結果再取得処理例外発生(%s:%s)",
               CLExceptionName(exception).c_str(), exception.what());
    });
    std::unique_ptr<CLAppGroupsOperation> store;
    const std::string callingId = textOf(uerInfo, "callingId");
    std::string replyName = "Recv" + callingId;
    std::string uid;
    Json reply = Json::object();
    steps
        .run([&]() -> StepError {
            // Only a folder request can be asked again; any other name would read another
            // operation's keys under its reply name.
            if (!isFolderOperation(callingId)) {
                logUnexpectedKind(callingId);
                return CLStoreError::make();
            }
            replyName = getReceivingId(callingId).value_or(replyName);
            return takeUid(uerInfo, uid);
        })
        .run([&] { return openStore(uid, Folder::Existing, store, nullptr); })
        .run([&] { return readFolderReplyWaiting(*store, reply, hostEndedCheck()); });
    try {
        answerFolder(page, replyName, callingId, uid, reply, steps.recorded(), store.get());
    } catch (const std::exception& exception) {
        CL_LOG("フォルダ参照ダイアログ結果再取得後処理例外発生(%s:%s)",
               CLExceptionName(exception).c_str(), exception.what());
    }
}

void SafariExtensionHandler::answerFolder(CLExtensionPage& page, const std::string& replyName,
                                          const std::string& callingId, const std::string& uid,
                                          const Json& reply,
                                          const std::optional<CLStoreError>& recorded,
                                          CLAppGroupsOperation* store) {
    // The host stores its keys together with "result": until "result" is there the host has not
    // answered, the request stays open, and the file is left alone for the next retry.
    const bool complete = recorded || reply.contains(P::kResult);
    if (complete) {
        m_openFolderRequest.reset();
    } else {
        m_openFolderRequest = FolderRequest{uid, callingId};
    }
    if (recorded) {
        page.dispatchMessageToScriptWithName(replyName, createErrorInformation(*recorded));
    } else if (!complete) {
        page.dispatchMessageToScriptWithName("RecvGetFolderPathRetry",
                                             {{"callingId", callingId}, {"uid", uid}});
    } else {
        page.dispatchMessageToScriptWithName(replyName, reply);
    }
    if (store != nullptr && complete) {
        clearAfterAnswer(*store);
    }
}

void SafariExtensionHandler::csvConvPollingProcess(CLExtensionPage& /*page*/,
                                                   const Json& /*uerInfo*/) {}

void SafariExtensionHandler::csvConvFunction(CLExtensionPage& page, const Json& userInfo,
                                             const std::string& transmissionId) {
    const char* name = transmissionId.c_str();
    CLRequestSteps steps([name](const std::exception& exception) {
        CL_LOG_OP("[%s] 例外発生(%s:%s)", name, CLExceptionName(exception).c_str(),
                  exception.what());
    });
    std::unique_ptr<CLAppGroupsOperation> store;
    std::optional<std::string> replyName;
    std::optional<Keys> sendKeys;
    std::optional<Keys> receiveKeys;
    std::string uid;
    Json reply = Json::object();
    steps
        .run([&]() -> StepError {
            replyName = getReceivingId(transmissionId);
            sendKeys = getSendArgument(transmissionId);
            receiveKeys = getReceiveArgument(transmissionId);
            return replyName ? takeUid(userInfo, uid) : CLStoreError::make();
        })
        .run([&] { return openStore(uid, Folder::Existing, store, name); })
        .run([&] {
            // The previous request's keys go and the arguments come in one rewrite.
            return storeArguments(*store, userInfo, sendKeys.value_or(Keys{}), transmissionId,
                                  Arguments::ReplacingTheRequest);
        })
        .run([&]() -> StepError {
            if (requestContainApplication(transmissionId, uid)) {
                return std::nullopt;
            }
            CL_LOG_OP("[%s] コンテインアプリに要求失敗", name);
            return CLStoreError::make();
        })
        .run([&] {
            auto failed = waitForResult(*store, false);
            if (failed) {
                CL_LOG_OP("[%s] コンテインアプリ応答受信失敗(%s)", name,
                          failed->describe().c_str());
            }
            return failed;
        })
        .run([&]() -> StepError {
            std::optional<CLStoreError> error;
            const auto values = store->getAppGroup(receiveKeys, &error);
            if (error || !values) {
                CL_LOG_OP("[%s] AppGroupからの結果取得失敗(%s)", name,
                          orStoreError(error).describe().c_str());
                return orStoreError(error);
            }
            reply = *values;
            return std::nullopt;
        })
        .run([&]() -> StepError {
            if (replyName != "RecvCsvCheckToXbrl2") {
                return std::nullopt;
            }
            return readNumberedKeys(*store, transmissionId, reply);
        });
    if (steps.failed()) {
        reply = createErrorInformation(*steps.recorded());
    }
    page.dispatchMessageToScriptWithName(replyName.value_or("Recv" + transmissionId), reply);
    // After the answer, which does not wait for it: the next message is handled only after it.
    if (store) {
        std::optional<CLStoreError> error;
        store->clearAppGroup(&error, kRequestWrites);
        if (error) {
            CL_LOG_OP("[%s] AppGroup領域クリア失敗(%s)", name, error->describe().c_str());
        }
    }
}

std::optional<CLStoreError> SafariExtensionHandler::readNumberedKeys(CLAppGroupsOperation& store,
                                                                     const std::string& name,
                                                                     Json& reply) {
    const auto count = reply.find(P::kXbrlCsvFileCount);
    if (count == reply.end() || !count->is_string() || count->get<std::string>().empty()) {
        return std::nullopt;
    }
    const long long files = integerValue(count->get<std::string>());
    for (long long file = 1; file <= files; ++file) {
        Keys keys;
        for (const char* base : kNumberedKeyBases) {
            keys.push_back(base + std::to_string(file));
        }
        std::optional<CLStoreError> error;
        const auto values = store.getAppGroup(keys, &error);
        if (error || !values) {
            CL_LOG_OP("[%s] AppGroupからの結果取得失敗(%s)", name.c_str(),
                      orStoreError(error).describe().c_str());
            return orStoreError(error);
        }
        for (const auto& [key, value] : values->items()) {
            reply[key] = value;
        }
    }
    return std::nullopt;
}

std::function<bool()> SafariExtensionHandler::hostEndedCheck() {
    if (!m_hostWatch) {
        return {};
    }
    return [this] { return m_hostWatch && m_hostWatch->hostEnded(); };
}

std::optional<CLStoreError> SafariExtensionHandler::waitForResult(CLAppGroupsOperation& store,
                                                                  bool endOfVisit) {
    store.setWaitAbandonCheck(hostEndedCheck());
    std::optional<CLStoreError> error;
    if (endOfVisit) {
        store.checkResponse(m_settings.endPollingInterval, m_settings.endPollingRetry, &error);
    } else {
        store.checkResponse(m_settings.pollingInterval, m_settings.pollingRetry, &error);
    }
    return error;
}

bool SafariExtensionHandler::requestContainApplication(const std::string& operation,
                                                       const std::string& uniqueId) {
    m_hostWatch.reset();
    try {
        if (uniqueId.empty() || !CLAppGroupsOperation::isAcceptableUid(uniqueId)) {
            CL_LOG("ユニークIDが不正(%s)", uniqueId.substr(0, 160).c_str());
            return false;
        }
        const std::string url = std::string(kScheme) + "://" + operation + "?uid=" + uniqueId;
        const std::string instance =
            CLBundleInfo::mainString("bundleGroupId").value_or("group.jp.vell.Lumbra");
        CLHostLauncher launcher(m_settings.hostExecutable, instance);
        if (!launcher.openURL(url)) {
            return false;
        }
        m_hostWatch = launcher.watch();
        return true;
    } catch (const std::exception& exception) {
        CL_LOG("コンテインアプリ要求送信例外発生(%s:%s)", CLExceptionName(exception).c_str(),
               exception.what());
        return false;
    }
}

Json SafariExtensionHandler::createErrorInformation(const CLStoreError& error) {
    Json information = Json::object();
    try {
        information[P::kResult] = "E_FAIL";
        information[P::kDetailErrorInfo] = CLAppGroupsOperation::getDetailErrorCode(error);
    } catch (const std::exception& exception) {
        CL_LOG("返却用エラー情報作成例外発生(%s:%s)", CLExceptionName(exception).c_str(),
               exception.what());
    }
    return information;
}

std::optional<std::string> SafariExtensionHandler::getReceivingId(const std::string& name) {
    const Operation* operation = findOperation(name);
    if (operation == nullptr) {
        logUnexpectedKind(name);
    }
    if (operation == nullptr || operation->receivingId.empty()) {
        return std::nullopt;
    }
    return operation->receivingId;
}

std::optional<Keys> SafariExtensionHandler::getSendArgument(const std::string& name) {
    const Operation* operation = findOperation(name);
    if (operation == nullptr) {
        logUnexpectedKind(name);
        return std::nullopt;
    }
    return operation->sendArguments;
}

std::optional<Keys> SafariExtensionHandler::getReceiveArgument(const std::string& name) {
    const Operation* operation = findOperation(name);
    if (operation == nullptr) {
        logUnexpectedKind(name);
        return std::nullopt;
    }
    return operation->receiveArguments;
}

std::optional<std::string> SafariExtensionHandler::getReceiveFiledataArgument(
    const std::string& name) {
    // No answer carries file data; the table only tells known operations from others.
    if (findOperation(name) == nullptr) {
        logUnexpectedKind(name);
    }
    return std::nullopt;
}
