#include "SafariExtensionHandler.h"

#include <cxxabi.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <typeinfo>

#include "CLAppGroupsOperation.h"
#include "CLBundleInfo.h"
#include "CLHostLauncher.h"
#include "CLInitializationExit.h"
#include "CLPlatformLog.h"

// Lines of one operation carry its name right after the line number: "%s[%d][%@] ...".
#define CL_LOG_OP(format, ...) \
    CLPlatformLog("%s[%d]" format, __FILE_NAME__, __LINE__, ##__VA_ARGS__)

namespace {

using Json = nlohmann::json;
using Keys = std::vector<std::string>;

const char* const kFolderKeys[] = {"folderPath", "fileName", "result", "detailErrorInfo"};
// How long one folder request waits for the dialog's answer before "ask again".
constexpr uint32_t kFolderAnswerWaitMs = 500;
const char* const kNumberedKeyBases[] = {"csvFileName",  "checkResult",   "xbrlType",
                                         "styleVersion", "corporateName", "fiscalYearFrom",
                                         "fiscalYearTo", "genericCSV",    "detailErrorInfo"};
const Keys kDetailResultKeys = {"result", "detailErrorInfo", "conformity"};

struct Operation {
    std::string receivingId;
    std::optional<Keys> sendArguments;
    std::optional<Keys> receiveArguments;
};

const std::map<std::string, Operation>& operationTable() {
    static const std::map<std::string, Operation> table = {
        {"CsvCheckToDetailAccountTitle",
         {"RecvCsvCheckToDetailAccountTitle", Keys{"filePath", "styleVersion"}, kDetailResultKeys}},
        {"CsvCheckToDetailAccountTitle2",
         {"RecvCsvCheckToDetailAccountTitle2", Keys{"filePath", "styleVersion"},
          kDetailResultKeys}},
        {"CsvCheckToAppendedTable",
         {"RecvCsvCheckToAppendedTable", Keys{"filePath", "styleVersion"}, kDetailResultKeys}},
        {"CsvCheckToXbrl2",
         {"RecvCsvCheckToXbrl2", Keys{"folderPath", "styleVersion"},
          Keys{"result", "detailErrorInfo", "xbrlCsvFileCount"}}},
        {"HSCsvCheck2",
         {"RecvHSCsvCheck2",
          Keys{"filePath", "csvDistKey", "teishutsuKbn", "nenbun", "nengetsu", "keisanFrom",
               "keisanTo", "loadedNumber", "shikibetsuCD", "kyoutuuID", "bundle"},
          Keys{"result", "detailErrorInfo", "recordNum", "calcResult1", "calcResult2"}}},
        {"CsvWrite",
         {"RecvCsvWrite", Keys{"defaultFileName", "writeData"}, Keys{"result", "detailErrorInfo"}}},
        {"GetFolderPath", {"RecvGetFolderPath", std::nullopt, std::nullopt}},
        {"GetFolderPath2", {"RecvGetFolderPath2", std::nullopt, std::nullopt}},
        {"CsvConvStartProcess", {"", Keys{"iniFile"}, std::nullopt}},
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

std::string describe(const CLStoreError& error) {
    std::string text =
        "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " UserInfo={";
    bool first = true;
    for (const auto& [key, value] : error.userInfo) {
        text += (first ? "" : ", ") + key + "=" + value;
        first = false;
    }
    return text + "}";
}

// Opens the shared store of the visit; when it cannot be opened the failure is logged and kept
// in `recorded`.
std::unique_ptr<CLAppGroupsOperation> openStore(const std::string& uid,
                                                std::optional<CLStoreError>& recorded) {
    std::optional<CLStoreError> error;
    auto store = CLAppGroupsOperation::init(uid, &error);
    if (!store) {
        CL_LOG("AppGroupインスタンス生成失敗(%s)",
               describe(error.value_or(CLStoreError::make())).c_str());
        recorded = error.value_or(CLStoreError::make());
    }
    return store;
}

// The four keys of a folder answer; when they cannot be read the failure is logged and kept in
// `recorded`.
std::optional<Json> readFolderReply(CLAppGroupsOperation& store,
                                    std::optional<CLStoreError>& recorded) {
    std::optional<CLStoreError> error;
    const auto values =
        store.getAppGroup(Keys(std::begin(kFolderKeys), std::end(kFolderKeys)), &error);
    if (error || !values) {
        CL_LOG("AppGroupからの結果取得失敗(%s)",
               describe(error.value_or(CLStoreError::make())).c_str());
        recorded = error.value_or(CLStoreError::make());
        return std::nullopt;
    }
    return *values;
}

// The folder dialog may be answered any moment: before answering "ask again", wait a while for
// the host's "result", woken as soon as the host stores it. The page asks again at once.
std::optional<Json> readFolderReplyWaiting(CLAppGroupsOperation& store,
                                           std::optional<CLStoreError>& recorded) {
    const auto reply = readFolderReply(store, recorded);
    if (!reply || reply->contains("result")) {
        return reply;
    }
    std::optional<CLStoreError> error;
    if (store.waitForResult(kFolderAnswerWaitMs, &error)) {
        return readFolderReply(store, recorded);
    }
    if (error) {
        CL_LOG("AppGroupからの結果取得失敗(%s)", describe(*error).c_str());
        recorded = error;
        return std::nullopt;
    }
    return reply;
}

// Empties the shared store after an answer, which does not wait for it (the next message is
// handled only after it); a failure is only logged (the answer stands).
void clearAfterAnswer(CLAppGroupsOperation& store) {
    std::optional<CLStoreError> error;
    store.clearAppGroup(&error);
    if (error) {
        CL_LOG("AppGroup領域クリア失敗(%s)", describe(*error).c_str());
    }
}

std::string exceptionName(const std::exception& exception) {
    int status = 0;
    const char* mangled = typeid(exception).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    return name;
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
            copy[key] = loggedValue(member, key == "writeData");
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
    return name == "GetFolderPath" || name == "GetFolderPath2";
}

}  // namespace

SafariExtensionHandler::SafariExtensionHandler(CLExtensionSettings settings)
    : m_settings(std::move(settings)) {}

void SafariExtensionHandler::messageReceivedWithName(const std::string& messageName,
                                                     CLExtensionPage& page, const Json& userInfo) {
    // The polling message does nothing, not even the log set-up that would make a uid folder.
    if (messageName != "CsvConvPollingProcess") {
        try {
            const auto uid = userInfo.find("uid");
            if (uid != userInfo.end() && uid->is_string() && !uid->get<std::string>().empty() &&
                CLAppGroupsOperation::isAcceptableUid(uid->get<std::string>())) {
                CLInitializationExit().setLogFile(uid->get<std::string>());
            }
        } catch (const std::exception& exception) {
            CL_LOG("ログ出力設定例外発生(%s:%s)", exceptionName(exception).c_str(),
                   exception.what());
        }
    }
    CLPlatformLog(
        "The extension received a message (%s) from a script injected into (%s) with userInfo "
        "(%s)",
        messageName.c_str(), page.url().c_str(),
        loggedValue(userInfo).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());

    if (isFolderOperation(messageName)) {
        csvConvGetFolderPath(page, userInfo, messageName);
    } else if (messageName == "GetFolderPathRetry") {
        csvConvGetFolderPathRetry(page, userInfo);
    } else if (messageName == "CsvCheckToXbrl2" || messageName == "CsvCheckToDetailAccountTitle" ||
               messageName == "CsvCheckToDetailAccountTitle2" ||
               messageName == "CsvCheckToAppendedTable" || messageName == "HSCsvCheck2" ||
               messageName == "CsvWrite") {
        csvConvFunction(page, userInfo, messageName);
    } else if (messageName == "CsvConvStartProcess") {
        csvConvStartProcess(page, userInfo, messageName);
    } else if (messageName == "CsvConvEndProcess") {
        csvConvEndProcess(page, userInfo);
    } else if (messageName == "CsvConvPollingProcess") {
        csvConvPollingProcess(page, userInfo);
    } else {
        CL_LOG("想定外のメッセージ受信(%s)", messageName.c_str());
    }
}

void SafariExtensionHandler::answerRefusedMessage(const std::string& messageName,
                                                  CLExtensionPage& page, const Json& userInfo) {
    try {
        std::string operation = messageName;
        if (messageName == "GetFolderPathRetry") {
            operation = textOf(userInfo, "callingId");
        }
        if (operation == "CsvConvStartProcess") {
            page.dispatchMessageToScriptWithName("RecvCsvConvStartProcess", {{"versionNo", ""}});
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
        CL_LOG("拒否したメッセージへの応答例外発生(%s:%s)", exceptionName(exception).c_str(),
               exception.what());
    }
}

void SafariExtensionHandler::csvConvStartProcess(CLExtensionPage& page, const Json& userInfo,
                                                 const std::string& transmissionId) {
    std::optional<CLStoreError> recorded;
    std::optional<CLStoreError> error;
    std::unique_ptr<CLAppGroupsOperation> store;
    std::string versionNo;
    try {
        const auto keys = getSendArgument(transmissionId);
        const auto uid = checkedUid(userInfo);
        if (!uid) {
            recorded = CLStoreError::make();
        }
        if (!recorded) {
            CLInitializationExit().deleteAppGroups(&error);
            if (error) {
                CL_LOG("AppGroup領域内一次ファイル削除失敗(%s)", describe(*error).c_str());
                recorded = error;
            }
        }
        if (!recorded) {
            store = openStore(*uid, recorded);
        }
        if (!recorded) {
            const auto arguments =
                argumentsOf(userInfo, keys.value_or(Keys{}), transmissionId, recorded);
            if (arguments && !arguments->empty()) {
                store->setAppGroupValues(*arguments, &error);
                if (error) {
                    CL_LOG_OP("[%s] AppGroup引数登録失敗(%s)", transmissionId.c_str(),
                              describe(*error).c_str());
                    recorded = error;
                }
            }
        }
        if (!recorded && !requestContainApplication("CsvConvStartProcess", *uid)) {
            CL_LOG("コンテインアプリに初期処理要求失敗");
            recorded = CLStoreError::make();
        }
        if (!recorded) {
            waitForResult(*store, false, &error);
            if (error) {
                CL_LOG("コンテインアプリ応答受信失敗(%s)", describe(*error).c_str());
                recorded = error;
            }
        }
        if (!recorded) {
            const auto version = store->getAppGroupForSingle("versionNo", &error);
            if (error) {
                CL_LOG("AppGroupからの結果取得失敗(%s)", describe(*error).c_str());
                recorded = error;
            } else if (version && version->is_string()) {
                versionNo = version->get<std::string>();
            }
        }
    } catch (const std::exception& exception) {
        CL_LOG("初期処理例外発生(%s:%s)", exceptionName(exception).c_str(), exception.what());
        recorded = CLStoreError::make();
    }
    try {
        page.dispatchMessageToScriptWithName("RecvCsvConvStartProcess",
                                             {{"versionNo", recorded ? "" : versionNo}});
        if (store) {
            clearAfterAnswer(*store);
        }
    } catch (const std::exception& exception) {
        CL_LOG("`csvConvScript.jsに応答送信失敗(%s:%s)", exceptionName(exception).c_str(),
               exception.what());
    }
}

void SafariExtensionHandler::csvConvEndProcess(CLExtensionPage& /*page*/, const Json& userInfo) {
    const auto uid = checkedUid(userInfo);
    if (!uid) {
        return;  // nothing to end: no host URL and no folder for an id we cannot trust
    }
    try {
        if (!requestContainApplication("CsvConvEndProcess", *uid)) {
            CL_LOG("コンテインアプリに終了処理を要求失敗");
        }
    } catch (const std::exception& exception) {
        CL_LOG("終了処理例外発生(%s:%s)", exceptionName(exception).c_str(), exception.what());
    }
    std::optional<CLStoreError> pollingError;
    try {
        std::optional<CLStoreError> error;
        auto store = CLAppGroupsOperation::init(*uid, &error);
        if (store) {
            waitForResult(*store, true, &pollingError);
        }
    } catch (const std::exception& exception) {
        CL_LOG("終了処理例外発生(%s:%s)", exceptionName(exception).c_str(), exception.what());
    }
    CLInitializationExit().exit(*uid);
    if (pollingError) {
        CL_LOG("コンテインアプリ応答受信失敗(%s)", describe(*pollingError).c_str());
    }
}

void SafariExtensionHandler::csvConvGetFolderPath(CLExtensionPage& page, const Json& userInfo,
                                                  const std::string& transmissionId) {
    std::optional<CLStoreError> recorded;
    std::optional<CLStoreError> error;
    std::unique_ptr<CLAppGroupsOperation> store;
    std::optional<std::string> replyName;
    std::string uid;
    Json reply = Json::object();
    try {
        replyName = getReceivingId(transmissionId);
        const auto checked = checkedUid(userInfo);
        if (!checked || !replyName) {
            recorded = CLStoreError::make();
        } else {
            uid = *checked;
        }
        if (!recorded) {
            store = openStore(uid, recorded);
        }
        if (!recorded) {
            store->clearAppGroup(&error);
            if (error) {
                CL_LOG("AppGroup領域クリア失敗(%s)", describe(*error).c_str());
                recorded = error;
            }
        }
        if (!recorded && !requestContainApplication(transmissionId, uid)) {
            CL_LOG("コンテインアプリにディレクトリ参照ダイアログ要求失敗");
            recorded = CLStoreError::make();
        }
        if (!recorded) {
            reply = readFolderReplyWaiting(*store, recorded).value_or(reply);
        }
    } catch (const std::exception& exception) {
        CL_LOG("ディレクトリ参照ダイアログ処理例外発生(%s:%s)", exceptionName(exception).c_str(),
               exception.what());
        recorded = CLStoreError::make();
    }
    try {
        // The host stores its keys together with "result": until "result" is there the host
        // has not answered, and the file is left alone for the next retry.
        const bool complete = reply.contains("result");
        answerFolder(page, replyName.value_or("Recv" + transmissionId), transmissionId, uid, reply,
                     recorded);
        if (store && (complete || recorded)) {
            clearAfterAnswer(*store);
        }
    } catch (const std::exception& exception) {
        CL_LOG("ディレクトリ参照ダイアログ後処理例外発生(%s:%s)", exceptionName(exception).c_str(),
               exception.what());
    }
}

void SafariExtensionHandler::csvConvGetFolderPathRetry(CLExtensionPage& page, const Json& uerInfo) {
    std::optional<CLStoreError> recorded;
    std::unique_ptr<CLAppGroupsOperation> store;
    const std::string callingId = textOf(uerInfo, "callingId");
    std::string replyName = "Recv" + callingId;
    std::string uid;
    Json reply = Json::object();
    try {
        const auto checked = checkedUid(uerInfo);
        // Only a folder request can be asked again; any other name would read another
        // operation's keys under its reply name.
        if (!isFolderOperation(callingId)) {
            logUnexpectedKind(callingId);
            recorded = CLStoreError::make();
        } else {
            replyName = getReceivingId(callingId).value_or(replyName);
        }
        if (!checked) {
            recorded = CLStoreError::make();
        } else {
            uid = *checked;
        }
        if (!recorded) {
            store = openStore(uid, recorded);
        }
        if (!recorded) {
            reply = readFolderReplyWaiting(*store, recorded).value_or(reply);
        }
    } catch (const std::exception& exception) {
        CL_LOG("フォルダ参照ダイアログ結果再取得処理例外発生(%s:%s)",
               exceptionName(exception).c_str(), exception.what());
        recorded = CLStoreError::make();
    }
    try {
        const bool complete = reply.contains("result");
        answerFolder(page, replyName, callingId, uid, reply, recorded);
        if (store && (complete || recorded)) {
            clearAfterAnswer(*store);
        }
    } catch (const std::exception& exception) {
        CL_LOG("フォルダ参照ダイアログ結果再取得後処理例外発生(%s:%s)",
               exceptionName(exception).c_str(), exception.what());
    }
}

void SafariExtensionHandler::answerFolder(CLExtensionPage& page, const std::string& replyName,
                                          const std::string& callingId, const std::string& uid,
                                          const Json& reply,
                                          const std::optional<CLStoreError>& recorded) {
    if (recorded) {
        page.dispatchMessageToScriptWithName(replyName, createErrorInformation(*recorded));
    } else if (!reply.contains("result")) {
        page.dispatchMessageToScriptWithName("RecvGetFolderPathRetry",
                                             {{"callingId", callingId}, {"uid", uid}});
    } else {
        page.dispatchMessageToScriptWithName(replyName, reply);
    }
}

void SafariExtensionHandler::csvConvPollingProcess(CLExtensionPage& /*page*/,
                                                   const Json& /*uerInfo*/) {}

void SafariExtensionHandler::csvConvFunction(CLExtensionPage& page, const Json& userInfo,
                                             const std::string& transmissionId) {
    const char* name = transmissionId.c_str();
    std::optional<CLStoreError> recorded;
    std::optional<CLStoreError> error;
    std::unique_ptr<CLAppGroupsOperation> store;
    std::optional<std::string> replyName;
    Json reply = Json::object();
    try {
        replyName = getReceivingId(transmissionId);
        const auto sendKeys = getSendArgument(transmissionId);
        const auto receiveKeys = getReceiveArgument(transmissionId);
        const auto uid = checkedUid(userInfo);
        if (!uid || !replyName) {
            recorded = CLStoreError::make();
        }
        if (!recorded) {
            store = CLAppGroupsOperation::init(*uid, &error);
            if (!store) {
                CL_LOG_OP("[%s] AppGroupインスタンス生成失敗(%s)", name,
                          describe(error.value_or(CLStoreError::make())).c_str());
                recorded = error.value_or(CLStoreError::make());
            }
        }
        std::optional<Json> arguments;
        if (!recorded) {
            arguments = argumentsOf(userInfo, sendKeys.value_or(Keys{}), transmissionId, recorded);
        }
        if (!recorded) {
            // The previous request's keys go and the arguments come in one rewrite.
            store->replaceAppGroup(*arguments, &error);
            if (error) {
                CL_LOG_OP("[%s] AppGroup引数登録失敗(%s)", name, describe(*error).c_str());
                recorded = error;
            }
        }
        if (!recorded && !requestContainApplication(transmissionId, *uid)) {
            CL_LOG_OP("[%s] コンテインアプリに要求失敗", name);
            recorded = CLStoreError::make();
        }
        if (!recorded) {
            waitForResult(*store, false, &error);
            if (error) {
                CL_LOG_OP("[%s] コンテインアプリ応答受信失敗(%s)", name, describe(*error).c_str());
                recorded = error;
            }
        }
        if (!recorded) {
            const auto values = store->getAppGroup(receiveKeys, &error);
            if (error || !values) {
                CL_LOG_OP("[%s] AppGroupからの結果取得失敗(%s)", name,
                          describe(error.value_or(CLStoreError::make())).c_str());
                recorded = error.value_or(CLStoreError::make());
            } else {
                reply = *values;
            }
        }
        if (!recorded && replyName == "RecvCsvCheckToXbrl2") {
            readNumberedKeys(*store, transmissionId, reply, recorded);
        }
    } catch (const std::exception& exception) {
        CL_LOG_OP("[%s] 例外発生(%s:%s)", name, exceptionName(exception).c_str(), exception.what());
        recorded = CLStoreError::make();
    }
    if (recorded) {
        reply = createErrorInformation(*recorded);
    }
    page.dispatchMessageToScriptWithName(replyName.value_or("Recv" + transmissionId), reply);
    // After the answer, which does not wait for it: the next message is handled only after it.
    if (store) {
        store->clearAppGroup(&error);
        if (error) {
            CL_LOG_OP("[%s] AppGroup領域クリア失敗(%s)", name, describe(*error).c_str());
        }
    }
}

void SafariExtensionHandler::readNumberedKeys(CLAppGroupsOperation& store, const std::string& name,
                                              Json& reply, std::optional<CLStoreError>& recorded) {
    const auto count = reply.find("xbrlCsvFileCount");
    if (count == reply.end() || !count->is_string() || count->get<std::string>().empty()) {
        return;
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
                      describe(error.value_or(CLStoreError::make())).c_str());
            recorded = error.value_or(CLStoreError::make());
            return;
        }
        for (const auto& [key, value] : values->items()) {
            reply[key] = value;
        }
    }
}

void SafariExtensionHandler::waitForResult(CLAppGroupsOperation& store, bool endOfVisit,
                                           CLErrorOut error) {
    if (m_hostWatch) {
        store.setWaitAbandonCheck([this] { return m_hostWatch->hostEnded(); });
    }
    if (endOfVisit) {
        store.checkResponse(m_settings.endPollingInterval, m_settings.endPollingRetry, error);
    } else {
        store.checkResponse(m_settings.pollingInterval, m_settings.pollingRetry, error);
    }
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
        CL_LOG("コンテインアプリ要求送信例外発生(%s:%s)", exceptionName(exception).c_str(),
               exception.what());
        return false;
    }
}

Json SafariExtensionHandler::createErrorInformation(const CLStoreError& error) {
    Json information = Json::object();
    try {
        information["result"] = "E_FAIL";
        information["detailErrorInfo"] = CLAppGroupsOperation::getDetailErrorCode(error);
    } catch (const std::exception& exception) {
        CL_LOG("返却用エラー情報作成例外発生(%s:%s)", exceptionName(exception).c_str(),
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
