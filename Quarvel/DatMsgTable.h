#pragma once

#include <cstddef>
#include <cstdint>

// One row of the detail message table. The detail engine names an error by its row id; the row
// gives the code that goes into the error entry, the user-facing message, and whether the error
// stops a detail check (fatal = 1) or is a content error of a file that could be examined (0).
struct DatMsg {
    int64_t nId;
    const char* szCode;
    const char* szMessage;
    int64_t nFatal;
};

inline constexpr std::size_t kDatMsgTableSize = 27;

// Row ids equal row positions 0..26; row 0 is "no error" (empty code and message).
extern const DatMsg DatMsgTable[kDatMsgTableSize];
