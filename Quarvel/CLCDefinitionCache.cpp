#include "CLCDefinitionCache.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <utility>

#include "CLCDOMParser.h"
#include "CLCFileIdentity.h"

namespace {

struct Entry {
    std::string path;
    CLCFileIdentity identity;
    std::shared_ptr<const CLCDOMParser> document;
    std::uint64_t nLookedAtInCall = 0;  // the call that last found the file unchanged
};

// The library call this thread is in; 0 outside any.
thread_local std::uint64_t t_nCall = 0;
std::atomic<std::uint64_t> g_nCalls{0};

// Most recently used first.
struct Store {
    std::mutex mutex;
    std::list<Entry> entries;
};

Store& TheStore() {
    // Never destroyed: documents may be in use by static objects of callers during exit.
    static Store* store = new Store;
    return *store;
}

std::shared_ptr<const CLCDOMParser> ParseFile(const std::string& path) {
    auto parser = std::make_shared<CLCDOMParser>();
    if (!parser->Initialize() || !parser->Parse(path)) {
        return nullptr;
    }
    parser->IndexElements();
    return parser;
}

}  // namespace

CLCDefinitionCache::CallScope::CallScope() : m_nOuter(t_nCall) {
    if (t_nCall == 0) {
        t_nCall = ++g_nCalls;
    }
}

std::uint64_t CLCDefinitionCache::CurrentCall() {
    return t_nCall;
}

CLCDefinitionCache::CallScope::~CallScope() {
    t_nCall = m_nOuter;
}

std::shared_ptr<const CLCDOMParser> CLCDefinitionCache::Get(const std::string& path) {
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    const std::uint64_t call = t_nCall;
    auto found = store.entries.begin();
    while (found != store.entries.end() && found->path != path) {
        ++found;
    }
    if (found != store.entries.end() && call != 0 && found->nLookedAtInCall == call) {
        store.entries.splice(store.entries.begin(), store.entries, found);
        return found->document;
    }
    CLCFileIdentity identity;
    const bool known = CLCFileIdentity::Of(path, identity);
    if (found != store.entries.end()) {
        if (known && found->identity == identity) {
            found->nLookedAtInCall = call;
            store.entries.splice(store.entries.begin(), store.entries, found);
            return found->document;
        }
        store.entries.erase(found);
    }
    std::shared_ptr<const CLCDOMParser> document = ParseFile(path);
    if (document && known && identity.size <= kMaxFileBytes) {
        store.entries.push_front(Entry{path, identity, document, call});
        if (store.entries.size() > kMaxEntries) {
            store.entries.pop_back();
        }
    }
    return document;
}

void CLCDefinitionCache::Clear() {
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    store.entries.clear();
}

std::size_t CLCDefinitionCache::Size() {
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    return store.entries.size();
}
