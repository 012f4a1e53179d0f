/*
 * Looks a path up in one mutex-guarded list, then hands out the kept document if the file's
 * identity still matches, or parses the file anew. A hit moves its entry to the front, so the
 * entry at the back is the least recently used. The mutex stays held during a parse, so other
 * requests wait for it.
 */
#include "CLCDefinitionCache.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <utility>

#include "CLCCheckScope.h"
#include "CLCDOMParser.h"
#include "CLCFileIdentity.h"
#include "CLCKeptList.h"

namespace {

struct Entry {
    std::string path;
    CLCFileIdentity identity;
    std::shared_ptr<const CLCDOMParser> document;
    std::uint64_t nLookedAtInCheck = 0;  // the check that last found the file unchanged
};

// Most recently used first.
using Store = CLCKeptList<Entry>;

Store& TheStore() {
    return Store::Instance();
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

std::shared_ptr<const CLCDOMParser> CLCDefinitionCache::Get(const std::string& path) {
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    const std::uint64_t check = CLCCheckScope::Current();
    auto found = store.entries.begin();
    while (found != store.entries.end() && found->path != path) {
        ++found;
    }
    // Check 0 never takes this shortcut: entries stored under it carry 0 too and would match
    // without a look at the file.
    if (found != store.entries.end() && check != 0 && found->nLookedAtInCheck == check) {
        store.entries.splice(store.entries.begin(), store.entries, found);
        return found->document;
    }
    CLCFileIdentity identity;
    // Taken before the parse: a file changed meanwhile is kept under its old identity, so a later
    // look finds the mismatch.
    const bool known = CLCFileIdentity::Of(path, identity);
    if (found != store.entries.end()) {
        if (known && found->identity == identity) {
            found->nLookedAtInCheck = check;
            store.entries.splice(store.entries.begin(), store.entries, found);
            return found->document;
        }
        // Dropped before parsing, so a failed parse leaves no outdated document behind.
        store.entries.erase(found);
    }
    std::shared_ptr<const CLCDOMParser> document = ParseFile(path);
    if (document && known && identity.size <= kMaxFileBytes) {
        store.entries.push_front(Entry{path, identity, document, check});
        // A 65th entry pushes out the one at the back.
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
