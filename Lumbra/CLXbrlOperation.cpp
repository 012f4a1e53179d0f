/*
 * Runs the check in two stages that share an outcome and an XbrlCall. The first stage reads the
 * arguments from the visit's store, narrows the bookmarked paths to those of the folder, copies
 * them and calls the conversion library. Its steps report failure through the outcome or an empty
 * optional, and a failed step ends the stage before the library is called. The second stage runs
 * in either case and stores the file count, the values of each file and the final result.
 */
#include "CLXbrlOperation.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <quarvel/CLICsvConvXML.h>

#include "CLAppGroupsOperation.h"
#include "CLFileAccess.h"
#include "CLHostAccessPolicy.h"
#include "CLHostProtocol.h"
#include "CLHostValues.h"
#include "CLPlatformLog.h"
#include "CLResultWriteBack.h"

namespace {

// Carries the arguments into the check and the library's record out of it. A null record means
// that the library was not reached or did not return.
struct XbrlCall {
    std::optional<std::string> folderPath;
    std::optional<std::string> styleVersion;
    std::unique_ptr<CLICsvConvXbrlResultXML> record;
};

// Gives nothing back to the caller: either kind of failure is recorded in the outcome, which
// runCheck then asks.
void readArguments(CLAppGroupsOperation& store, CLOperationOutcome& outcome, XbrlCall& call) {
    std::optional<CLStoreError> error;
    call.folderPath =
        CLHostValues::optionalText(store.getAppGroupForSingle(CLHostProtocol::kFolderPath, &error));
    // Skipped after a failed first read, so that `error` still holds that failure for the log and
    // the record below.
    if (!error) {
        call.styleVersion = CLHostValues::optionalText(
            store.getAppGroupForSingle(CLHostProtocol::kStyleVersion, &error));
    }
    if (error) {
        CL_LOG("AppGroupからの引数取得失敗(%s)", CLHostValues::describe(error).c_str());
        outcome.recordError(*error);
    } else if (call.folderPath.value_or("").empty()) {
        // Reached for a missing folder path as well as for an empty one. A missing style version
        // is no error and goes to the library as null.
        CL_LOG("フォルダパスが設定されていない");
        outcome.recordError(CLStoreError::make());
    }
}

// The bookmarked files that lie directly in the folder (letter case ignored).
std::optional<std::vector<std::string>> filesOfFolder(CLAppGroupsOperation& store,
                                                      const std::string& folder,
                                                      CLOperationOutcome& outcome) {
    std::optional<CLStoreError> error;
    const auto paths = store.getBookmarkPathList(&error);
    if (error) {
        CL_LOG("AppGroupからのファイルパスリスト取得失敗(%s)",
               CLHostValues::describe(error).c_str());
        outcome.recordError(*error);
        // No list at all stops the check, while an empty list is a valid answer and leads to zero
        // copies.
        return std::nullopt;
    }
    std::vector<std::string> kept;
    for (const auto& path : paths) {
        if (CLFileAccess::isFileAvailable(folder, path)) {
            kept.push_back(path);
        }
    }
    return kept;
}

// Copies what it can, each copy granted to the library while `copies` lives; returns the
// number of copies, or none when bookmark access could not be started (the check is then not
// run).
std::optional<int> copyFiles(CLAppGroupsOperation& store, const std::vector<std::string>& paths,
                             const std::string& copyFolder, CLOperationOutcome& outcome,
                             CLHostAccessPolicy::OwnFiles& ownCopies) {
    int copies = 0;
    for (const auto& path : paths) {
        std::optional<CLStoreError> error;
        const std::string accessPath = store.readBookmarkStart(path, &error);
        if (error) {
            CL_LOG("AppGroupのBookMarkアクセス開始に失敗(%s)",
                   CLHostValues::describe(error).c_str());
            outcome.recordError(*error);
            // One failed start gives up the remaining files too, whereas an empty access path or a
            // failed copy skips just that file.
            return std::nullopt;
        }
        if (accessPath.empty()) {
            continue;
        }
        // Tested from left to right, so a copy is tried only for an existing, readable file. A
        // file that fails here is left out of the count without an error: of three files with one
        // unreadable, 2 is returned.
        if (CLFileAccess::isFileExist(accessPath) && CLFileAccess::isFileReadable(accessPath) &&
            CLFileAccess::copyFile(copyFolder, accessPath)) {
            // The copy keeps the name of its source, so the path to grant is the copy folder plus
            // the last component of the access path.
            ownCopies.add(CLFileAccess::appendPathComponent(
                copyFolder, CLFileAccess::lastPathComponent(accessPath)));
            ++copies;
        }
        // A copy that outlives the access is the host's own file; a failed end is only logged.
        store.readBookmarkEnd(path, &error);
        if (error) {
            CL_LOG("AppGroupのBookMarkアクセス終了に失敗(%s)",
                   CLHostValues::describe(error).c_str());
        }
    }
    return copies;
}

void runCheck(CLAppGroupsOperation& store, CLOperationOutcome& outcome, XbrlCall& call) {
    readArguments(store, outcome, call);
    if (outcome.failed()) {
        return;
    }
    // The folder path has a value here, because readArguments records an error for a missing one.
    const auto paths = filesOfFolder(store, *call.folderPath, outcome);
    if (!paths) {
        return;
    }
    // An existing folder of this name is emptied, so copies of an earlier check do not mix with
    // the new ones.
    const std::string copyFolder = CLFileAccess::createDirectory(store.getAppGroupFullPath(),
                                                                 CLXbrlOperation::kCopyFolderName);
    if (copyFolder.empty()) {
        CL_LOG("機能拡張アクセス用Tempディレクトリの作成失敗");
        outcome.recordError(CLStoreError::make());
        return;
    }
    // Only the copies are granted, not the folder: anything else put into it stays unseen.
    CLHostAccessPolicy::OwnFiles ownCopies;
    // The grants are owned by this function and not by copyFiles, because they must last until the
    // library has read the copies.
    const auto copies = copyFiles(store, *paths, copyFolder, outcome, ownCopies);
    if (!copies) {
        return;
    }
    // With two copies the library gets the copy folder; with none it gets the caller's own folder
    // path, for which no grant is added here.
    const std::string checkedFolder = *copies > 0 ? copyFolder : *call.folderPath;
    call.record = CLICsvConvXML().CsvCheckToXbrl2(
        checkedFolder.c_str(), call.styleVersion ? call.styleVersion->c_str() : nullptr);
    outcome.result = call.record->Result;
    outcome.detail = call.record->DetailErrorInfo;
}

// The library's arrays may be shorter than its file count: index 2 of a two-element array gives
// "". The index must not be negative, which is not checked.
std::string element(const std::vector<std::string>& values, long index) {
    return index < static_cast<long>(values.size()) ? values[static_cast<size_t>(index)] : "";
}

// The nine numbered keys of every file.
void storeFileValues(CLResultWriteBack& writeBack, const CLICsvConvXbrlResultXML& record,
                     long count) {
    // Keys count from 1 and arrays from 0: the second file is read at index 1 and stored under
    // keys ending in "2".
    for (long n = 1; n <= count; ++n) {
        const long i = n - 1;
        const std::string number = CLHostValues::decimal(n);
        const std::pair<const char*, std::string> values[] = {
            {CLHostProtocol::kCsvFileName, element(record.CsvFileNameArray, i)},
            {CLHostProtocol::kCheckResult, element(record.CheckResultArray, i)},
            {CLHostProtocol::kXbrlType, element(record.XbrlTypeArray, i)},
            {CLHostProtocol::kStyleVersion, element(record.StyleVersionArray, i)},
            {CLHostProtocol::kCorporateName, element(record.CorporateNameArray, i)},
            {CLHostProtocol::kFiscalYearFrom, element(record.FiscalYearFromArray, i)},
            {CLHostProtocol::kFiscalYearTo, element(record.FiscalYearToArray, i)},
            {CLHostProtocol::kGenericCSV, element(record.GenericCSVArray, i)},
            {CLHostProtocol::kDetailErrorInfo, element(record.DetailErrorInfoArray, i)},
        };
        for (const auto& [base, value] : values) {
            writeBack.store(base + number, CLPlistValue(value));
        }
    }
}

}  // namespace

// Checking and storing have separate try blocks, so an exception during the check is recorded as a
// failure and the storing still takes place.
void CLXbrlOperation::csvCheckToXbrl(const std::string& uid, int /*kind*/) {
    std::optional<CLStoreError> error;
    const auto store = CLResultWriteBack::openStore(uid);
    CLOperationOutcome outcome;
    XbrlCall call;
    try {
        runCheck(*store, outcome, call);
    } catch (const std::exception& e) {
        CL_LOG("「財務諸表CSVファイル検証」例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(),
               e.what());
        outcome.recordError(CLStoreError::make());
    }
    try {
        outcome.applyRecordedError();
        // Without a record the count is 0, so a count of 1 or more also proves that the record may
        // be dereferenced below.
        const long count = call.record ? static_cast<long>(call.record->XbrlCsvFileCount) : 0;
        CLResultWriteBack writeBack(*store, outcome);
        writeBack.store(CLHostProtocol::kXbrlCsvFileCount,
                        CLPlistValue(CLHostValues::decimal(count)));
        if (count >= 1) {
            storeFileValues(writeBack, *call.record, count);
        }
        writeBack.storeDetailAndResult();
    } catch (const std::exception& e) {
        CL_LOG("「財務諸表CSVファイル検証」処理結果登録 例外発生(%s:%s)",
               CLHostValues::exceptionName(e).c_str(), e.what());
    }
}
