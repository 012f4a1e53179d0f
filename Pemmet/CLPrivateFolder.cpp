#include "CLPrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "CLPosixIO.h"

namespace fs = std::filesystem;

namespace {

bool refuse(std::string* reason, const std::string& text) {
    if (reason)
        *reason = text;
    return false;
}

// mkdir 0700 whatever the umask: the umask can only take bits away, and a chmod gives back any
// of the owner's that it took.
bool makeFolder(const std::string& folder, bool* made, std::string* reason) {
    *made = false;
    if (::mkdir(folder.c_str(), 0700) != 0) {
        return errno == EEXIST || refuse(reason, CLPosixIO::errnoText(folder));
    }
    *made = true;
    if (::chmod(folder.c_str(), 0700) != 0)
        return refuse(reason, CLPosixIO::errnoText(folder));
    return true;
}

// A folder above a private one: whoever may rename or replace entries in it could swap the
// private folder for one of their own.
bool isSafeParent(const fs::path& folder, std::string* reason) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return refuse(reason, CLPosixIO::errnoText(folder.string()));
    if (!S_ISDIR(info.st_mode))
        return refuse(reason, folder.string() + ": not a folder");
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return refuse(reason, folder.string() + ": owned by another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return refuse(reason, folder.string() + ": writable by other users");
    return true;
}

}  // namespace

bool CLPrivateFolder::makeOrCheck(const std::string& folder, std::string* reason) {
    bool made = false;
    if (!makeFolder(folder, &made, reason))
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return refuse(reason, CLPosixIO::errnoText(folder));
    if (!S_ISDIR(info.st_mode))
        return refuse(reason, folder + ": not a folder owned by this user (a link or a file)");
    if (info.st_uid != ::geteuid())
        return refuse(reason, folder + ": not a folder owned by this user (another user's)");
    // Someone else may have put anything into a folder they could write to.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refuse(reason, folder + ": writable by other users");
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return refuse(reason, CLPosixIO::errnoText(folder));
    return true;
}

bool CLPrivateFolder::prepare(const std::string& folder, std::string* reason) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    if (ec || !absolute.has_parent_path())
        return refuse(reason, folder + ": invalid folder");
    fs::path target = absolute;
    if (target.filename().empty())
        target = target.parent_path();
    // Missing parents are made private; existing ones are looked at where their links lead.
    std::vector<fs::path> missing;
    for (fs::path at = target.parent_path(); !at.empty() && !fs::exists(at, ec);
         at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.root_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        bool made = false;
        if (!makeFolder(it->string(), &made, reason))
            return false;
    }
    const fs::path parent = fs::canonical(target.parent_path(), ec);
    if (ec)
        return refuse(reason, target.parent_path().string() + ": " + ec.message());
    for (fs::path at = parent;; at = at.parent_path()) {
        if (!isSafeParent(at, reason))
            return false;
        if (at == at.root_path())
            break;
    }
    return makeOrCheck(target.string(), reason);
}
