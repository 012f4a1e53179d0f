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

#include "CLPlatformLog.h"

extern char** environ;

namespace {

// The host answers at once unless it is ending; a silent socket counts as no instance.
constexpr int kAnswerTimeoutMs = 5000;

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime != nullptr && runtime[0] != '\0' ? runtime : "/tmp";
    return base + "/lumbra-" + std::to_string(getuid());
}

bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == getuid();
}

bool sendAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t size = text.size();
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool waitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The host must not inherit the extension's own settings file.
std::vector<std::string> hostEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LUMBRA_INFO_PLIST=", 18) != 0) {
            entries.emplace_back(*entry);
        }
    }
    return entries;
}

void reapFinishedChildren() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace

CLHostLauncher::CLHostLauncher(std::string hostExecutable, std::string instanceName)
    : m_strHostExecutable(std::move(hostExecutable)), m_strInstanceName(std::move(instanceName)) {}

std::string CLHostLauncher::socketPath() const {
    return runtimeFolder() + "/" + m_strInstanceName + ".sock";
}

std::string CLHostLauncher::lockPath() const {
    return runtimeFolder() + "/" + m_strInstanceName + ".lock";
}

CLHostWatch CLHostLauncher::watch() const {
    return CLHostWatch(lockPath(), m_startedProcess);
}

bool CLHostLauncher::offerToInstance(const std::string& url) {
    const std::string path = socketPath();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Only our own private folder: anyone else's could hold a socket that reads our URLs.
    if (!CLHostWatch::folderIsOurs(runtimeFolder()) || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool taken = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        peerIsSameUser(fd) && sendAll(fd, url) && shutdown(fd, SHUT_WR) == 0 &&
        waitReadable(fd, kAnswerTimeoutMs)) {
        char answer = 0;
        taken = recv(fd, &answer, 1, 0) == 1 && answer == '1';
    }
    close(fd);
    return taken;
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
    m_startedProcess = -1;
    return offerToInstance(url) || startHost(url);
}
