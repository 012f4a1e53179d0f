/*
 * Waits until one of a set of names in a folder changes, using inotify. The watch is on the folder
 * rather than the files, so a name may be absent at first or be replaced by a rename and still be
 * noticed. Events queue in the kernel from open on, so a change made before waitForChange is
 * called is still seen. Each wait first drains the queue, then sleeps in poll for the time left.
 */
#include "CLFileChangeWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "CLPosixIO.h"

namespace {

uint32_t notificationMask(uint32_t events) {
    uint32_t mask = IN_ONLYDIR;
    // MOVED_TO catches a file renamed onto the name, CLOSE_WRITE one written in place, once its
    // writer closes it.
    if (events & CLFileChangeWatcher::kReplaced)
        mask |= IN_MOVED_TO | IN_CLOSE_WRITE;
    if (events & CLFileChangeWatcher::kCreated)
        mask |= IN_CREATE;
    if (events & CLFileChangeWatcher::kRemoved)
        mask |= IN_DELETE | IN_MOVED_FROM;
    return mask;
}

int64_t millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto left = deadline - steady_clock::now();
    // Rounded up: with 0.3 ms left the result is 1, as 0 would end the wait before its deadline.
    return left <= steady_clock::duration::zero() ? 0 : ceil<milliseconds>(left).count();
}

}  // namespace

std::unique_ptr<CLFileChangeWatcher> CLFileChangeWatcher::open(const std::string& folder,
                                                               std::vector<std::string> names,
                                                               uint32_t events,
                                                               std::string* reason) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = CLPosixIO::errnoText("inotify_init1");
        return nullptr;
    }
    CLFileDescriptor owned(fd);
    if (::inotify_add_watch(fd, folder.c_str(), notificationMask(events)) < 0) {
        if (reason)
            *reason = CLPosixIO::errnoText("inotify_add_watch(" + folder + ")");
        return nullptr;
    }
    return std::unique_ptr<CLFileChangeWatcher>(
        new CLFileChangeWatcher(std::move(owned), std::move(names)));
}

CLFileChangeWatcher::CLFileChangeWatcher(CLFileDescriptor fd, std::vector<std::string> names)
    : m_fd(std::move(fd)), m_names(std::move(names)) {}

CLFileChangeWatcher::~CLFileChangeWatcher() = default;

int CLFileChangeWatcher::takePending() {
    bool changed = false;
    // Room for at least one event with the longest name: 16 + 255 + 1 = 272 bytes. A buffer too
    // small for the next event would make the read fail.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = CLPosixIO::readSome(m_fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EAGAIN)
            return changed ? 1 : 0;
        if (got <= 0)
            return -1;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Notifications were dropped: one of them may have been ours.
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            // The kernel has dropped the watch, as when the folder is deleted, and no more events
            // can come.
            if (event->mask & IN_IGNORED)
                return -1;
            if (event->len == 0)
                continue;
            const std::string name(event->name);  // NUL-padded to len
            changed = changed || std::find(m_names.begin(), m_names.end(), name) != m_names.end();
        }
    }
}

CLFileChangeWatcher::Wait CLFileChangeWatcher::waitForChange(int64_t timeoutMs) {
    // A negative timeout counts as 0, and even then the queue is read once before giving up.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::max<int64_t>(0, timeoutMs));
    for (;;) {
        const int taken = takePending();
        if (taken < 0)
            return Wait::Failed;
        if (taken > 0)
            return Wait::Changed;
        const int64_t left = millisecondsLeft(deadline);
        if (left == 0)
            return Wait::TimedOut;
        // poll may wake for other names, be interrupted, or have its wait cut to INT_MAX; the next
        // round drains the queue and works out the time left again.
        pollfd entry{m_fd.get(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX))) < 0 &&
            errno != EINTR)
            return Wait::Failed;
    }
}
