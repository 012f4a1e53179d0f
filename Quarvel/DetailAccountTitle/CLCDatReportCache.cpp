/*
 * Moves report trees between callers and one shared list, guarded by that list's mutex, so that a
 * tree belongs either to the list or to one check. Take unlinks the first entry with an equal key
 * and hands its tree over. GiveBack puts a tree at the front and drops entries whose document is
 * gone or that exceed the bound.
 */
#include "CLCDatReportCache.h"

#include <list>
#include <mutex>
#include <utility>

#include "CLCDOMParser.h"
#include "CLCDatXMLDefReport.h"
#include "CLCKeptList.h"

namespace {

struct Entry {
    CLCDatReportCache::Key key;
    std::unique_ptr<CLCDatXMLDefReport> tree;
};

// Most recently given back first.
using Store = CLCKeptList<Entry>;

Store& TheStore() {
    return Store::Instance();
}

// The same document: the same owner, not only the same address, which a later document may
// have once the first is gone.
bool SameDocument(const std::weak_ptr<const CLCDOMParser>& a,
                  const std::weak_ptr<const CLCDOMParser>& b) {
    // Neither owner ordering before the other means one control block, a test that still works
    // after the document has expired.
    return !a.owner_before(b) && !b.owner_before(a);
}

bool SameKey(const CLCDatReportCache::Key& a, const CLCDatReportCache::Key& b) {
    return SameDocument(a.document, b.document) && a.strFormatKubun == b.strFormatKubun &&
           a.strStyleVersion == b.strStyleVersion;
}

}  // namespace

std::unique_ptr<CLCDatXMLDefReport> CLCDatReportCache::Take(const Key& key) {
    if (key.document.expired()) {
        return nullptr;
    }
    Store& store = TheStore();
    std::unique_ptr<CLCDatXMLDefReport> tree;
    {
        const std::lock_guard<std::mutex> lock(store.mutex);
        for (auto entry = store.entries.begin(); entry != store.entries.end(); ++entry) {
            if (SameKey(entry->key, key)) {
                tree = std::move(entry->tree);
                store.entries.erase(entry);
                break;
            }
        }
    }
    return tree;
}

void CLCDatReportCache::GiveBack(Key key, std::unique_ptr<CLCDatXMLDefReport> tree) {
    if (!tree || key.document.expired()) {
        return;
    }
    Store& store = TheStore();
    std::list<Entry> dropped;  // freed after the lock is let go
    const std::lock_guard<std::mutex> lock(store.mutex);
    for (auto entry = store.entries.begin(); entry != store.entries.end();) {
        // Read before the splice, which moves the node into the other list and would lead the loop
        // there.
        const auto next = std::next(entry);
        if (entry->key.document.expired()) {
            dropped.splice(dropped.end(), store.entries, entry);
        }
        entry = next;
    }
    // Equal keys are not merged: two checks that ran at once may each leave a tree.
    store.entries.push_front(Entry{std::move(key), std::move(tree)});
    // One entry is added per call, so dropping one is enough: 33 become 32.
    if (store.entries.size() > kMaxEntries) {
        dropped.splice(dropped.end(), store.entries, std::prev(store.entries.end()));
    }
}

void CLCDatReportCache::Clear() {
    Store& store = TheStore();
    std::list<Entry> dropped;
    // Locked after the local list is declared, so the mutex is released before the trees are
    // destroyed.
    const std::lock_guard<std::mutex> lock(store.mutex);
    dropped.swap(store.entries);
}

std::size_t CLCDatReportCache::Size() {
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    return store.entries.size();
}
