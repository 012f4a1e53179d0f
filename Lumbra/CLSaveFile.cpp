#include "CLSaveFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "CLPosixIO.h"

namespace fs = std::filesystem;

namespace {

bool refuse(std::string* reason, const std::string& text) {
    if (reason)
        *reason = text;
    return false;
}

// A name of its own beside the chosen file, made with O_EXCL in the held folder.
int createBeside(int folder, const std::string& name, std::string* created) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        *created = "." + name + suffix + ".tmp";
        const int fd = ::openat(folder, created->c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

std::optional<CLSaveFile> CLSaveFile::hold(const std::string& path, std::string* reason) {
    if (path.empty()) {
        refuse(reason, "no path");
        return std::nullopt;
    }
    std::error_code ec;
    // The chosen name with every link resolved, as far as it exists.
    const fs::path chosen = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec || chosen.filename().empty()) {
        refuse(reason, path + ": " + (ec ? ec.message() : std::string("not a file name")));
        return std::nullopt;
    }
    CLSaveFile file;
    file.m_name = chosen.filename().string();
    file.m_folder =
        CLFileDescriptor(::open(chosen.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!file.m_folder.valid()) {
        refuse(reason, CLPosixIO::errnoText(chosen.parent_path().string()));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstatat(file.m_folder.get(), file.m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) {
            refuse(reason, chosen.string() + ": not a regular file");
            return std::nullopt;
        }
        file.m_existed = true;
        file.m_device = info.st_dev;
        file.m_inode = info.st_ino;
        file.m_mode = info.st_mode & 07777;
        file.m_owner = info.st_uid;
        file.m_group = info.st_gid;
    } else if (errno != ENOENT) {
        refuse(reason, CLPosixIO::errnoText(chosen.string()));
        return std::nullopt;
    }
    return file;
}

bool CLSaveFile::replace(std::string_view bytes, std::string* reason) {
    std::string temporary;
    CLFileDescriptor fd(createBeside(m_folder.get(), m_name, &temporary));
    if (!fd.valid())
        return refuse(reason, CLPosixIO::errnoText(m_name));
    if (m_existed) {
        // Best effort: only root or the owner's own group may hand the file over.
        (void)::fchown(fd.get(), m_owner, m_group);
    }
    bool written = (!m_existed || ::fchmod(fd.get(), m_mode) == 0) &&
                   CLPosixIO::writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    written = fd.close() && written;
    std::string failure = written ? std::string() : CLPosixIO::errnoText(m_name);
    if (written) {
        // The name must still hold the chosen file. rename() never follows a link at the name:
        // at worst a link swapped in after this look is itself replaced, inside the folder.
        struct stat now {};
        const bool present =
            ::fstatat(m_folder.get(), m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        const bool same = m_existed ? present && S_ISREG(now.st_mode) && now.st_dev == m_device &&
                                          now.st_ino == m_inode
                                    : !present && errno == ENOENT;
        if (!same) {
            written = false;
            failure = m_name + ": no longer the chosen file";
        }
    }
    if (written) {
        const unsigned int flags = m_existed ? 0 : RENAME_NOREPLACE;
        int renamed =
            ::renameat2(m_folder.get(), temporary.c_str(), m_folder.get(), m_name.c_str(), flags);
        // A file system without RENAME_NOREPLACE: the look above has to do.
        if (renamed != 0 && errno == EINVAL && flags != 0)
            renamed = ::renameat(m_folder.get(), temporary.c_str(), m_folder.get(), m_name.c_str());
        if (renamed != 0) {
            written = false;
            failure = CLPosixIO::errnoText(m_name);
        }
    }
    if (!written) {
        ::unlinkat(m_folder.get(), temporary.c_str(), 0);
        return refuse(reason, failure);
    }
    ::fsync(m_folder.get());
    return true;
}
