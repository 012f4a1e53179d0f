/*
 * Hands a URL to an already running instance of the same user over a Unix stream socket. offer()
 * checks the folder, connects, checks who is at the other end, sends the URL and waits for a
 * one-byte answer. Its result separates an instance that took the URL, no instance at all, and a
 * state worth another attempt. Socket and lock file of one name lie side by side in the runtime
 * folder.
 */
#include "CLInstanceSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CLFileDescriptor.h"

// The user id keeps users apart when they share /tmp: without XDG_RUNTIME_DIR, user 1000 gets
// "/tmp/lumbra-1000". An empty variable counts as unset.
std::string CLInstanceSocket::runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime != nullptr && runtime[0] != '\0' ? runtime : "/tmp";
    return base + "/lumbra-" + std::to_string(::getuid());
}

std::string CLInstanceSocket::socketPath(const std::string& name) {
    return runtimeFolder() + "/" + name + ".sock";
}

std::string CLInstanceSocket::lockPath(const std::string& name) {
    return runtimeFolder() + "/" + name + ".lock";
}

// lstat() does not follow links, so a symbolic link to a folder is refused. No permission may be
// open to group or others: 0700 passes, 0750 fails because 0750 & 077 is 050.
bool CLInstanceSocket::folderIsOurs(const std::string& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool CLInstanceSocket::peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

// send() may accept only part of the bytes, so the rest is sent again. MSG_NOSIGNAL turns a
// vanished peer into an error return instead of a fatal SIGPIPE.
bool CLInstanceSocket::sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// A closed connection also counts as ready; recv() in offer() then gets no byte and the result is
// Retry.
bool CLInstanceSocket::waitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

CLInstanceSocket::Offer CLInstanceSocket::offer(const std::string& name, const std::string& url,
                                                int ackTimeoutMs) {
    const std::string path = socketPath(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Only our own private folder: anyone else's could hold a socket that reads our URLs.
    if (path.size() >= sizeof address.sun_path)
        return Offer::NoInstance;
    if (!folderIsOurs(runtimeFolder()))
        return Offer::Retry;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const CLFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return Offer::Retry;
    // No socket file, or one that nobody listens on, means no instance is running; other errors
    // leave that open.
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return errno == ENOENT || errno == ECONNREFUSED ? Offer::NoInstance : Offer::Retry;
    // Shutting down the write side marks the end of the URL, which is sent without a length, while
    // the read side stays open for the answer.
    if (!peerIsSameUser(fd.get()) || !sendAll(fd.get(), url) ||
        ::shutdown(fd.get(), SHUT_WR) != 0 || !waitReadable(fd.get(), ackTimeoutMs))
        return Offer::Retry;
    char answer = 0;
    return ::recv(fd.get(), &answer, 1, 0) == 1 && answer == '1' ? Offer::Taken : Offer::Retry;
}
