/*
 * Splits and joins paths as plain text, tests files, and does two things that change the disk:
 * copying a granted file and making a private folder afresh. The text helpers drop closing slashes
 * first, so "/a/b/" and "/a/b" give the same answers. The tests take an error code instead of
 * throwing, and the two disk operations catch whatever is thrown inside them.
 */
#include "CLFileAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "CLFileDescriptor.h"
#include "CLGrantedFiles.h"
#include "CLPosixIO.h"
#include "CLPrivateFolder.h"

namespace fs = std::filesystem;

namespace {

// Stops at one character, so "/" and "///" both give "/" and the root is never turned into an
// empty path.
std::string withoutClosingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// "/a/b/" gives "/a", "/x" gives "/", and a bare name such as "x" gives ".", the working folder.
std::string parentFolder(const std::string& path) {
    const std::string trimmed = withoutClosingSlashes(path);
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// Copies to the end of `from`; false on the first failure.
bool copyContents(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = CLPosixIO::readSome(from, buffer, sizeof buffer);
        if (got <= 0) {
            // Zero is the end of the file and counts as success; a negative count is a read
            // failure.
            return got == 0;
        }
        if (!CLPosixIO::writeAll(to, std::string_view(buffer, static_cast<size_t>(got)))) {
            return false;
        }
    }
}

// Compares by Unicode case folding, so letters outside ASCII match as well. Composed and
// decomposed forms of a character stay different.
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
    // Works on the text alone, without asking the disk. With folder "/a/B", the path "/a/b/x.csv"
    // matches, but "/a/b/c/x.csv" does not, because the joined text is "/a/B/x.csv".
    return equalIgnoringCase(appendPathComponent(folder, lastPathComponent(path)), path);
}

bool CLFileAccess::copyFile(const std::string& targetFolder, const std::string& srcPath) {
    try {
        // Read through the grant: the very file the user granted, never what a link leads to.
        const CLFileDescriptor source(CLGrantedFiles::openGranted(srcPath));
        if (source.get() < 0) {
            return false;
        }
        // Held open for the whole copy: the target is created, and on failure removed, relative to
        // this descriptor, so renaming the folder meanwhile does not redirect either step.
        const CLFileDescriptor folder(
            open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) {
            return false;
        }
        const std::string name = lastPathComponent(srcPath);
        const CLFileDescriptor target(openat(folder.get(), name.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                             0600));
        if (target.get() < 0) {
            return false;
        }
        if (!copyContents(source.get(), target.get())) {
            // O_EXCL above guarantees that this call made the file, so removing the partial copy
            // cannot delete one that was there before.
            unlinkat(folder.get(), name.c_str(), 0);
            return false;
        }
        return true;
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
        // A folder that did not exist sets no error and passes as removed.
        if (error) {
            return "";
        }
        // Private to the user, whatever the umask: the host's copies of the user's files go here.
        if (!CLPrivateFolder::prepare(folder, nullptr)) {
            return "";
        }
        return folder;
    } catch (...) {
        return "";
    }
}
