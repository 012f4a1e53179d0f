/*
 * Drives the host binary as child processes inside a throw-away folder tree. SetUp() creates the
 * tree and changes this process's environment, which the children inherit, so it must run before a
 * spawn. A request travels through the data file: arguments are stored, a URL is opened, and the
 * store is polled until "result" appears. m_instance holds the pid of the child serving as the
 * instance; instanceRunning() and waitForExit() can both reap it, and m_endedInstances carries the
 * status from the former to the latter.
 */
#include "LumbraHostFixture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "CLInstanceChannel.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

const std::string kLumbra = std::string(LUMBRA_BINARY_DIR) + "/bin/lumbra";

// Overwrite is 0: a value already in the environment wins, so a caller can point the tests at
// other bundles.
void setDefaultEnv(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 0);
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

void LumbraHostFixture::SetUp() {
    char pattern[] = "/tmp/lumbra-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = fs::canonical(pattern);
    fs::create_directories(m_root / "groups");
    fs::create_directories(m_root / "run");
    fs::create_directories(m_root / "home");
    fs::create_directories(iniFolder());

    setDefaultEnv("LUMBRA_INFO_PLIST",
                  std::string(LUMBRA_BINARY_DIR) + "/share/lumbra/Lumbra.Info.plist");
    setDefaultEnv("QUARVEL_BUNDLE_PATH",
                  std::string(LUMBRA_BINARY_DIR) + "/share/quarvel/Quarvel.bundle");
    // Overwrite is 1 here: the previous test's values name a folder that its TearDown() has
    // removed.
    setenv("LUMBRA_APP_GROUPS_ROOT", (m_root / "groups").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("LUMBRA_DIALOG_SCRIPT", (m_root / "dialogs").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    // The shared-container library's own settings, with the INI folder of this test.
    const fs::path pemmetInfo = m_root / "Pemmet.Info.plist";
    writeText(pemmetInfo,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<plist version=\"1.0\"><dict>\n"
              "<key>CFBundleIdentifier</key><string>jp.vell.Pemmet</string>\n"
              "<key>iniFileFolder</key><string>" +
                  iniFolder().string() +
                  "/</string>\n"
                  "<key>filedata</key><dict><key>writeData</key><string>writeData.txt</string>"
                  "</dict>\n</dict></plist>\n");
    setenv("PEMMET_INFO_PLIST", pemmetInfo.c_str(), 1);
    writeText(m_root / "dialogs", "");
}

void LumbraHostFixture::TearDown() {
    // The orderly end comes first; SIGKILL is for an instance still running after that. Failures
    // recorded by endInstance() count in HasFailure() too, and the log must be printed before
    // remove_all() deletes it with the tree.
    if (instanceRunning()) {
        endInstance(kUid);
    }
    if (m_instance > 0 && instanceRunning()) {
        kill(m_instance, SIGKILL);
        waitForExit(m_instance, 5000);
    }
    if (HasFailure()) {
        std::cerr << "--- host log ---\n" << hostLog() << "----------------\n";
    }
    fs::remove_all(m_root);
}

std::unique_ptr<CLAppGroupsOperation> LumbraHostFixture::store(const std::string& uid) {
    std::optional<CLStoreError> error;
    auto result = CLAppGroupsOperation::init(uid, &error);
    EXPECT_TRUE(result) << "store for " << uid;
    return result;
}

fs::path LumbraHostFixture::uidFolder(const std::string& uid) {
    return store(uid)->getAppGroupFullPath();
}

pid_t LumbraHostFixture::spawnLumbra(const std::string& url) {
    const std::string logPath = (m_root / "host.log").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // O_APPEND lets the instance and the hand-over clients share one log without overwriting
        // each other's output.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        char* const argv[] = {const_cast<char*>("lumbra"), const_cast<char*>(url.c_str()), nullptr};
        execve(kLumbra.c_str(), argv, environ);
        // Reached when execve() fails. _exit() skips the exit handlers and stdio buffers copied
        // from the test process; the 127 shows up in waitForExit() as a normal exit status.
        _exit(127);
    }
    return pid;
}

// Polls with WNOHANG so that the timeout can be kept. A child that calls exit(3) gives 3; one
// killed by SIGKILL gives none, like a timeout.
std::optional<int> LumbraHostFixture::waitForExit(pid_t pid, int timeoutMs) {
    // An instance that ended while a URL was being handed to it was reaped there already.
    if (const auto ended = m_endedInstances.find(pid); ended != m_endedInstances.end()) {
        const int status = ended->second;
        m_endedInstances.erase(ended);
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Once reaped, the pid may be reused by the system, so it must not be waited for or
            // killed again.
            if (pid == m_instance) {
                m_instance = -1;
            }
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            return std::nullopt;
        }
        // Not a child of this process, or reaped already.
        if (done < 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// More than a query: it reaps an ended instance. waitpid() yields a status once, so it is kept in
// m_endedInstances for a later waitForExit().
bool LumbraHostFixture::instanceRunning() {
    if (m_instance <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(m_instance, &status, WNOHANG) == m_instance) {
        m_endedInstances[m_instance] = status;
        m_instance = -1;
        return false;
    }
    return true;
}

pid_t LumbraHostFixture::instancePid() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(CLInstanceChannel::runtimeFolder(), error)) {
        if (entry.path().extension() == ".sock") {
            std::strncpy(address.sun_path, entry.path().c_str(), sizeof address.sun_path - 1);
        }
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t length = sizeof peer;
    // Each step runs only if the one before it worked. SO_PEERCRED on the connected socket reports
    // the credentials of the process that called listen().
    const bool known = fd >= 0 &&
                       connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    if (fd >= 0) {
        close(fd);  // sends no URL: the instance takes nothing
    }
    return known ? peer.pid : -1;
}

void LumbraHostFixture::openUrl(const std::string& url) {
    if (!instanceRunning()) {
        m_instance = spawnLumbra(url);
        return;
    }
    const pid_t client = spawnLumbra(url);
    EXPECT_EQ(waitForExit(client, 5000), std::optional<int>(0)) << "hand-over of " << url;
}

CLPlistValue LumbraHostFixture::request(const std::string& operation, const CLPlistValue& arguments,
                                        const std::string& uid) {
    auto data = store(uid);
    std::optional<CLStoreError> error;
    // An old "result" would end the wait below at once, so it is cleared first; the arguments must
    // be stored before the URL lets the host read them.
    data->clearAppGroup(&error);
    EXPECT_FALSE(error);
    for (const auto& [key, value] : arguments.items()) {
        data->setAppGroup(key, value, &error);
        EXPECT_FALSE(error);
    }
    openUrl("Lumbra://" + operation + "?uid=" + uid);
    // "result" is stored last: everything else is there too.
    EXPECT_TRUE(waitForResult(*data)) << "no result for " << operation;
    return *data->getAppGroup(std::nullopt, &error);
}

bool LumbraHostFixture::waitForResult(CLAppGroupsOperation& data, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<CLStoreError> error;
    // The store is read before the clock is checked, so even a timeout of 0 gets one read.
    while (!data.getAppGroupForSingle("result", &error)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void LumbraHostFixture::endInstance(const std::string& uid) {
    // Copied first, because openUrl() may change m_instance. If instance 100 has already ended,
    // its status is stored, m_instance becomes the newly started 101, and both are waited for: 100
    // through m_endedInstances, 101 below.
    const pid_t instance = m_instance;
    openUrl("Lumbra://CsvConvEndProcess?uid=" + uid);
    EXPECT_EQ(waitForExit(instance, 10000), std::optional<int>(0)) << "end of the instance";
    // An instance that had ended meanwhile left the end URL to a new instance of its own, which
    // ends at that URL too: it must be gone before the next URL, or that URL would be handed to
    // it while it ends and wait for the instance after it.
    if (m_instance > 0 && m_instance != instance) {
        EXPECT_EQ(waitForExit(m_instance, 10000), std::optional<int>(0))
            << "end of the new instance";
    }
}

void LumbraHostFixture::answerDialog(const std::string& line) {
    std::ofstream(m_root / "dialogs", std::ios::app) << line << "\n";
}

void LumbraHostFixture::useBlockingDialog() {
    // mkfifo() fails on an existing path, and SetUp() has put a regular file there.
    fs::remove(m_root / "dialogs");
    ASSERT_EQ(mkfifo((m_root / "dialogs").c_str(), 0600), 0);
}

// O_CLOEXEC keeps the writing end out of children spawned later; a copy held there would keep the
// reader from seeing end of file after the caller closes it.
int LumbraHostFixture::waitForBlockedDialog() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Opening a FIFO without blocking succeeds only once a reader has it open.
        const int fd = open((m_root / "dialogs").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the host never opened its dialog";
    return -1;
}

// A log that does not exist yet reads as an empty text.
std::string LumbraHostFixture::hostLog() {
    std::ifstream in(m_root / "host.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Searches the whole log since SetUp(), so text written before the call matches too. A timeout of
// 0 returns false without a look.
bool LumbraHostFixture::waitForLog(const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (hostLog().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

fs::path LumbraHostFixture::makeFolder(const std::string& name) {
    const fs::path folder = m_root / "user" / name;
    fs::create_directories(folder);
    return folder;
}

// The second argument is the target file's own path, not a folder; an earlier copy there is
// replaced.
fs::path LumbraHostFixture::copyFixture(const std::string& fixture, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(LUMBRA_TEST_FIXTURES) / fixture, to,
                  fs::copy_options::overwrite_existing);
    return to;
}
