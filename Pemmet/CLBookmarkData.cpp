/*
 * Turns a path into bytes that record a file's device, inode, kernel handle and birth time, and
 * later tells whether the path still holds that file. Creation opens the entry, takes its identity
 * from the descriptor and composes the bytes. Everything that interprets a bookmark goes through
 * one parser; resolving and opening then take a fresh identity from a new descriptor and compare
 * it with the stored one. No state is kept between calls.
 */
#include "CLBookmarkData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "CLFileDescriptor.h"
#include "CLPosixIO.h"

namespace {

// Version 1 held device, inode and path; version 2 adds the file handle and the birth time.
constexpr const char* kMagicV1 = "lumbra-bookmark-1";
constexpr const char* kMagicV2 = "lumbra-bookmark-2";
constexpr size_t kMaxHandleBytes = 128;  // MAX_HANDLE_SZ of the kernel

struct Parsed {
    CLBookmarkData::Identity identity;
    std::string path;
};

void setReason(std::string* reason, const std::string& text) {
    if (reason)
        *reason = text;
}

// Two lowercase digits for each byte; the third char of the buffer is for the terminator snprintf
// writes.
std::string hex(const unsigned char* bytes, size_t length) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// Layout: magic "\n" device "\n" inode ["\n" handle "\n" birth time] "\n" path
std::optional<Parsed> parse(const std::vector<uint8_t>& data) {
    const std::string text(data.begin(), data.end());
    std::istringstream in(text);
    std::string magic, device, inode;
    if (!std::getline(in, magic) || (magic != kMagicV1 && magic != kMagicV2))
        return std::nullopt;
    if (!std::getline(in, device) || !std::getline(in, inode))
        return std::nullopt;
    Parsed parsed;
    // Version 1 data leaves handle and birth time empty, which sameFile takes as not to be
    // compared.
    if (magic == kMagicV2 &&
        (!std::getline(in, parsed.identity.handle) || !std::getline(in, parsed.identity.birthTime)))
        return std::nullopt;
    try {
        parsed.identity.device = std::stoull(device);
        parsed.identity.inode = std::stoull(inode);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The path is the rest of the text, not a line, because a file name may contain a newline. For
    // "lumbra-bookmark-1\n5\n9\n/a" the offset is 18 + 2 + 2 = 22 of 24 bytes. If the last field
    // had no newline after it, the stream is at its end and tellg fails.
    const auto pathStart = static_cast<size_t>(in.tellg());
    if (in.fail() || pathStart >= text.size())
        return std::nullopt;
    parsed.path = text.substr(pathStart);
    // A NUL would cut the path short in open, and a relative path would depend on the working
    // folder. front() needs the non-empty path that the size check above ensures.
    if (parsed.path.find('\0') != std::string::npos || parsed.path.front() != '/') {
        return std::nullopt;
    }
    return parsed;
}

// Text form of the kernel's handle, type first, or empty where none can be had, so that the
// comparison skips it. On a little-endian machine type 1 gives "01000000:" followed by the
// handle's bytes.
std::string handleOf(int fd) {
    alignas(file_handle) unsigned char buffer[sizeof(file_handle) + kMaxHandleBytes] = {};
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    // Holds the room available before the call and the length actually used after it.
    handle->handle_bytes = kMaxHandleBytes;
    int mountId = 0;
    if (::name_to_handle_at(fd, "", handle, &mountId, AT_EMPTY_PATH) != 0)
        return {};
    const int type = handle->handle_type;
    return hex(reinterpret_cast<const unsigned char*>(&type), sizeof type) + ":" +
           hex(handle->f_handle, handle->handle_bytes);
}

std::string birthTimeOf(int fd) {
    struct statx status {};
    // statx can succeed on a file system that records no birth time; only the returned mask tells.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &status) != 0 ||
        !(status.stx_mask & STATX_BTIME))
        return {};
    // The nanoseconds are not padded, so 5 s and 7 ns give "5.7". This is a text to compare for
    // equality, not a decimal number.
    return std::to_string(status.stx_btime.tv_sec) + "." + std::to_string(status.stx_btime.tv_nsec);
}

// status must come from fd itself, so that all four parts describe the same file even if the path
// is replaced meanwhile.
CLBookmarkData::Identity identityOfOpenFile(int fd, const struct stat& status) {
    CLBookmarkData::Identity identity;
    identity.device = static_cast<unsigned long long>(status.st_dev);
    identity.inode = static_cast<unsigned long long>(status.st_ino);
    identity.handle = handleOf(fd);
    identity.birthTime = birthTimeOf(fd);
    return identity;
}

// Parts that one side lacks are not compared; device and inode always are.
bool sameFile(const CLBookmarkData::Identity& stored, const CLBookmarkData::Identity& found) {
    auto agree = [](const std::string& a, const std::string& b) {
        return a.empty() || b.empty() || a == b;
    };
    // An inode number freed by a deletion can be given to a new file; the handle and birth time
    // can then tell the two apart.
    return stored.device == found.device && stored.inode == found.inode &&
           agree(stored.handle, found.handle) && agree(stored.birthTime, found.birthTime);
}

// The entry at path, opened relative to its folder without following a link in its place.
// O_PATH identifies without reading (no permission needed, a FIFO does not block); otherwise the
// file is opened for reading and must not make the caller wait.
int openEntry(const std::string& path, bool forReading) {
    const std::filesystem::path full(path);
    const std::string folder = full.parent_path().string();
    const std::string name = full.filename().string();
    // "/" and "/a/" have an empty last name. errno is set by hand because callers build their
    // reason from it.
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return -1;
    }
    const CLFileDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0)
        return -1;
    // A link in the last place behaves differently in the two modes: O_PATH opens the link itself,
    // which callers then see is not a regular file, while reading fails with ELOOP. Links among
    // the parent folders are followed.
    const int flags = forReading ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH;
    return ::openat(folderFd.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

}  // namespace

std::optional<std::vector<uint8_t>> CLBookmarkData::create(const std::string& path,
                                                           std::string* reason) {
    std::error_code ec;
    // Made absolute because parse refuses anything else. Normalising works on the text alone: in
    // /home/u, "x/../b.txt" becomes "/home/u/b.txt" without looking at x.
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) {
        setReason(reason, path + ": " + ec.message());
        return std::nullopt;
    }
    const CLFileDescriptor fd(openEntry(absolute, false));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        setReason(reason, CLPosixIO::errnoText(path));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        setReason(reason, path + ": not a regular file");
        return std::nullopt;
    }
    return compose(absolute, identityOfOpenFile(fd.get(), status));
}

std::vector<uint8_t> CLBookmarkData::compose(const std::string& path, const Identity& identity) {
    // The order must match parse, with the path last. An empty handle or birth time still takes up
    // its line, so the later fields keep their places.
    const std::string text = std::string(kMagicV2) + "\n" + std::to_string(identity.device) + "\n" +
                             std::to_string(identity.inode) + "\n" + identity.handle + "\n" +
                             identity.birthTime + "\n" + path;
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<CLBookmarkData::Resolution> CLBookmarkData::resolve(const std::vector<uint8_t>& data,
                                                                  std::string* reason) {
    const auto parsed = parse(data);
    if (!parsed) {
        setReason(reason, "not bookmark data");
        return std::nullopt;
    }
    const CLFileDescriptor fd(openEntry(parsed->path, false));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        setReason(reason, CLPosixIO::errnoText(parsed->path));
        return std::nullopt;
    }
    Resolution resolution;
    resolution.path = parsed->path;
    // Another file at the path is still a result, marked stale; only an entry that cannot be
    // opened or examined gives none.
    resolution.stale = !S_ISREG(status.st_mode) ||
                       !sameFile(parsed->identity, identityOfOpenFile(fd.get(), status));
    return resolution;
}

// The identity is checked on the very descriptor that is returned, so replacing the path
// afterwards cannot change what is read. The caller must close it.
int CLBookmarkData::openForReading(const std::vector<uint8_t>& data, std::string* reason) {
    const auto parsed = parse(data);
    if (!parsed) {
        setReason(reason, "not bookmark data");
        return -1;
    }
    CLFileDescriptor fd(openEntry(parsed->path, true));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        // A link in the file's place cannot be opened without following it.
        setReason(reason, error == ELOOP || isMissing(error)
                              ? parsed->path + ": not the bookmarked file"
                              : CLPosixIO::errnoText(parsed->path));
        return -1;
    }
    if (!S_ISREG(status.st_mode) ||
        !sameFile(parsed->identity, identityOfOpenFile(fd.get(), status))) {
        setReason(reason, parsed->path + ": not the bookmarked file");
        return -1;
    }
    ::fcntl(fd.get(), F_SETFL, 0);  // reads may wait again
    return fd.release();
}

// Reads only the bookmark's bytes, so the path may no longer exist.
std::optional<std::string> CLBookmarkData::pathOf(const std::vector<uint8_t>& data) {
    const auto parsed = parse(data);
    if (!parsed)
        return std::nullopt;
    return parsed->path;
}

std::optional<CLBookmarkData::Identity> CLBookmarkData::identityOf(
    const std::vector<uint8_t>& data) {
    const auto parsed = parse(data);
    if (!parsed)
        return std::nullopt;
    return parsed->identity;
}

std::string CLBookmarkData::describe(const std::vector<uint8_t>& data) {
    std::string text = "<";
    char hex[3];
    for (size_t i = 0; i < data.size(); ++i) {
        // A space goes before every fifth byte: 01 to 06 give "<01020304 0506>", and empty data
        // gives "<>".
        if (i > 0 && i % 4 == 0)
            text += ' ';
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        text += hex;
    }
    return text + ">";
}
