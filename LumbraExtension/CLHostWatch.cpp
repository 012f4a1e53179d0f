#include "CLHostWatch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "CLInstanceSocket.h"

CLHostWatch::CLHostWatch(std::string lockPath, pid_t startedProcess)
    : m_strLockPath(std::move(lockPath)), m_startedProcess(startedProcess) {}

bool CLHostWatch::hostEnded() {
    return !startedProcessRunning() && !lockHeld();
}

bool CLHostWatch::startedProcessRunning() {
    if (m_startedProcess <= 0) {
        return false;
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(m_startedProcess, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
        return true;
    }
    // Ended and reaped now, or reaped already (ECHILD).
    m_startedProcess = -1;
    return false;
}

bool CLHostWatch::folderIsOurs(const std::string& folder) {
    return CLInstanceSocket::folderIsOurs(folder);
}

bool CLHostWatch::lockHeld() const {
    const auto slash = m_strLockPath.rfind('/');
    if (slash == std::string::npos || !folderIsOurs(m_strLockPath.substr(0, slash))) {
        return false;
    }
    const int fd = open(m_strLockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // A shared lock is refused only while an instance holds its exclusive one. Taking it for a
    // moment at most makes a starting instance try its lock again.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
