// The definition files parsed in this process, kept for the next check that needs them.
//
// Checking many small files used to parse the same definition for every file (twice for a
// breakdown statement). A document is kept by its path and reused while the file keeps its
// identity, size and modification time; a changed file is parsed again. The cache is bounded:
// at most kMaxEntries documents, each from a file of at most kMaxFileBytes (a larger file is
// parsed for every use and not kept); the least recently used document goes first.
//
// A file that fails to parse is not kept: every use reports the failure as a parse does.
// Thread-safe; the documents are shared and only ever read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class CLCDOMParser;

class CLCDefinitionCache {
public:
    static constexpr std::size_t kMaxEntries = 64;
    static constexpr long long kMaxFileBytes = 4LL * 1024 * 1024;

    // The parsed document of the file (the parser that owns it), or null when it cannot be
    // parsed (the parse left its error entry and log line). Within one check (CLCCheckScope)
    // the file is looked at on its first use only.
    static std::shared_ptr<const CLCDOMParser> Get(const std::string& path);
    // Drops every kept document (documents in use stay alive with their users).
    static void Clear();
    // The documents kept now (for tests).
    static std::size_t Size();
};
