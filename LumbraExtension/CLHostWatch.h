// Tells whether the host program that took a request is still there, so that a wait for its
// "result" can end as soon as the answer can no longer come (killed, crashed, or never started).
//
// The host is the running instance, which holds an exclusive lock on
// <runtime folder>/<instance name>.lock for as long as it lives, and, when the extension
// started the program for the request, that process: it may still be starting, become the
// instance, hand the URL to another one and end, or fail at once.
#pragma once

#include <sys/types.h>

#include <string>

class CLHostWatch {
public:
    // lockPath: the instance's lock file; it counts only inside a private folder of this user
    // (anyone else's lock could be held for ever). startedProcess: the process started for the
    // request (a child of this process), or -1.
    CLHostWatch(std::string lockPath, pid_t startedProcess);

    // True once the started process (if any) has ended and no instance holds the lock.
    // Never blocks.
    bool hostEnded();

    // A folder of this user's alone: a folder (not a link), owned by the user, mode 0700.
    static bool folderIsOurs(const std::string& folder);

private:
    bool startedProcessRunning();
    bool lockHeld() const;

    std::string m_strLockPath;
    pid_t m_startedProcess;
};
