// The host's life cycle and its URL dispatch. URL events are handled one at a time on the main
// thread; an operation runs to its end inside the handler.
#pragma once

#include <atomic>
#include <optional>
#include <string>

class AppDelegate {
public:
    // Installs the signal handling (before any other thread starts).
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching() {}
    void applicationWillTerminate() {}
    // Stores "result" = "S_OK" for the current unique id; always lets the termination go ahead.
    bool applicationShouldTerminate();

    // Handles one "Lumbra://<operation>?uid=<unique id>" URL. A URL whose uid folder is missing
    // asks the application to end; so does one that runs nothing in a host without a visit.
    void handleGetURLEvent(const std::string& urlText);

    void startProcess(const std::string& uid);
    void endProcess(const std::string& uid);

    // True once an operation asked the application to end.
    bool terminationRequested() const { return m_bTerminate.load(); }
    // The host stays after all: URLs taken while the end was asked for are still to run.
    void cancelTermination() { m_bTerminate = false; }

    // The unique id of the most recent URL event; none before the first. Thread-safe.
    static std::optional<std::string> currentUniqueId();

private:
    void dispatch(const std::string& operation, const std::string& uid);
    // A URL that runs nothing ends a host that has no visit (no earlier URL named a valid id).
    void endWithoutVisit();
    void terminate() { m_bTerminate = true; }

    std::atomic<bool> m_bTerminate{false};
};
