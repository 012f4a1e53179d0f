// Runs the real lumbra-extension program against a temporary shared container and runtime
// folder, with frames on its standard input and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// Starts child programs with a chosen environment and exchanges frames with one of them over two
// pipes, a frame being a 4-byte length followed by JSON text. A message goes through send(),
// frame() and sendRaw() to the child's standard input; its answer comes back through read() and
// readExactly(). Both run() and ExtensionProcess build on spawn() and waitChild().
// ExtensionProcess owns the child and this side's pipe ends, and closes the input before it waits,
// so that the child can see the end of its input and exit by itself.
extern char** environ;

namespace harness {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream is destroyed at the end of this statement, so the text is written out
    // and the file closed before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// The environment of this process with some variables replaced or removed ("" removes).
inline std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // A changed name is left out here and added below at most once, so the child never sees
        // both the old and the new value.
        if (changes.count(name) == 0) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) {
            entries.push_back(name + "=" + value);
        }
    }
    return entries;
}

inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   posix_spawn_file_actions_t* actions) {
    // posix_spawn takes pointers to writable characters, hence the copies. They must not be
    // resized once their pointers are collected.
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = env;
    std::vector<char*> argp;
    std::vector<char*> envp;
    for (auto& arg : args) {
        argp.push_back(arg.data());
    }
    argp.push_back(nullptr);
    for (auto& var : vars) {
        envp.push_back(var.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The first argument is used as a path, with no search through PATH, so argv must begin with
    // one.
    if (posix_spawn(&pid, argp[0], actions, nullptr, argp.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// Waits for a child; its exit status, or -1 when it had to be killed after timeoutMs.
inline int waitChild(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, which would otherwise stay as a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal gives 128 plus its number: SIGSEGV, 11, becomes 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a program to its end with standard input and output closed to /dev/null.
inline int run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               int timeoutMs) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = spawn(argv, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid < 0 ? -1 : waitChild(pid, timeoutMs);
}

// One lumbra-extension process; standard error goes to a file.
class ExtensionProcess {
public:
    ExtensionProcess(const std::string& program, const std::vector<std::string>& env,
                     const fs::path& logPath)
        : m_logPath(logPath) {
        int input[2];
        int output[2];
        // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2
        // below stay open there. A child holding the writing end of its own input would never see
        // that input end.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // Appending lets several processes share one log without erasing earlier output.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        m_pid = spawn({program, "chrome-extension://test/"}, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        // While this process held the writing end, reads would not report end of file after the
        // child had exited.
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }

    ~ExtensionProcess() {
        closeInput();
        // Skipped after finish(), which has already reaped the child and reset the pid.
        if (m_pid > 0 && waitChild(m_pid, 5000) < 0) {
            // killed by waitChild
        }
        if (m_output >= 0) {
            close(m_output);
        }
    }

    bool started() const { return m_pid > 0; }

    bool sendRaw(const std::string& bytes) {
        const char* data = bytes.data();
        size_t size = bytes.size();
        while (size > 0) {
            // A pipe may take only part of a large message, so the rest is sent in further rounds;
            // the call blocks while the pipe is full.
            const ssize_t written = write(m_input, data, size);
            if (written <= 0) {
                return false;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    static std::string frame(const std::string& payload) {
        // The length counts bytes, not characters, and is sent in the machine's own byte order:
        // "{}" gives 2, on a little-endian machine the bytes 02 00 00 00.
        const uint32_t length = static_cast<uint32_t>(payload.size());
        std::string bytes(sizeof length, '\0');
        std::memcpy(bytes.data(), &length, sizeof length);
        return bytes + payload;
    }

    bool send(const std::string& name, const Json& userInfo) {
        return sendRaw(frame(Json{{"name", name}, {"userInfo", userInfo}}.dump()));
    }

    // The next frame from the program, or none when nothing arrived within timeoutMs.
    std::optional<Json> read(int timeoutMs) {
        // One deadline covers header and payload together.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char header[4];
        if (!readExactly(header, sizeof header, deadline)) {
            return std::nullopt;
        }
        uint32_t length = 0;
        std::memcpy(&length, header, sizeof length);
        std::string payload(length, '\0');
        if (!readExactly(payload.data(), length, deadline)) {
            return std::nullopt;
        }
        // With exceptions turned off, malformed JSON comes back as a discarded value, not as none.
        return Json::parse(payload, nullptr, false);
    }

    void closeInput() {
        if (m_input >= 0) {
            close(m_input);
            // Makes a second call harmless: the destructor calls this again after finish().
            m_input = -1;
        }
    }

    // Exit status after the input was closed, -1 when it did not end in time.
    int finish(int timeoutMs) {
        closeInput();
        const int status = waitChild(m_pid, timeoutMs);
        m_pid = -1;
        return status;
    }

    std::string log() const { return readText(m_logPath); }

private:
    bool readExactly(char* buffer, size_t size, std::chrono::steady_clock::time_point deadline) {
        while (size > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd entry{m_output, POLLIN, 0};
            // The remaining time is cut to whole milliseconds, so 0.6 ms counts as 0 and ends the
            // wait. The check comes before poll(), which would take a negative timeout as no
            // limit.
            if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) {
                return false;
            }
            const ssize_t got = ::read(m_output, buffer, size);
            // Zero means that the child closed its output, so a frame cut short there counts as
            // not received.
            if (got <= 0) {
                return false;
            }
            buffer += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    fs::path m_logPath;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

}  // namespace harness
