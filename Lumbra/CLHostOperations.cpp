/*
 * Runs the folder choice, the single-file CSV checks and the CSV write. Each operation opens the
 * store of its unique id, works inside one try block and writes the outcome back inside a second,
 * so a failure during the work still leads to a stored result. A CLOperationOutcome carries
 * result, detail and any recorded error from the first block to the second. Without a store an
 * operation returns at once, since it has neither arguments nor a place to report to.
 */
#include "CLHostOperations.h"

#include <fcntl.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <quarvel/CLICsvConvXML.h>

#include "CLAppGroupsOperation.h"
#include "CLDirectoryRefer.h"
#include "CLFileAccess.h"
#include "CLFileDescriptor.h"
#include "CLFileRefer.h"
#include "CLFileUrl.h"
#include "CLGrantedFiles.h"
#include "CLHostAccessPolicy.h"
#include "CLHostProtocol.h"
#include "CLHostValues.h"
#include "CLPlatformLog.h"
#include "CLPosixIO.h"
#include "CLResultWriteBack.h"
#include "CLSaveFile.h"

namespace {

// The dialogs return this text in place of a path when the user cancels, and it is passed on
// unchanged as the operation's result.
constexpr const char* kCancelled = "S_FALSE";

// Keeps a missing text apart from an empty one: null against "". The pointer is good only while
// the optional lives unchanged.
const char* orNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

std::optional<CLPlistValue> textValue(const std::optional<std::string>& text) {
    return text ? std::optional<CLPlistValue>(*text) : std::nullopt;
}

// Filled step by step: a cancelled dialog leaves both unset, and a failed bookmark registration
// leaves the folder path set without the file names.
struct FolderChoice {
    std::optional<std::string> folderPath;
    std::optional<std::string> fileNames;
};

// Shows the dialog, then replaces the whole bookmark table with the files of the chosen folder.
// The steps run in that order, and the first failure ends the method with its error recorded in
// outcome.
void chooseFolder(CLAppGroupsOperation& store, int kind, CLOperationOutcome& outcome,
                  FolderChoice& choice) {
    std::vector<std::string> entries;
    const std::string folderUrl =
        CLDirectoryRefer().openDialogWithFiles(std::nullopt, false, std::nullopt, &entries);
    // Checked before the table is cleared, so cancelling keeps the bookmarks of an earlier choice.
    if (folderUrl == kCancelled) {
        outcome.result = kCancelled;
        return;
    }
    // The bookmark table is not flushed to disk here: the result stored next is, with the table.
    std::optional<CLStoreError> error;
    store.clearBookmark(&error, CLDurability::RenamedOnly);
    if (error) {
        CL_LOG("BookMark削除失敗(%s)", CLHostValues::describe(error).c_str());
        outcome.recordError(*error);
        return;
    }
    // As the bookmark keys: a text the page can hold and join with a file name.
    choice.folderPath = CLPathTextFromPath(CLPathFromUrlText(folderUrl));
    // The page joins the folder path and a file name into the bookmark key: keep the folder
    // URL's closing slash.
    if (choice.folderPath->empty() || choice.folderPath->back() != '/') {
        choice.folderPath->push_back('/');
    }
    const std::string joined = store.registBookmarkFromUrlList(
        entries, CLHostProtocol::kFileNameSeparator, &error, CLDurability::RenamedOnly);
    if (error) {
        CL_LOG("BookMark一括登録失敗(%s)", CLHostValues::describe(error).c_str());
        outcome.recordError(*error);
        return;
    }
    outcome.result = "S_OK";
    // The files are registered for either kind. A kind other than 0 reports the names as "", which
    // is a stored empty text and not a missing value.
    choice.fileNames = kind == 0 ? joined : "";
}

// The number is a SingleCheck cast to int by runSingleCheck(), so these cases depend on the values
// of that enumeration. Anything but 0 and 1 goes to the appended-table check.
std::unique_ptr<CLICsvConvResultXML> callCheck(const char* path, const char* styleVersion,
                                               int check) {
    CLICsvConvXML library;
    switch (check) {
        case 0:
            return library.CsvCheckToDetailAccountTitle(path, styleVersion);
        case 1:
            return library.CsvCheckToDetailAccountTitle2(path, styleVersion);
        default:
            return library.CsvCheckToAppendedTable(path, styleVersion);
    }
}

// The library's code for a file that could not be written.
constexpr const char* kWriteFailedDetail = "0000-00000-HCL9940E";
// The text comes from the data file (at most 64 MB); its Windows-31J form is never longer.
constexpr size_t kMaxWrittenBytes = size_t{64} << 20;

// The conversion library writes the text into a new file of the host's own (in <uid>/Temp, under
// the chosen file's name); only when that succeeded does the chosen file get the bytes, through
// the folder held since the choice. A failure of either leaves the chosen file as it was.
void writeThroughOwnCopy(CLAppGroupsOperation& store, const std::string& path,
                         const char* writeData, CLOperationOutcome& outcome) {
    std::string reason;
    auto target = CLSaveFile::hold(path, &reason);
    // Each step hands an empty value to the next: no held target gives no folder, no folder gives
    // no copy path, and that gives descriptor -1. All of these failures therefore end in the one
    // check below.
    const std::string folder =
        target ? CLFileAccess::createDirectory(store.getAppGroupFullPath(), "Temp") : "";
    const std::string copy = folder.empty() ? "" : folder + "/" + target->name();
    // The copy has to exist before the library runs, because OwnFiles grants a file as it is at
    // that moment. Creating it here also fixes its mode at 0600.
    const CLFileDescriptor created(
        copy.empty()
            ? -1
            : ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!created.valid()) {
        CL_LOG("ファイル書き込みに失敗(%s)", target ? copy.c_str() : reason.c_str());
        outcome.result = "E_FAIL";
        outcome.detail = kWriteFailedDetail;
        return;
    }
    std::unique_ptr<CLICsvConvResultXML> record;
    {
        // The inner block limits the grant to the library call: the copy is revoked before the
        // host reads it back.
        CLHostAccessPolicy::OwnFiles ownCopy;
        ownCopy.add(copy);
        record = CLICsvConvXML().CsvWrite(copy.c_str(), writeData);
    }
    // The library's own result and detail stand unless the replacement below fails. With a result
    // other than "S_OK" the chosen file is not touched.
    outcome.result = record->Result;
    outcome.detail = record->DetailErrorInfo;
    std::string bytes;
    bool replaced = false;
    if (outcome.result == "S_OK") {
        // Opened anew, since the descriptor that created the copy is write-only.
        const CLFileDescriptor written(::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // The order of the conditions matters: replace() is reached only after the copy was opened
        // and read back, so a failed read never puts partial bytes into the chosen file.
        replaced = written.valid() && CLPosixIO::readAll(written.get(), kMaxWrittenBytes, &bytes) &&
                   target->replace(bytes, &reason);
        if (!replaced) {
            CL_LOG("ファイル書き込みに失敗(%s)", reason.c_str());
            outcome.result = "E_FAIL";
            outcome.detail = kWriteFailedDetail;
        }
    }
    std::error_code ec;
    // Takes the copy away after success and failure alike. An error is ignored, because the next
    // createDirectory() removes whatever is left under this name before it makes the folder again.
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

// Both kinds open the same dialog and store the same keys; only the file names reported back
// differ.
void CLHostOperations::getFolderPath(const std::string& uid, int kind) {
    const auto store = CLResultWriteBack::openStore(uid);
    if (!store) {
        return;
    }
    CLOperationOutcome outcome;
    FolderChoice choice;
    try {
        chooseFolder(*store, kind, outcome, choice);
    } catch (const std::exception& e) {
        CL_LOG("ディレクトリ参照ダイアログ例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(),
               e.what());
        // An exception carries no store error of its own, so a general one is recorded in its
        // place.
        outcome.recordError(CLStoreError::make());
    }
    try {
        // Comes before the write-back, so that an error recorded during the work is taken into the
        // outcome before detail and result are stored.
        outcome.applyRecordedError();
        CLResultWriteBack writeBack(*store, outcome);
        // Written whatever the result. After a failed registration the folder path is stored while
        // the file names are passed on as missing.
        writeBack.store(CLHostProtocol::kFolderPath, textValue(choice.folderPath));
        writeBack.store(CLHostProtocol::kFileName, textValue(choice.fileNames));
        writeBack.storeDetailAndResult();
    } catch (const std::exception& e) {
        CL_LOG("ディレクトリ参照ダイアログ処理結果登録 例外発生(%s:%s)",
               CLHostValues::exceptionName(e).c_str(), e.what());
    }
}

void CLHostOperations::csvCheckToDetailAccountTitle(const std::string& uid, int kind) {
    runSingleCheck(uid,
                   kind == 0 ? SingleCheck::DetailAccountTitle : SingleCheck::DetailAccountTitle2);
}

void CLHostOperations::csvCheckToAppendedTable(const std::string& uid) {
    runSingleCheck(uid, SingleCheck::AppendedTable);
}

// Shared by the three checks: reads the file path and style version, starts access through the
// bookmark, calls the library, ends the access and writes back conformity, detail and result. A
// recorded error skips the remaining steps of the work but not the write-back.
void CLHostOperations::runSingleCheck(const std::string& uid, SingleCheck check) {
    const bool appended = check == SingleCheck::AppendedTable;
    const char* exceptionLog = appended
                                   ? "%s[%d] 「法人税申告書別表CSVファイル検証」例外発生(%s:%s)"
                                   : "%s[%d] 「勘定科目内訳明細書CSVファイル検証」例外発生(%s:%s)";
    const char* writeBackLog =
        appended ? "%s[%d] 「法人税申告書別表CSVファイル検証」処理結果登録 例外発生(%s:%s)"
                 : "%s[%d] 「勘定科目内訳明細書CSVファイル検証」処理結果登録 例外発生(%s:%s)";

    const auto store = CLResultWriteBack::openStore(uid);
    if (!store) {
        return;
    }
    CLOperationOutcome outcome;
    // Stays 0 when the library was not reached, and also for DetailAccountTitle, whose conformity
    // is not taken over. A stored 0 therefore has to be read together with the result.
    long conformity = 0;
    try {
        std::optional<CLStoreError> error;
        std::optional<std::string> filePath;
        std::optional<std::string> styleVersion;
        filePath = CLHostValues::optionalText(
            store->getAppGroupForSingle(CLHostProtocol::kFilePath, &error));
        // Skipped after a failed first read, so the error of that read is the one recorded.
        if (!error) {
            styleVersion = CLHostValues::optionalText(
                store->getAppGroupForSingle(CLHostProtocol::kStyleVersion, &error));
        }
        if (error) {
            CL_LOG("AppGroupからの引数取得失敗(%s)", CLHostValues::describe(error).c_str());
            outcome.recordError(*error);
        }
        std::string accessPath;
        if (!outcome.failed()) {
            // The stored file path serves as the bookmark key. It has to be the same text that is
            // passed to readBookmarkEnd() below.
            accessPath = store->readBookmarkStart(filePath.value_or(""), &error);
            if (error) {
                CL_LOG("AppGroupのBookMarkアクセス開始に失敗(%s)",
                       CLHostValues::describe(error).c_str());
                outcome.recordError(*error);
            }
        }
        if (!outcome.failed()) {
            // An empty access path without an error means that no bookmark access was started. The
            // library then gets the stored path itself, or null when none was stored.
            const char* path = accessPath.empty() ? orNull(filePath) : accessPath.c_str();
            const auto record = callCheck(path, orNull(styleVersion), static_cast<int>(check));
            outcome.result = record->Result;
            outcome.detail = record->DetailErrorInfo;
            if (check != SingleCheck::DetailAccountTitle) {
                conformity = static_cast<long>(record->Conformity);
            }
            // Ends only an access that was started, which a non-empty access path shows.
            if (!accessPath.empty()) {
                store->readBookmarkEnd(filePath.value_or(""), &error);
                if (error) {
                    CL_LOG("AppGroupのBookMarkアクセス終了に失敗(%s)",
                           CLHostValues::describe(error).c_str());
                    outcome.recordError(*error);
                }
            }
        }
    } catch (const std::exception& e) {
        CLPlatformLog(exceptionLog, __FILE_NAME__, __LINE__, CLHostValues::exceptionName(e).c_str(),
                      e.what());
        outcome.recordError(CLStoreError::make());
    }
    try {
        outcome.applyRecordedError();
        CLResultWriteBack writeBack(*store, outcome);
        // Stored as decimal text, and also after a failure, when it is usually the initial 0.
        writeBack.store(CLHostProtocol::kConformity,
                        CLPlistValue(CLHostValues::decimal(conformity)));
        writeBack.storeDetailAndResult();
    } catch (const std::exception& e) {
        CLPlatformLog(writeBackLog, __FILE_NAME__, __LINE__, CLHostValues::exceptionName(e).c_str(),
                      e.what());
    }
}

void CLHostOperations::csvWrite(const std::string& uid) {
    const auto store = CLResultWriteBack::openStore(uid);
    if (!store) {
        return;
    }
    CLOperationOutcome outcome;
    try {
        std::optional<CLStoreError> error;
        // Passing no key fetches the whole group, so the text and the default file name come from
        // the same read.
        const auto arguments = store->getAppGroup(std::nullopt, &error);
        if (error || !arguments) {
            CL_LOG("AppGroupからの引数取得失敗(%s)", CLHostValues::describe(error).c_str());
            // A read may give neither arguments nor an error; a general error then stands in.
            outcome.recordError(error.value_or(CLStoreError::make()));
        } else {
            const auto writeData = CLHostValues::optionalText(
                CLHostValues::member(*arguments, CLHostProtocol::kWriteData));
            const auto defaultFileName = CLHostValues::optionalText(
                CLHostValues::member(*arguments, CLHostProtocol::kDefaultFileName));
            const std::string path = CLFileRefer().openSaveFileDialog(defaultFileName);
            // Cancelling ends the work before any folder or file is made, with "S_FALSE" as the
            // result.
            if (path == kCancelled) {
                outcome.result = kCancelled;
            } else {
                // The library writes into the host's own copy; the chosen file is replaced
                // from it only when the whole text was converted and written.
                CLGrantedFiles::revoke(path);
                // The dialog's grant on the chosen file was revoked just before, so this write
                // relies on the grant that OwnFiles gives the copy. A missing text reaches the
                // library as null.
                writeThroughOwnCopy(*store, path, orNull(writeData), outcome);
            }
        }
    } catch (const std::exception& e) {
        CL_LOG("「CSV書込」例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(), e.what());
        outcome.recordError(CLStoreError::make());
    }
    try {
        outcome.applyRecordedError();
        // Only detail and result go back; the path chosen in the dialog is not reported.
        CLResultWriteBack(*store, outcome).storeDetailAndResult();
    } catch (const std::exception& e) {
        CL_LOG("「CSV書込」処理結果登録 例外発生(%s:%s)", CLHostValues::exceptionName(e).c_str(),
               e.what());
    }
}
