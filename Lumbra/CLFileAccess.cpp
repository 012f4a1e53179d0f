#include "CLFileAccess.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace fs = std::filesystem;

namespace {

std::string withoutClosingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string parentFolder(const std::string& path) {
    const std::string trimmed = withoutClosingSlashes(path);
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    const auto ua = icu::UnicodeString::fromUTF8(a);
    const auto ub = icu::UnicodeString::fromUTF8(b);
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace

std::string CLFileAccess::lastPathComponent(const std::string& path) {
    const std::string trimmed = withoutClosingSlashes(path);
    if (trimmed == "/") {
        return trimmed;
    }
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string CLFileAccess::appendPathComponent(const std::string& folder,
                                              const std::string& component) {
    const std::string base = withoutClosingSlashes(folder);
    if (base.empty()) {
        return component;
    }
    return base == "/" ? "/" + component : base + "/" + component;
}

bool CLFileAccess::isDirectoryExist(const std::string& path, bool isFilePath) {
    std::error_code error;
    return fs::is_directory(isFilePath ? parentFolder(path) : path, error);
}

bool CLFileAccess::isFileExist(const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool CLFileAccess::isFileReadable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

bool CLFileAccess::isFileAvailable(const std::string& folder, const std::string& path) {
    return equalIgnoringCase(appendPathComponent(folder, lastPathComponent(path)), path);
}

bool CLFileAccess::copyFile(const std::string& targetFolder, const std::string& srcPath) {
    try {
        std::error_code error;
        const std::string target = appendPathComponent(targetFolder, lastPathComponent(srcPath));
        return fs::copy_file(srcPath, target, fs::copy_options::none, error) && !error;
    } catch (...) {
        return false;
    }
}

std::string CLFileAccess::createDirectory(const std::string& parent, const std::string& name) {
    try {
        const std::string folder = appendPathComponent(parent, name);
        std::error_code error;
        // remove_all does not follow a symbolic link planted in place of the folder.
        fs::remove_all(folder, error);
        if (error) {
            return "";
        }
        fs::create_directories(folder, error);
        if (error || !fs::is_directory(folder, error)) {
            return "";
        }
        return folder;
    } catch (...) {
        return "";
    }
}
