// The check trees of reports built in this process, kept for the next check of the same report.
//
// Checking many small files used to build every report's tree of checks again for each file from
// its definition. A tree depends on nothing but the definition's document, the report's format
// kind and the style version, so a check gives its trees back when it ends and the next check of
// the same report takes one instead of building it. A tree is used by one check at a time: a check
// takes it out, and a second check of the same report at the same time builds its own. Trees of a
// document that the definition cache no longer hands out (the file changed) are never taken again;
// at most kMaxEntries trees are kept, the least recently given back going first.
//
// Thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class CLCDOMParser;
class CLCDatXMLDefReport;

class CLCDatReportCache {
public:
    static constexpr std::size_t kMaxEntries = 32;

    // What a report's tree was built from.
    struct Key {
        std::weak_ptr<const CLCDOMParser> document;  // the shared definition
        std::string strFormatKubun;
        std::string strStyleVersion;
    };

    // A tree built for the key and given back since, taken out of the cache; null when there is
    // none.
    static std::unique_ptr<CLCDatXMLDefReport> Take(const Key& key);
    // Keeps the tree for the next check of its report.
    static void GiveBack(Key key, std::unique_ptr<CLCDatXMLDefReport> tree);
    // Drops every kept tree.
    static void Clear();
    // The trees kept now (for tests).
    static std::size_t Size();
};
