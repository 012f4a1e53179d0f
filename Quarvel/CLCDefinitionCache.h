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
#include <cstdint>
#include <memory>
#include <string>

class CLCDOMParser;

class CLCDefinitionCache {
public:
    static constexpr std::size_t kMaxEntries = 64;
    static constexpr long long kMaxFileBytes = 4LL * 1024 * 1024;

    // The parsed document of the file (the parser that owns it), or null when it cannot be
    // parsed (the parse left its error entry and log line).
    static std::shared_ptr<const CLCDOMParser> Get(const std::string& path);
    // While one lives, this thread is inside one check (a library call, or a caller's check of
    // one file around it): a kept document is looked at on the file system at its first use in
    // the check only (a check asks for its definition several times within microseconds). A
    // scope inside another belongs to the same check.
    class CallScope {
    public:
        CallScope();
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        std::uint64_t m_nOuter;
    };

    // The check this thread is in (a number never given to another), or 0 outside any.
    static std::uint64_t CurrentCall();

    // Drops every kept document (documents in use stay alive with their users).
    static void Clear();
    // The documents kept now (for tests).
    static std::size_t Size();
};
