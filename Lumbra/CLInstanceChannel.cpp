/*
 * Settles which process is the instance for a name and passes URLs to it over a Unix socket.
 * handOverOrBecomeInstance offers the URL first and, when no instance is there, takes the file
 * lock and then binds the socket. After that startAccepting runs a thread that waits on the
 * listening socket and a wake pipe and serves one client at a time. stopAccepting writes to the
 * pipe and joins the thread before it closes the descriptors they share.
 */
#include "CLInstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "CLFileChangeWatcher.h"
#include "CLFileDescriptor.h"
#include "CLInstanceSocket.h"
#include "CLPlatformLog.h"
#include "CLPosixIO.h"
#include "CLPrivateFolder.h"

namespace {

constexpr size_t kMaxUrlBytes = CLInstanceSocket::kMaxUrlBytes;
// Limits each wait for more data, not the whole transfer.
constexpr int kClientReadTimeoutMs = 5000;
constexpr int kAckTimeoutMs = 5000;
constexpr int kRetryPauseMs = 50;

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the terminating zero needs a place.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// An instance that starts binds its socket; one that ends removes it and, as its process ends,
// closes the lock. Ask again at such a change, after the pause at the latest.
void pauseUntilInstanceChanges(CLFileChangeWatcher* watcher) {
    // Without a working watcher a plain sleep takes over, so the caller's retry loop does not
    // spin.
    if (watcher == nullptr ||
        watcher->waitForChange(kRetryPauseMs) == CLFileChangeWatcher::Wait::Failed) {
        usleep(static_cast<useconds_t>(kRetryPauseMs) * 1000);
    }
}

}  // namespace

CLInstanceChannel::CLInstanceChannel(std::string name)
    : m_strName(std::move(name)), m_strFolder(runtimeFolder()) {}

CLInstanceChannel::~CLInstanceChannel() {
    // The accept thread uses this object, and destroying a std::thread that is still joinable
    // would end the process.
    stopAccepting();
}

std::string CLInstanceChannel::runtimeFolder() {
    return CLInstanceSocket::runtimeFolder();
}

std::string CLInstanceChannel::socketPath() const {
    return CLInstanceSocket::socketPath(m_strName);
}

// Someone else's folder, or a link planted in its place, could read or answer our URLs.
bool CLInstanceChannel::prepareFolder() {
    return CLPrivateFolder::prepare(m_strFolder, &m_strError);
}

// False has two meanings, which the caller tells apart by m_lockFd: still invalid means the lock
// file could not be opened and m_strError is set; valid means flock did not grant the lock. The
// descriptor is kept, so a later try only repeats the flock.
bool CLInstanceChannel::tryLock() {
    if (!m_lockFd.valid()) {
        const std::string lockPath = CLInstanceSocket::lockPath(m_strName);
        m_lockFd = CLFileDescriptor(
            open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!m_lockFd.valid()) {
            m_strError = CLPosixIO::errnoText(lockPath);
            return false;
        }
    }
    return flock(m_lockFd.get(), LOCK_EX | LOCK_NB) == 0;
}

// Call only with the lock held: the socket name is unlinked before bind, which fails on an
// existing name, and without the lock that could take the name from a live instance.
bool CLInstanceChannel::listenOnSocket() {
    sockaddr_un address;
    if (!fillAddress(socketPath(), address)) {
        m_strError = socketPath() + ": path too long for a socket";
        return false;
    }
    m_listenFd = CLFileDescriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_listenFd.valid()) {
        m_strError = CLPosixIO::errnoText("socket");
        return false;
    }
    // The lock is ours, so a socket file left here belongs to an instance that has died.
    unlink(address.sun_path);
    if (bind(m_listenFd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd.get(), 16) != 0) {
        // The error text is taken before the close, which may change errno.
        m_strError = CLPosixIO::errnoText(address.sun_path);
        m_listenFd.close();
        return false;
    }
    return true;
}

CLInstanceChannel::Offer CLInstanceChannel::offer(const std::string& url) {
    switch (CLInstanceSocket::offer(m_strName, url, kAckTimeoutMs)) {
        case CLInstanceSocket::Offer::Taken:
            return Offer::Taken;
        case CLInstanceSocket::Offer::NoInstance:
            return Offer::NoInstance;
        case CLInstanceSocket::Offer::Retry:
            break;
    }
    return Offer::Retry;
}

CLInstanceChannel::Outcome CLInstanceChannel::handOverOrBecomeInstance(const std::string& url,
                                                                       int timeoutMs) {
    if (!prepareFolder()) {
        return Outcome::Failed;
    }
    // Opened before the first offer, so that it already watches when an instance starts or ends
    // between an offer and the pause.
    const auto watcher =
        CLFileChangeWatcher::open(m_strFolder, {m_strName + ".sock", m_strName + ".lock"},
                                  CLFileChangeWatcher::kCreated | CLFileChangeWatcher::kRemoved |
                                      CLFileChangeWatcher::kReplaced,
                                  nullptr);
    // The steady clock is not moved by changes of the system time. The deadline is checked between
    // tries, so a running offer may end after it, and a timeout of 0 makes no try at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const Offer answer = offer(url);
        if (answer == Offer::Taken) {
            return Outcome::HandedOver;
        }
        if (answer == Offer::NoInstance) {
            if (tryLock()) {
                return listenOnSocket() ? Outcome::BecameInstance : Outcome::Failed;
            }
            // No descriptor means the lock file cannot be opened, so the wait is given up. With
            // one, the lock was not granted and the loop asks again.
            if (!m_lockFd.valid()) {
                return Outcome::Failed;
            }
        }
        // An instance is starting or ending: ask again when it is done.
        pauseUntilInstanceChanges(watcher.get());
    }
    m_strError = "no running instance took the URL in time";
    return Outcome::Failed;
}

void CLInstanceChannel::startAccepting(Receiver receiver) {
    // Does nothing before this process has become the instance, or while the thread is already
    // running.
    if (!m_listenFd.valid() || m_acceptThread.joinable()) {
        return;
    }
    int wakePipe[2];
    if (pipe2(wakePipe, O_CLOEXEC) != 0) {
        return;
    }
    m_wakeReadFd = CLFileDescriptor(wakePipe[0]);
    m_wakeWriteFd = CLFileDescriptor(wakePipe[1]);
    // The receiver is called on this thread, not on the caller's.
    m_acceptThread = std::thread([this, receiver = std::move(receiver)] { acceptLoop(receiver); });
}

// May be called again, as the destructor does. It must not be called from the receiver, since a
// thread cannot join itself.
void CLInstanceChannel::stopAccepting() {
    if (m_acceptThread.joinable()) {
        const char stop = 's';
        CLPosixIO::writeAll(m_wakeWriteFd.get(), std::string_view(&stop, 1));
        m_acceptThread.join();
    }
    m_wakeReadFd.close();
    m_wakeWriteFd.close();
    // Only a process that listens removes the socket; one that merely handed its URL over leaves
    // the instance's socket in place.
    if (m_listenFd.valid()) {
        m_listenFd.close();
        unlink(socketPath().c_str());
    }
}

void CLInstanceChannel::acceptLoop(Receiver receiver) {
    for (;;) {
        pollfd entries[2] = {{m_listenFd.get(), POLLIN, 0}, {m_wakeReadFd.get(), POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the listening socket, so a stop goes ahead of clients still waiting to be
        // accepted.
        if (entries[1].revents != 0) {
            return;
        }
        if ((entries[0].revents & POLLIN) == 0) {
            continue;
        }
        const CLFileDescriptor client(accept4(m_listenFd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.valid()) {
            serveClient(client.get(), receiver);
        }
    }
}

void CLInstanceChannel::serveClient(int clientFd, const Receiver& receiver) {
    // Checked before a single byte is read.
    if (!CLInstanceSocket::peerIsSameUser(clientFd)) {
        CL_LOG("他のユーザーからのURLを拒否");
        return;
    }
    std::string url;
    char buffer[4096];
    // Ends at the end of the stream, on an error, after 5000 ms without data or once the limit is
    // passed. The last read may go over the limit by up to one buffer, which the size check below
    // catches.
    while (url.size() <= kMaxUrlBytes &&
           CLInstanceSocket::waitReadable(clientFd, kClientReadTimeoutMs)) {
        const ssize_t got = CLPosixIO::readSome(clientFd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        url.append(buffer, static_cast<size_t>(got));
    }
    // The receiver sees only a URL that is not empty and within the limit. The "1" goes out after
    // it has accepted; otherwise the connection closes without it and the client tries again.
    if (url.empty() || url.size() > kMaxUrlBytes || !receiver(url)) {
        return;
    }
    CLInstanceSocket::sendAll(clientFd, "1");
}
