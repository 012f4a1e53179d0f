// Runs the real lumbra program the way the browser extension drives it: the request's
// arguments go into the uid folder's data file, the URL goes to `lumbra URL`, and the test
// waits for "result". Every test gets its own container root, runtime folder, home and INI
// folder, and a scripted dialog backend.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CLAppGroupsOperation.h"

class LumbraHostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The data file's store for the test's unique id (made when missing).
    std::unique_ptr<CLAppGroupsOperation> store(const std::string& uid = kUid);
    // Clears the data file, stores the arguments, opens the URL and waits for "result"; returns
    // the whole data file.
    CLPlistValue request(const std::string& operation, const CLPlistValue& arguments = {},
                         const std::string& uid = kUid);
    // Waits until the data file holds "result"; false when it did not come in time.
    bool waitForResult(CLAppGroupsOperation& data, int timeoutMs = 30000);
    // `lumbra URL`: the first call starts the instance, later calls must hand over and exit 0.
    void openUrl(const std::string& url);
    pid_t spawnLumbra(const std::string& url);
    // Waits for a process to end; its exit status, or none on timeout or an abnormal end.
    std::optional<int> waitForExit(pid_t pid, int timeoutMs);
    // Ends the instance with the end request and expects exit status 0.
    void endInstance(const std::string& uid = kUid);
    bool instanceRunning();
    // The process that listens on the instance's socket, -1 when none does.
    pid_t instancePid();

    // Appends one answer to the dialog script.
    void answerDialog(const std::string& line);
    // Makes the dialog script a FIFO, so that the next dialog blocks until answered.
    void useBlockingDialog();
    // Waits until the host is blocked in the dialog; returns the writing end (caller closes).
    int waitForBlockedDialog();

    bool waitForLog(const std::string& text, int timeoutMs = 10000);
    std::string hostLog();

    std::filesystem::path makeFolder(const std::string& name);
    std::filesystem::path copyFixture(const std::string& fixture, const std::filesystem::path& to);
    std::filesystem::path uidFolder(const std::string& uid = kUid);
    std::filesystem::path iniFolder() const { return m_root / "ini"; }

    static constexpr const char* kUid = "visit-01";

    std::filesystem::path m_root;
    pid_t m_instance = -1;
    // Exit statuses of instances that instanceRunning() found ended, for a later waitForExit().
    std::map<pid_t, int> m_endedInstances;
};
