/*
 * Runs the dialogs for opening and for saving a file and grants access to the file the user picks.
 * The backend's URL is decoded to a path, and the path is recorded with CLGrantedFiles before the
 * result goes back. The open dialog returns the URL and hands the path out through filePath; the
 * save dialog returns the path itself. Cancel, failure and exceptions end as kCancelValue in both,
 * and the log tells them apart.
 */
#include "CLFileRefer.h"

#include <filesystem>

#include "CLDialogBackend.h"
#include "CLFileUrl.h"
#include "CLGrantedFiles.h"
#include "CLPlatformLog.h"

namespace {

// Why a file cannot be saved at path: its folder is missing, or a folder is there. "" when it
// can.
std::string whyUnusableForSaving(const std::string& path) {
    if (path.empty())
        return "invalid path";
    std::error_code ec;
    const std::filesystem::path file(path);
    // A bare name such as "a.txt" has an empty parent path and is refused here, so path needs a
    // folder part. With ec, a folder that cannot be examined also counts as missing.
    if (!std::filesystem::is_directory(file.parent_path(), ec))
        return file.parent_path().string() + ": no such folder";
    if (std::filesystem::is_directory(file, ec))
        return path + ": is a folder";
    return {};
}

}  // namespace

std::string CLFileRefer::openFileDialog(const std::optional<std::string>& startFolder,
                                        const std::optional<std::vector<std::string>>& fileTypes,
                                        std::string* filePath) {
    try {
        CLDialogRequest request;
        request.kind = CLDialogRequest::Kind::OpenFile;
        request.title = "ファイルを選択";
        request.startFolder = startFolder;
        request.fileTypes = fileTypes;
        const CLDialogAnswer answer = CLDialogBackend::choose()->run(request);
        switch (answer.response) {
            case CLDialogAnswer::Response::Ok: {
                const std::string path = CLPathFromUrlText(answer.url);
                // filePath may be null; it is written only after OK, so after a cancel it keeps
                // its old value.
                if (filePath)
                    *filePath = path;
                CLGrantedFiles::grant(path);
                return answer.url;
            }
            case CLDialogAnswer::Response::Cancel:
                CL_LOG("キャンセルボタン押下");
                return kCancelValue;
            case CLDialogAnswer::Response::Failed:
                break;
        }
        CL_LOG("ファイル選択ダイアログ処理に失敗");
    } catch (const std::exception& e) {
        CL_LOG("ファイル選択ダイアログ処理に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
    }
    return kCancelValue;
}

std::string CLFileRefer::openSaveFileDialog(const std::optional<std::string>& proposedName) {
    try {
        CLDialogRequest request;
        request.kind = CLDialogRequest::Kind::SaveFile;
        request.title = "名前を付けて保存";
        request.proposedName = proposedName;
        const CLDialogAnswer answer = CLDialogBackend::choose()->run(request);
        if (answer.response == CLDialogAnswer::Response::Cancel) {
            CL_LOG("キャンセルボタンが押下");
            return kCancelValue;
        }
        if (answer.response != CLDialogAnswer::Response::Ok) {
            CL_LOG("ファイル保存ダイアログ処理に失敗");
            return kCancelValue;
        }
        CL_LOG("ファイル保存先パス(%s)", answer.url.c_str());
        const std::string path = CLPathFromUrlText(answer.url);
        CLPlatformLog("%s%s", "writeFilePath:", path.c_str());

        // The chosen file is left as it is: the caller replaces it once its new contents are
        // ready, so a write that fails never costs the old contents.
        const std::string unusable = whyUnusableForSaving(path);
        if (!unusable.empty()) {
            CL_LOG("ファイル保存ダイアログ処理に失敗(%s)", unusable.c_str());
            return kCancelValue;
        }
        // A new file does not exist yet, so its grant carries no identity: isGranted accepts the
        // path, but openGranted refuses it until it is granted again with the file in place.
        CLGrantedFiles::grant(path);
        return path;
    } catch (const std::exception& e) {
        CL_LOG("ファイル保存ダイアログ処理に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
        return kCancelValue;
    }
}
