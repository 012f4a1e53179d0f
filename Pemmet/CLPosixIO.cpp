/*
 * Moves bytes through file descriptors, retrying calls that a signal interrupts. readAll loops
 * over readSome until end of file. Failures leave their cause in errno, so errnoText(what) must
 * run before another call changes it.
 */
#include "CLPosixIO.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool CLPosixIO::writeAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A zero return sets no errno, so one is supplied here; retrying instead could loop
        // forever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

ssize_t CLPosixIO::readSome(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool CLPosixIO::readAll(int fd, size_t maxBytes, std::string* content) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = readSome(fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Checked before appending: with maxBytes 10 and 8 bytes held, a 3-byte read fails and
        // content keeps its 8.
        if (content->size() + static_cast<size_t>(n) > maxBytes) {
            errno = EFBIG;
            return false;
        }
        content->append(buffer, static_cast<size_t>(n));
    }
}

std::string CLPosixIO::errnoText(const std::string& what) {
    return errnoText(what, errno);
}

std::string CLPosixIO::errnoText(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}
