// One check on this thread: a library call, or a caller's check of one file around it.
//
// A check asks about the same files several times within microseconds (whether the CSV file is
// there and how large it is, whether its definition changed). Within one check the first answer
// stands, so the file system is asked once; the next check asks again. A scope opened inside
// another belongs to the same check.
#pragma once

#include <cstdint>

class CLCCheckScope {
public:
    CLCCheckScope();
    ~CLCCheckScope();
    CLCCheckScope(const CLCCheckScope&) = delete;
    CLCCheckScope& operator=(const CLCCheckScope&) = delete;

    // The check this thread is in (a number never given to another), or 0 outside any.
    static std::uint64_t Current();

private:
    std::uint64_t m_nOuter;
};
