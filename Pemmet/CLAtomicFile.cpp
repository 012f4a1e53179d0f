#include "CLAtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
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

bool writeAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool CLAtomicFile::write(const std::string& path, std::string_view bytes,
                         std::optional<mode_t> newFileMode, std::string* reason) {
    const std::filesystem::path target(path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    std::string temporaryName = folder + "/." + target.filename().string() + ".XXXXXX";
    std::vector<char> name(temporaryName.begin(), temporaryName.end());
    name.push_back('\0');

    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = errnoText("mkstemp");
        return false;
    }
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0
                            ? (existing.st_mode & 07777)
                            : newFileMode.value_or(0666 & ~processUmask());
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::string failure = ok ? std::string() : errnoText("write");
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errnoText("close");
    }
    if (ok && ::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        failure = errnoText("rename");
    }
    if (!ok) {
        ::unlink(name.data());
        if (reason)
            *reason = failure;
        return false;
    }
    syncFolder(folder);
    return true;
}

std::optional<std::string> CLAtomicFile::read(const std::string& path, size_t maxBytes,
                                              std::string* reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = errnoText("open");
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (reason)
                *reason = errnoText("read");
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (content.size() + static_cast<size_t>(n) > maxBytes) {
            if (reason)
                *reason = "file too large";
            ::close(fd);
            return std::nullopt;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}
