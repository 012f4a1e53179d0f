#ifndef PEMMET_CLPOSIXIO_H
#define PEMMET_CLPOSIXIO_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Reads and writes that a signal does not cut short, and the text of errno for log lines and
// failure reasons.
class CLPosixIO {
public:
    // Writes every byte; false (errno set) on the first failure. A write that takes nothing
    // counts as a failure (ENOSPC), so a full disk never loops.
    static bool writeAll(int fd, std::string_view bytes);
    // One read, done again when a signal interrupts it: the byte count, 0 at the end, -1 on
    // failure (errno set).
    static ssize_t readSome(int fd, void* buffer, size_t size);
    // The whole rest of the file, at most maxBytes; false when reading fails or there is more
    // (errno EFBIG then).
    static bool readAll(int fd, size_t maxBytes, std::string* content);
    // "<what>: <text of errno>".
    static std::string errnoText(const std::string& what);
    static std::string errnoText(const std::string& what, int error);
};

#endif
