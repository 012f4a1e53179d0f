// Makes the host one process per user and App Group, over the protocol of CLInstanceSocket (the
// lock and the socket in the user's private runtime folder). A client whose connection closes
// without the "1" tries again and may become the instance itself.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "CLFileDescriptor.h"

class CLInstanceChannel {
public:
    enum class Outcome { HandedOver, BecameInstance, Failed };

    // Receives each URL a client sent; answers false when it no longer takes URLs.
    using Receiver = std::function<bool(const std::string& url)>;

    // name: the socket and lock name inside the folder (one per App Group).
    explicit CLInstanceChannel(std::string name);
    ~CLInstanceChannel();
    CLInstanceChannel(const CLInstanceChannel&) = delete;
    CLInstanceChannel& operator=(const CLInstanceChannel&) = delete;

    // Hands url to the running instance, or, when none runs, takes the lock and listens.
    // Gives up after timeoutMs. On Failed, error() tells why.
    Outcome handOverOrBecomeInstance(const std::string& url, int timeoutMs = 30000);

    // Starts the thread that accepts URLs from clients of the same user. Only for the instance.
    void startAccepting(Receiver receiver);
    // Stops accepting and removes the socket; the lock is held until the process ends, so no
    // second instance can start while this one finishes.
    void stopAccepting();

    const std::string& error() const { return m_strError; }
    std::string socketPath() const;

    // ${XDG_RUNTIME_DIR:-/tmp}/lumbra-<user id>
    static std::string runtimeFolder();

private:
    bool prepareFolder();
    bool tryLock();
    bool listenOnSocket();
    enum class Offer { Taken, NoInstance, Retry };
    Offer offer(const std::string& url);
    void acceptLoop(Receiver receiver);
    void serveClient(int clientFd, const Receiver& receiver);

    std::string m_strName;
    std::string m_strFolder;
    std::string m_strError;
    CLFileDescriptor m_lockFd;
    CLFileDescriptor m_listenFd;
    // Wakes the accept thread to end.
    CLFileDescriptor m_wakeReadFd;
    CLFileDescriptor m_wakeWriteFd;
    // Declared last: ended (stopAccepting joins it) before the descriptors it uses close.
    std::thread m_acceptThread;
};
