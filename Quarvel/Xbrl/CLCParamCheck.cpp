/*
 * Checks the parameters of a call in a fixed order and stops at the first failure: the file or
 * folder, then the resource folder with the version in its INI file, then the style version. A
 * failure is reported through CLCUtility, and the boolean result only says whether the call may go
 * on. The path and file checks return an outcome number, which CheckInputCSVFile turns into an
 * error code through a map. kUnexpected has no code there because its error is reported where it
 * arises.
 */
#include "CLCParamCheck.h"

#include <strings.h>

#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCPublicFunction.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCParamCheck";
constexpr const char* kEitherFileOrFolder =
    "財務諸表CSVはファイルまたはフォルダのいずれかを設定してください。";

void Log(int64_t line, const char* function, const char* message) {
    CLCLog::OutputLog(kSource, line, function, message);
}
}  // namespace

// The member is a reference to the one map of the process, so creating a checker copies nothing
// and the map outlives it.
CLCParamCheck::CLCParamCheck() : m_mapOutcomeCodes(OutcomeCodes()) {}

const std::map<int, std::string>& CLCParamCheck::OutcomeCodes() {
    // Never destroyed: a check may still run while the process exits.
    static const auto* codes = new std::map<int, std::string>{{kEmptyPath, "HCL9000E"},
                                                              {kBadExtension, "HCL9370E"},
                                                              {kNoFile, "HCL9230E"},
                                                              {kUnreadable, "HCL9230E"},
                                                              {kEmptyFile, "HCL9230E"}};
    return *codes;
}

bool CLCParamCheck::ParamCheckOfCheckMethod2(const std::string& file, const std::string& folder,
                                             const std::string& styleVersion) {
    // The style version is reported as parameter 4 although it is the third argument here: number
    // 3 stands for the resource folder, which the caller does not pass.
    return ParamCheck2(file, folder, styleVersion, {1, 2, 3, 4});
}

// paramNumbers needs at least four entries, since they are read by position without a check of the
// size.
bool CLCParamCheck::ParamCheck2(const std::string& file, const std::string& folder,
                                const std::string& styleVersion,
                                const std::vector<int>& paramNumbers) {
    constexpr const char* kFunction = "ParamCheck2";
    if (!file.empty()) {
        // A file and a folder together give HCL8280E, neither of them gives HCL9000E, and both
        // cases are reported under the file's parameter number.
        if (!folder.empty()) {
            CLCUtility::AddParamErrorInfoDefinition(paramNumbers[0], "HCL8280E");
            Log(__LINE__, kFunction, kEitherFileOrFolder);
            return false;
        }
        if (!CheckInputCSVFile(paramNumbers[0], file, {"csv"}, m_mapOutcomeCodes)) {
            Log(__LINE__, kFunction, "財務諸表CSVファイルのチェックでエラーが検出されました。");
            return false;
        }
    } else {
        if (folder.empty()) {
            CLCUtility::AddParamErrorInfoDefinition(paramNumbers[0], "HCL9000E");
            Log(__LINE__, kFunction, kEitherFileOrFolder);
            return false;
        }
        if (!CheckExistsFolder(paramNumbers[1], folder)) {
            Log(__LINE__, kFunction,
                "財務諸表CSV格納先フォルダのチェックでエラーが検出されました。");
            return false;
        }
        std::vector<std::string> files;
        // The result is not needed: a failed listing empties files, so it ends in the branch
        // below. The error list then gets the generic error as well as HCL9970E.
        GetFileNameList(folder, files);
        if (files.empty()) {
            CLCUtility::AddParamErrorInfoDefinition(paramNumbers[1], "HCL9970E");
            return false;
        }
    }
    const std::string resourceFolder = CLCPublicFunction::GetBundlePath(xbrl::kResourceFolderId);
    // A version read from the folder's INI file shows that the folder is there: the folder is
    // looked at on its own only when no version is read.
    const std::string version = resourceFolder.empty()
                                    ? std::string()
                                    : CLCPublicFunction::GetInifileString(
                                          resourceFolder, "Lumbra.ini", "Report", "version");
    // An empty bundle path also comes here, since no version was read for it, and
    // CheckExistsFolder reports it as HCL9950E.
    if (version.empty() && !CheckExistsFolder(paramNumbers[2], resourceFolder)) {
        Log(__LINE__, kFunction,
            "プロパティファイル格納先フォルダのチェックでエラーが検出されました。");
        return false;
    }
    // The folder exists but gave no version. No parameter of the caller is at fault, so the
    // generic error is reported.
    if (version.empty()) {
        CLCUtility::AddOtherExceptionErrorInfo();
        Log(__LINE__, kFunction, "iniファイルのバージョン取得に失敗しました。");
        return false;
    }
    // The versions are compared as text, so "1.0" and "1.00" do not match.
    if (styleVersion == version) {
        return true;
    }
    CLCUtility::AddParamErrorInfoDefinition(paramNumbers[3], "HCL9250E");
    Log(__LINE__, kFunction, "様式のバージョンとiniファイルのバージョンが一致していません。");
    return false;
}

bool CLCParamCheck::CheckInputCSVFile(int paramNumber, const std::string& path,
                                      const std::vector<std::string>& extensions,
                                      const std::map<int, std::string>& outcomeCodes) {
    try {
        // Both checks run, in this order, before the loop looks at either outcome. A missing file
        // with a wrong extension gives 2 and 3, and only the code for 2 is reported, because the
        // first outcome with a code ends the loop.
        for (const int outcome : {CheckPathString(path, extensions), CheckFile(path)}) {
            if (outcome == kUnexpected) {
                return false;
            }
            // An outcome without an entry counts as passed, so a caller with its own map must list
            // each outcome it wants refused.
            const auto code = outcomeCodes.find(outcome);
            if (code != outcomeCodes.end()) {
                CLCUtility::AddParamErrorInfoDefinition(paramNumber, code->second);
                return false;
            }
        }
        return true;
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        Log(__LINE__, "CheckInputCSVFile", xbrl::kUnexpectedException);
        return false;
    }
}

int CLCParamCheck::CheckPathString(const std::string& path,
                                   const std::vector<std::string>& extensions) {
    try {
        if (path.empty()) {
            return kEmptyPath;
        }
        const std::string extension = CLCMacOSNative::getPathExtension(path);
        for (const auto& allowed : extensions) {
            // Case is ignored, so the extension "CSV" matches an allowed "csv".
            if (strcasecmp(extension.c_str(), allowed.c_str()) == 0) {
                return kPassed;
            }
        }
        return kBadExtension;
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        Log(__LINE__, "CheckPathString", xbrl::kUnexpectedException);
        return kUnexpected;
    }
}

int CLCParamCheck::CheckFile(const std::string& path) {
    constexpr const char* kFunction = "CheckFile";
    if (path.empty()) {
        CLCUtility::AddOtherExceptionErrorInfo();
        Log(__LINE__, kFunction, xbrl::kUnexpectedException);
        return kUnexpected;
    }
    // One look at the file tells whether it is there (and no folder) and how large it is.
    const uint64_t size = CLCMacOSNative::getSizeOfFile(path);
    // The marker for a missing file comes back in place of a size, so it is tested before the size
    // is used as a number. This and the next two failures share one error code in OutcomeCodes;
    // the log message tells them apart.
    if (size == CLCMacOSNative::kNoFileSize) {
        Log(__LINE__, kFunction, "CSVファイルが存在しません。");
        return kNoFile;
    }
    // Asked before the test for size 0, so an empty file that cannot be read counts as unreadable.
    if (!CLCMacOSNative::pathFileIsRead(path)) {
        Log(__LINE__, kFunction, "CSVファイルリードエラーが発生しました。");
        return kUnreadable;
    }
    if (size == 0) {
        Log(__LINE__, kFunction, "CSVファイルにデータがありません。");
        return kEmptyFile;
    }
    return kPassed;
}

bool CLCParamCheck::CheckExistsFolder(int paramNumber, const std::string& folder) {
    if (folder.empty()) {
        CLCUtility::AddParamErrorInfoDefinition(paramNumber, "HCL9950E");
        return false;
    }
    if (!CLCMacOSNative::pathDirectoryExists(folder, false)) {
        CLCUtility::AddParamErrorInfoDefinition(paramNumber, "HCL9240E");
        return false;
    }
    return true;
}

bool CLCParamCheck::GetFileNameList(const std::string& folder, std::vector<std::string>& files) {
    if (CLCMacOSNative::getFilesUnderFolder(folder, files)) {
        return true;
    }
    // Whatever a failed listing left in files is dropped, so that a partial list is not taken for
    // the whole folder.
    files.clear();
    CLCUtility::AddOtherExceptionErrorInfo();
    Log(__LINE__, "GetFileNameList", xbrl::kUnexpectedException);
    return false;
}
