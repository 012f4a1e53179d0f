// The host's main loop: becomes the single instance (or hands the URL to it), then handles the
// URLs it receives one at a time on the main thread until an operation asks it to end.
// Make it once and never destroy it: a signal may end the process from another thread at any
// time, while the main thread still uses it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "AppDelegate.h"
#include "CLInstanceChannel.h"

class CLHostApplication {
public:
    // Exit status of the program: 0 after a hand-over or an orderly end, 1 when the instance
    // could not be reached nor become.
    int run(const std::string& url);

private:
    // From the accepting thread: queues a URL; false once the application is ending, so that
    // the sender tries again and reaches the next instance.
    bool post(const std::string& url);
    bool next(std::string& url);
    static bool isEndRequest(const std::string& url);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_urls;
    bool m_bEnding = false;
    bool m_bEndQueued = false;  // URLs behind an end request belong to the next instance
    std::unique_ptr<CLInstanceChannel> m_pChannel;
    std::unique_ptr<AppDelegate> m_pDelegate;
};
