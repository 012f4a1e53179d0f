#include "CLHostApplication.h"

#include <algorithm>
#include <cstdio>

#include "CLBundleInfo.h"
#include "CLHostAccessPolicy.h"
#include "CLHostURL.h"
#include "CLPlatformLog.h"

namespace {

// One instance per user and App Group.
std::string channelName() {
    return CLBundleInfo::mainString("bundleGroupId").value_or("lumbra");
}

}  // namespace

bool CLHostApplication::post(const std::string& url) {
    std::lock_guard lock(m_lock);
    if (m_bEnding || m_bEndQueued || m_pDelegate->terminationRequested()) {
        return false;
    }
    m_urls.push_back(url);
    m_bEndQueued = isEndRequest(url);
    m_wake.notify_one();
    return true;
}

bool CLHostApplication::next(std::string& url) {
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return !m_urls.empty(); });
    url = std::move(m_urls.front());
    m_urls.pop_front();
    m_bEndQueued = std::any_of(m_urls.begin(), m_urls.end(), &CLHostApplication::isEndRequest);
    return true;
}

bool CLHostApplication::isEndRequest(const std::string& url) {
    CLHostURL parsed;
    return parsed.parse(url) && parsed.operation() == "CsvConvEndProcess";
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
    while (!delegate->terminationRequested() && next(current)) {
        delegate->handleGetURLEvent(current);
    }

    {
        std::lock_guard lock(m_lock);
        m_bEnding = true;
        for (const auto& dropped : m_urls) {
            CL_LOG("終了処理中のため破棄(%s)", dropped.c_str());
        }
        m_urls.clear();
    }
    channel->stopAccepting();
    delegate->applicationShouldTerminate();
    delegate->applicationWillTerminate();
    return 0;
}
