/*
 * Manages the folders below the app group container, reads version text from an INI file and
 * redirects standard error to a log file. Methods with an error output clear it first and fill it
 * on the failures they report; the others show failure through their return value or only in the
 * log. Apart from the two path helpers iniFolder() and logFilePath(), the members catch standard
 * exceptions and log them rather than pass them on. getIniFileVersion() and setLogFile() share
 * iniFolder(), and deleteAppGroups() takes its list from getAllFilesPath().
 */
#include "CLInitializationExit.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <glib.h>

#include "CLAppGroupsOperation.h"
#include "CLAtomicFile.h"
#include "CLBundleInfo.h"
#include "CLFileDescriptor.h"
#include "CLPlatformLog.h"

namespace fs = std::filesystem;

namespace {

// Size limit handed to the reader in getIniFileVersion(): 1 MiB.
constexpr size_t kMaxIniBytes = 1024 * 1024;

// The error output is optional: deleteAppGroups() passes null to getAllFilesPath() and gets only
// the log line.
void fail(CLErrorOut error) {
    if (error)
        *error = CLStoreError::make();
}

void reset(CLErrorOut error) {
    if (error)
        error->reset();
}

// Looks at the entry itself without following a link, so a dangling symbolic link counts as
// existing.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The page names the INI file; it may only name a file directly in the INI folder.
bool isPlainFileName(const std::string& name) {
    // A slash or ".." would lead out of the folder, and a NUL would cut the path short once it is
    // used as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The position must not lie past the end of the text, or compare() throws; lineBreakLength()
// checks the size first.
bool startsWithAt(const std::string& text, size_t at, const char* part) {
    return text.compare(at, std::strlen(part), part) == 0;
}

// Length of the line-break character at the front (at == 0) or the end of the text, or 0.
size_t lineBreakLength(const std::string& text, bool atEnd) {
    // The last three entries are longer than one byte, which is why the caller needs a length and
    // not just a yes or no.
    static const char* const kBreaks[] = {"\n",       "\r",           "\v",          "\f",
                                          "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    for (const char* lineBreak : kBreaks) {
        const size_t length = std::strlen(lineBreak);
        if (text.size() < length)
            continue;
        if (startsWithAt(text, atEnd ? text.size() - length : 0, lineBreak))
            return length;
    }
    return 0;
}

// Takes one break at a time from each end: "\n1.2\r\n" loses the leading "\n", then the final
// "\n", then "\r", leaving "1.2". Breaks inside the text stay, and a text of breaks alone ends up
// empty.
std::string trimLineBreaks(std::string text) {
    while (size_t length = lineBreakLength(text, false))
        text.erase(0, length);
    while (size_t length = lineBreakLength(text, true))
        text.erase(text.size() - length);
    return text;
}

// The search resumes where the text was cut, so adjacent copies go too: "Version=Version=1"
// becomes "1". The part must not be empty, since an empty match would repeat forever.
void removeEvery(std::string& text, const std::string& part) {
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

// An empty HOME counts as unset, and the password database is asked instead. The result is empty
// when neither names a folder.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

// Uses local time, so setLogFile() run on another local day picks another file. The eight digits
// and the terminator fit in the buffer.
std::string todayText() {
    const std::time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

}  // namespace

// The callers append a file name without a separator, so the configured folder has to end in '/'.
// With the info file in /opt/x, the setting "ini/" gives "/opt/x/ini/", while an absolute setting
// is returned as it stands.
std::optional<std::string> CLInitializationExit::iniFolder() {
    const auto folder = CLBundleInfo::pemmetString("iniFileFolder");
    if (!folder)
        return std::nullopt;
    if (!folder->empty() && folder->front() == '/')
        return folder;
    return fs::path(CLBundleInfo::pemmetInfoPath()).parent_path().string() + "/" + *folder;
}

std::string CLInitializationExit::logFilePath(const std::string& bundleId) {
    return homeFolder() + "/" + bundleId + "_" + todayText() + ".log";
}

// Empties the container but keeps the container folder itself. A container that is not there is
// only logged, with the error left clear, and an entry that cannot be removed is logged while the
// rest are still tried.
void CLInitializationExit::deleteAppGroups(CLErrorOut error) {
    reset(error);
    try {
        const auto container = CLAppGroupsOperation::containerPath();
        if (!container) {
            fail(error);
            return;
        }
        if (!exists(*container)) {
            CL_LOG("削除対象ファイルが存在しない。");
            return;
        }
        // The list is complete before the first removal, so the folder does not change under a
        // running directory iterator.
        for (const auto& entry : getAllFilesPath(*container, nullptr)) {
            std::error_code ec;
            fs::remove_all(entry, ec);
            if (ec)
                CL_LOG("AppGroups領域を削除に失敗(%s)", ec.message().c_str());
        }
    } catch (const std::exception& e) {
        CL_LOG("AppGroups領域を削除に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
        fail(error);
    }
}

// Lists one level only, without descending into subfolders. An empty folder and a failed listing
// both return an empty vector; only the error output tells them apart.
std::vector<std::string> CLInitializationExit::getAllFilesPath(const std::string& folderPath,
                                                               CLErrorOut error) {
    reset(error);
    std::vector<std::string> paths;
    try {
        std::error_code ec;
        fs::directory_iterator entries(folderPath, ec);
        if (ec) {
            CL_LOG("各処理初期化終了処理に失敗");
            fail(error);
            return paths;
        }
        // Directory iteration has no defined order, so the names are sorted to give the same
        // result each time. An error while advancing the iterator throws and ends in the handler
        // below.
        std::vector<std::string> names;
        for (const auto& entry : entries)
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const auto& name : names)
            paths.push_back(folderPath + "/" + name);
        return paths;
    } catch (const std::exception& e) {
        CL_LOG("各処理初期化終了処理に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
        fail(error);
        return {};
    }
}

// The result is the whole file without "Version=" and without outer line breaks, so
// "Version=1.2.3\n" gives "1.2.3". Other lines in the file would stay in the result.
std::optional<std::string> CLInitializationExit::getIniFileVersion(const std::string& iniFileName,
                                                                   CLErrorOut error) {
    reset(error);
    try {
        const auto folder = iniFolder();
        // Holds the reason for the single failure exit below; it starts with the case in which no
        // folder is found and is replaced as later checks fail.
        std::string reason = "iniFileFolder not configured";
        std::optional<std::string> text;
        if (folder && !isPlainFileName(iniFileName))
            reason = "invalid file name: " + iniFileName;
        if (folder && isPlainFileName(iniFileName)) {
            text = CLAtomicFile::read(*folder + iniFileName, kMaxIniBytes, &reason,
                                      CLAtomicFile::Links::Follow);
            // With an explicit length the check also rejects a NUL byte inside the text.
            if (text &&
                !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
                reason = "not UTF-8";
                text.reset();
            }
        }
        if (!text) {
            CL_LOG("iniファイルのバージョン番号の取得に失敗(%s)", reason.c_str());
            fail(error);
            return std::nullopt;
        }
        removeEvery(*text, "Version=");
        return trimLineBreaks(*text);
    } catch (const std::exception& e) {
        CL_LOG("iniファイルのバージョン番号の取得に失敗(%s:%s)", CLExceptionName(e).c_str(),
               e.what());
        fail(error);
        return std::nullopt;
    }
}

// Removes the folder of one id with everything in it. The caller gets no result; failures appear
// only in the log.
void CLInitializationExit::exit(const std::string& uid) {
    try {
        // The empty id names the container itself, which only deleteAppGroups empties.
        if (uid.empty() || !CLAppGroupsOperation::isAcceptableUid(uid)) {
            CL_LOG("終了処理に失敗(invalid unique id: %s)", uid.c_str());
            return;
        }
        const auto container = CLAppGroupsOperation::containerPath();
        if (!container)
            return;
        const std::string folder = *container + "/" + uid;
        // Tested separately because remove_all() does not treat a missing path as an error.
        if (!exists(folder)) {
            CL_LOG("終了処理に失敗(%s: %s)", folder.c_str(), std::strerror(ENOENT));
            return;
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (ec)
            CL_LOG("終了処理に失敗(%s)", ec.message().c_str());
    } catch (const std::exception& e) {
        CL_LOG("終了処理に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
    }
}

// Redirects standard error only if the marker file is present in the INI folder; without it the
// method returns silently. The app group setup for the id must succeed before that is looked at.
void CLInitializationExit::setLogFile(const std::string& uid) {
    try {
        std::optional<CLStoreError> error;
        if (!CLAppGroupsOperation::init(uid, &error)) {
            CL_LOG("ログファイル設定に失敗");
            return;
        }
        const auto folder = iniFolder();
        if (!folder || !exists(*folder + kMarkerFileName))
            return;

        const auto bundleId = CLBundleInfo::mainString("CFBundleIdentifier");
        if (!bundleId || bundleId->empty()) {
            CL_LOG("ログファイル設定に失敗");
            return;
        }
        const std::string path = logFilePath(*bundleId);
        // Standard error is replaced only once the log file is open, so a failure keeps it.
        // The log holds the page's paths and values: private to the user, even a file that an
        // earlier version made readable to others.
        CLFileDescriptor log(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        // The mode given to open() applies only to a file it creates, so fchmod() sets it on an
        // existing one. The duplicate made by dup2() does not inherit close-on-exec, so programs
        // started later keep the log as their standard error.
        if (!log.valid() || ::fchmod(log.get(), 0600) != 0 ||
            ::dup2(log.get(), STDERR_FILENO) < 0) {
            // Saved first because closing the file may change errno before the message is built.
            const int savedErrno = errno;
            log.close();
            CL_LOG("ログファイル設定に失敗(%s)", std::strerror(savedErrno));
            return;
        }
        ::setenv((*bundleId + ".DebugOutput").c_str(), "1", 1);
    } catch (const std::exception& e) {
        CL_LOG("ログファイル設定に失敗(%s:%s)", CLExceptionName(e).c_str(), e.what());
    }
}

bool CLInitializationExit::isAppGroupsUidDir(const std::string& uid) {
    try {
        if (!CLAppGroupsOperation::isAcceptableUid(uid)) {
            CL_LOG("ユニークIDが不正(%s)", uid.c_str());
            return false;
        }
        const auto container = CLAppGroupsOperation::containerPath();
        if (!container)
            return false;
        // An empty id that passes the check asks about the container itself.
        return exists(uid.empty() ? *container : *container + "/" + uid);
    } catch (const std::exception& e) {
        CL_LOG("AppGroupsにユニークIDフォルダが存在するかの判定に失敗(%s:%s)",
               CLExceptionName(e).c_str(), e.what());
        // An exception answers true, so an undecided case counts as existing, while a refused id
        // or an unknown container answers false.
        return true;
    }
}
