#include "CLCDefinitionCache.h"

#include <sys/stat.h>

#include <cstdint>
#include <list>
#include <mutex>
#include <utility>

#include "CLCDOMParser.h"

namespace {

// What tells an unchanged file from a changed or replaced one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

bool Identify(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    return true;
}

struct Entry {
    std::string path;
    FileIdentity identity;
    std::shared_ptr<const CLCDOMParser> document;
};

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

std::shared_ptr<const CLCDOMParser> CLCDefinitionCache::Get(const std::string& path) {
    Store& store = TheStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    FileIdentity identity;
    const bool known = Identify(path, identity);
    for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
        if (it->path != path) {
            continue;
        }
        if (known && it->identity == identity) {
            store.entries.splice(store.entries.begin(), store.entries, it);
            return it->document;
        }
        store.entries.erase(it);
        break;
    }
    std::shared_ptr<const CLCDOMParser> document = ParseFile(path);
    if (document && known && identity.size <= kMaxFileBytes) {
        store.entries.push_front(Entry{path, identity, document});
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
