/*
 * Puts bytes under a name in two stages: a temporary file in the target's folder is filled and
 * synced, then renamed or linked into place. Write runs the stages in that order, using WriteAll
 * for the contents and FlushFolder for the folder entry at the end. A failure before the name is
 * given removes the temporary file.
 */
#include "QuarvelCheckFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    // write() may take fewer bytes than asked, so each round goes on from `written`. Empty input
    // succeeds without a call.
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The new name must outlive a crash as the file's contents do.
void FlushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool QuarvelCheckFile::Write(const std::string& path, const std::string& bytes, Existing existing,
                             std::string& error) {
    const fs::path target(path);
    // A bare name such as "a.csv" has no parent path. The temporary file shares the target's
    // folder because rename() and link() cannot cross file systems.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; it gets the mode any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool written = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    // close() stands first so that it runs after a failed write too; it may change errno, hence
    // the copy taken before it.
    if (::close(fd) != 0 || !written) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // link() never replaces: a file that appeared meanwhile under the name stays as it is.
    const bool named = existing == Existing::kReplace
                           ? ::rename(temporary.c_str(), path.c_str()) == 0
                           : ::link(temporary.c_str(), path.c_str()) == 0;
    if (!named) {
        error = errno == EEXIST ? path + " exists already"
                                : "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // After link() the file has two names, and the temporary one goes.
    if (existing == Existing::kKeep) {
        ::unlink(temporary.c_str());
    }
    FlushFolder(folder);
    return true;
}
