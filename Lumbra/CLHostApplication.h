// The host's main loop: becomes the single instance (or hands the URL to it), then handles the
// URLs it receives one at a time on the main thread until an operation asks it to end.
// Make it once and never destroy it: a signal may end the process from another thread at any
// time, while the main thread still uses it.
//
// Every URL the instance acknowledged is handled. An end (the end request, or a URL whose uid
// folder is gone) ends the process only when nothing is queued behind it; URLs that arrived
// meanwhile are handled first, so a queued end never strands the next visit. Once the host has
// decided to end it refuses every URL, and their senders reach the next instance.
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
    // From the accepting thread: queues a URL; false once the host is ending, so that the
    // sender tries again and reaches the next instance.
    bool post(const std::string& url);
    // The next URL to handle; false when the host was asked to end and nothing is queued (from
    // then on every URL is refused).
    bool next(std::string& url);
    // An end was asked for while more URLs were taken: the ending visit gets its termination
    // step, and the host stays for the URLs behind it.
    void finishVisitAndGoOn();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::string> m_urls;
    bool m_bEnding = false;
    std::unique_ptr<CLInstanceChannel> m_pChannel;
    std::unique_ptr<AppDelegate> m_pDelegate;
};
