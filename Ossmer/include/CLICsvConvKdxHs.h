// Statutory-report CSV check. This library is a stand-in for the outside library of the same
// interface: it reads the file and counts its records, and reports both sums as 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CLICsvConvKdxHsResult.h"

class CLICsvConvKdxHs {
public:
    using Value = nlohmann::json;  // a property-list value as the caller stored it

    // csvPath is a UTF-8 path to a Windows-31J CSV file. The other parameters are passed
    // through and not read by this stand-in.
    std::unique_ptr<CLICsvConvKdxHsResult> HSCsvCheck2(
        const std::string& csvPath, int64_t distKey, const Value& teishutsuKbn, const Value& nenbun,
        const Value& nengetsu, const Value& keisanFrom, const Value& keisanTo, int64_t loadedNumber,
        const Value& shikibetsuCD, const Value& kyoutuuID, const Value& bundle);

    // Access policy, process-wide, null by default (every path allowed). When set, a file whose
    // resolved absolute path it refuses is treated as missing. Set it between calls.
    using AccessPolicy = std::function<bool(const std::string& resolvedPath)>;
    static void setAccessPolicy(AccessPolicy allows);
};
