// Result record of the statutory-report check.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Complete when the check returns; the caller owns it. The three counts are property-list
// values, carried as JSON values.
class CLICsvConvKdxHsResult {
public:
    std::string Result;              // "S_OK" or "E_FAIL"
    std::string DetailErrorInfo;     // "" on success, else entries "llll-ccccc-code" joined by ","
    nlohmann::json RecordCount = 0;  // integer: number of records of the file (0 on failure)
    nlohmann::json SumTotal1 = 0;    // integer
    nlohmann::json SumTotal2 = 0;    // integer
};
