#include "CLAtomicFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "CLFileDescriptor.h"
#include "CLPosixIO.h"

namespace {

std::string errnoText(const char* what) {
    return CLPosixIO::errnoText(what);
}

mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

void syncFolder(const std::string& folder) {
    const CLFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

std::string temporaryPrefix(const std::string& targetName) {
    return "." + targetName + ".";
}

// One attempt: the temporary file stays locked from its creation to its rename, so that a store
// opening the folder can tell it from one left behind by a killed writer. The lock is held
// through a read-only descriptor, so that the descriptor that wrote can be closed before the
// rename: a watcher of the folder then sees the finished file arrive once, by its rename, and
// no close-after-writing under the target's name.
bool writeOnce(const std::string& path, const std::string& folder, std::string_view bytes,
               std::optional<mode_t> newFileMode, CLDurability durability, std::string* failure,
               bool* temporaryVanished) {
    const std::filesystem::path target(path);
    std::string temporaryName =
        folder + "/" + temporaryPrefix(target.filename().string()) + "XXXXXX";
    std::vector<char> name(temporaryName.begin(), temporaryName.end());
    name.push_back('\0');

    CLFileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.valid()) {
        *failure = errnoText("mkstemp");
        return false;
    }
    const CLFileDescriptor lock(::open(name.data(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.valid()) {
        *temporaryVanished = errno == ENOENT;
        *failure = errnoText("open");
        return false;
    }
    ::flock(lock.get(), LOCK_EX);
    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    // Only a regular file is replaced: a FIFO, a folder or a link in its place is not the file
    // this writes, and renaming over it would hide that.
    if ((exists && !S_ISREG(existing.st_mode)) || (!exists && errno != ENOENT)) {
        *failure = exists ? path + ": not a regular file" : errnoText("lstat");
        ::unlink(name.data());
        return false;
    }
    const mode_t mode =
        exists ? (existing.st_mode & 07777) : newFileMode.value_or(0666 & ~processUmask());
    bool ok = ::fchmod(file.get(), mode) == 0 && CLPosixIO::writeAll(file.get(), bytes) &&
              (durability == CLDurability::RenamedOnly || ::fsync(file.get()) == 0);
    if (!ok)
        *failure = errnoText("write");
    if (!file.close() && ok) {
        ok = false;
        *failure = errnoText("close");
    }
    if (ok && ::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        *temporaryVanished = errno == ENOENT;
        *failure = errnoText("rename");
    }
    if (!ok)
        ::unlink(name.data());
    // The lock is closed only on return, which releases it; the contents of a flushed write
    // were on disk before the rename.
    return ok;
}

}  // namespace

bool CLAtomicFile::write(const std::string& path, std::string_view bytes,
                         std::optional<mode_t> newFileMode, std::string* reason,
                         CLDurability durability) {
    const std::filesystem::path target(path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // A store that opened the folder between the temporary file's creation and its lock may
    // have taken it for a leftover and removed it: the write is then simply done again.
    constexpr int kAttempts = 3;
    std::string failure;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool temporaryVanished = false;
        if (writeOnce(path, folder, bytes, newFileMode, durability, &failure, &temporaryVanished)) {
            // The rename is a new entry of the folder: only the folder's flush makes the name
            // point at the new file after a power loss.
            if (durability == CLDurability::Flushed)
                syncFolder(folder);
            return true;
        }
        if (!temporaryVanished)
            break;
    }
    if (reason)
        *reason = failure;
    return false;
}

int CLAtomicFile::removeLeftovers(const std::string& folder, const std::string& targetName) {
    const CLFileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid())
        return 0;
    CLFileDescriptor listed(::dup(folderFd.get()));
    DIR* listing = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!listing)
        return 0;
    listed.release();  // closedir closes it
    const std::string prefix = temporaryPrefix(targetName);
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            candidates.push_back(name);
    }
    ::closedir(listing);
    int removed = 0;
    for (const auto& name : candidates) {
        const CLFileDescriptor fd(
            ::openat(folderFd.get(), name.c_str(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.valid())
            continue;
        struct stat status {};
        // A writer that is alive holds its lock until the rename; a killed one holds none.
        if (::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(folderFd.get(), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

std::optional<std::string> CLAtomicFile::read(const std::string& path, size_t maxBytes,
                                              std::string* reason, Links links) {
    // Without waiting for a writer: a FIFO put in the file's place would otherwise block the
    // open for ever.
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    const CLFileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | noFollow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (reason)
            *reason = errnoText("open");
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (reason)
            *reason = path + ": not a regular file";
        return std::nullopt;
    }
    std::string content;
    if (!CLPosixIO::readAll(fd.get(), maxBytes, &content)) {
        if (reason)
            *reason = errno == EFBIG ? std::string("file too large") : errnoText("read");
        return std::nullopt;
    }
    return content;
}
