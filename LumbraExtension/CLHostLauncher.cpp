/*
 * Delivers a URL to the host: openURL() offers it to a running instance first and spawns the host
 * program if the offer is not taken. startHost() records the child's pid, and watch() combines it
 * with the lock path so that a caller can tell when the host is gone. Call watch() after
 * openURL(), as it copies the pid.
 */
#include "CLHostLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CLInstanceSocket.h"
#include "CLPlatformLog.h"

extern char** environ;

namespace {

// The host answers at once unless it is ending; a silent socket counts as no instance.
constexpr int kAnswerTimeoutMs = 5000;

// The host must not inherit the extension's own settings file.
std::vector<std::string> hostEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // The 18 characters include the '=', so a variable such as LUMBRA_INFO_PLIST_X is kept.
        if (std::strncmp(*entry, "LUMBRA_INFO_PLIST=", 18) != 0) {
            entries.emplace_back(*entry);
        }
    }
    return entries;
}

// Collects ended children without blocking, so hosts started earlier do not stay as zombies. A
// CLHostWatch on one of them then gets ECHILD, which it takes as ended.
void reapFinishedChildren() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace

CLHostLauncher::CLHostLauncher(std::string hostExecutable, std::string instanceName)
    : m_strHostExecutable(std::move(hostExecutable)), m_strInstanceName(std::move(instanceName)) {}

std::string CLHostLauncher::socketPath() const {
    return CLInstanceSocket::socketPath(m_strInstanceName);
}

std::string CLHostLauncher::lockPath() const {
    return CLInstanceSocket::lockPath(m_strInstanceName);
}

CLHostWatch CLHostLauncher::watch() const {
    return CLHostWatch(lockPath(), m_startedProcess);
}

bool CLHostLauncher::offerToInstance(const std::string& url) {
    return CLInstanceSocket::offer(m_strInstanceName, url, kAnswerTimeoutMs) ==
           CLInstanceSocket::Offer::Taken;
}

bool CLHostLauncher::startHost(const std::string& url) {
    reapFinishedChildren();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Standard output carries our frames to the browser: the host must never write there.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Ignored signals and the signal mask survive exec, so both are reset for the host.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &noneBlocked);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // envp points into these strings, so they must stay unchanged until posix_spawn() returns.
    std::vector<std::string> environment = hostEnvironment();
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = m_strHostExecutable;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};

    pid_t child = 0;
    // The error comes back as the return value, not in errno; the program is not looked up in
    // PATH.
    const int status =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (status != 0) {
        CL_LOG("コンテインアプリ起動失敗(%s: %s)", program.c_str(), std::strerror(status));
        return false;
    }
    m_startedProcess = child;
    return true;
}

bool CLHostLauncher::openURL(const std::string& url) {
    // Forgets the child of an earlier call: after a hand-over, watch() then follows the lock
    // alone.
    m_startedProcess = -1;
    return offerToInstance(url) || startHost(url);
}
