#include "CLHostApplication.h"

#include <cstdio>

#include "CLBundleInfo.h"
#include "CLGrantedFiles.h"
#include "CLHostAccessPolicy.h"
#include "CLPlatformLog.h"

namespace {

// One instance per user and App Group.
std::string channelName() {
    return CLBundleInfo::mainString("bundleGroupId").value_or("lumbra");
}

}  // namespace

bool CLHostApplication::post(const std::string& url) {
    std::lock_guard lock(m_lock);
    if (m_bEnding) {
        return false;
    }
    m_urls.push_back(url);
    m_wake.notify_one();
    return true;
}

bool CLHostApplication::next(std::string& url) {
    std::unique_lock lock(m_lock);
    // Decided under the lock that post() takes: a URL is either queued before this point (and
    // handled) or refused after it.
    if (m_pDelegate->terminationRequested() && m_urls.empty()) {
        m_bEnding = true;
        return false;
    }
    m_wake.wait(lock, [this] { return !m_urls.empty(); });
    url = std::move(m_urls.front());
    m_urls.pop_front();
    return true;
}

void CLHostApplication::finishVisitAndGoOn() {
    CL_LOG("終了要求の後に受け付けた要求があるため処理を継続");
    m_pDelegate->applicationShouldTerminate();
    // The next visit starts with nothing the ended one was granted, as in a new process.
    CLGrantedFiles::clear();
    m_pDelegate->cancelTermination();
}

int CLHostApplication::run(const std::string& url) {
    m_pChannel = std::make_unique<CLInstanceChannel>(channelName());
    CLInstanceChannel* channel = m_pChannel.get();
    switch (channel->handOverOrBecomeInstance(url)) {
        case CLInstanceChannel::Outcome::HandedOver:
            return 0;
        case CLInstanceChannel::Outcome::Failed:
            std::fprintf(stderr, "lumbra: %s\n", channel->error().c_str());
            return 1;
        case CLInstanceChannel::Outcome::BecameInstance:
            break;
    }

    m_pDelegate = std::make_unique<AppDelegate>();
    AppDelegate* delegate = m_pDelegate.get();
    delegate->applicationWillFinishLaunching();
    CLHostAccessPolicy::install();
    m_urls.push_back(url);
    channel->startAccepting([this](const std::string& received) { return post(received); });
    delegate->applicationDidFinishLaunching();

    std::string current;
    while (next(current)) {
        if (delegate->terminationRequested()) {
            finishVisitAndGoOn();
        }
        delegate->handleGetURLEvent(current);
    }

    channel->stopAccepting();
    delegate->applicationShouldTerminate();
    delegate->applicationWillTerminate();
    return 0;
}
