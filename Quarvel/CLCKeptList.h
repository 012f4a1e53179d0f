// What a cache of the process keeps: a list of entries and the mutex that guards it, shared by
// every thread and never destroyed (static objects of callers may still use or give back entries
// during exit).
#pragma once

#include <list>
#include <mutex>

template <typename Entry>
struct CLCKeptList {
    std::mutex mutex;
    std::list<Entry> entries;

    // The process's one list of such entries.
    static CLCKeptList& Instance() {
        static CLCKeptList* const list = new CLCKeptList;
        return *list;
    }
};
