#ifndef PEMMET_CLFILECHANGEWATCHER_H
#define PEMMET_CLFILECHANGEWATCHER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CLFileDescriptor.h"

// Wakes a waiting thread when a named entry of one folder changes, through the kernel's
// file-change notification (inotify). Set it up before reading what the entries hold: a change
// that comes between that read and the wait stays pending and ends the next wait at once.
//
// Only whole files count as a change of content: a file put in place by rename (the atomic
// rewrite of the store) or closed after writing; never a file that is merely opened or still
// being written.
class CLFileChangeWatcher {
public:
    // Kinds of change to wake for; combine with |.
    enum Event : uint32_t {
        kReplaced = 1,  // moved in by rename, or closed after writing
        kCreated = 2,   // made (a file, a socket bound to the name)
        kRemoved = 4,   // deleted or moved away
    };
    enum class Wait { Changed, TimedOut, Failed };

    // Watches folder for the given names (last path components). None, with the reason, when
    // the notification cannot be set up: no inotify, out of instances or watches, no folder.
    static std::unique_ptr<CLFileChangeWatcher> open(const std::string& folder,
                                                     std::vector<std::string> names,
                                                     uint32_t events, std::string* reason);
    ~CLFileChangeWatcher();
    CLFileChangeWatcher(const CLFileChangeWatcher&) = delete;
    CLFileChangeWatcher& operator=(const CLFileChangeWatcher&) = delete;

    // Waits at most timeoutMs (0: only what is pending) for a change of a watched name. Every
    // pending notification is taken, so a burst of changes ends one wait, not one per change.
    // Failed when the watch is gone (the folder was removed) or the notification broke; the
    // caller then keeps time on its own.
    Wait waitForChange(int64_t timeoutMs);

private:
    CLFileChangeWatcher(CLFileDescriptor fd, std::vector<std::string> names);
    // Reads every pending notification; -1 when the watch broke, else whether a name changed.
    int takePending();

    CLFileDescriptor m_fd;
    std::vector<std::string> m_names;
};

#endif
