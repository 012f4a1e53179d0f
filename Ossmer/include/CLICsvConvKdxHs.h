// Statutory-report CSV check. This library is a stand-in for the outside library of the same
// interface: it reads the file and counts its records, and reports both sums as 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <plist/plist.h>

#include "CLICsvConvKdxHsResult.h"

class CLICsvConvKdxHs {
public:
    // The parameters after distKey are passed as the caller stored them and are not read; any
    // of them may be null. csvPath is a UTF-8 path to a Windows-31J CSV file.
    std::unique_ptr<CLICsvConvKdxHsResult> HSCsvCheck2(const std::string& csvPath, int64_t distKey,
                                                       plist_t teishutsuKbn, plist_t nenbun,
                                                       plist_t nengetsu, plist_t keisanFrom,
                                                       plist_t keisanTo, int64_t loadedNumber,
                                                       plist_t shikibetsuCD, plist_t kyoutuuID,
                                                       plist_t bundle);

    // Access policy, process-wide, null by default (every path allowed). When set, a file whose
    // resolved absolute path it refuses is treated as missing. Set it between calls.
    using AccessPolicy = std::function<bool(const std::string& resolvedPath)>;
    static void setAccessPolicy(AccessPolicy allows);
};
