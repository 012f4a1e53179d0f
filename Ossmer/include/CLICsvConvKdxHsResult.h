// Result record of the statutory-report check.
#pragma once

#include <memory>
#include <string>

#include <plist/plist.h>

// Frees a property-list node owned by a record.
struct CLPlistNodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using CLPlistNode = std::unique_ptr<void, CLPlistNodeDeleter>;

// Complete when the check returns; the caller owns it.
class CLICsvConvKdxHsResult {
public:
    std::string Result;           // "S_OK" or "E_FAIL"
    std::string DetailErrorInfo;  // "" on success, else entries "llll-ccccc-code" joined by ","
    CLPlistNode RecordCount;      // integer: number of records of the file (0 on failure)
    CLPlistNode SumTotal1;        // integer
    CLPlistNode SumTotal2;        // integer
};
