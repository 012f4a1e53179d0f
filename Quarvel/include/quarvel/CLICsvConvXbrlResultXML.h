// Result record of the financial-statement folder check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CLICsvConvResultXML.h"
#include "QuarvelExport.h"

// Element i of every array belongs to the same file; all nine arrays hold XbrlCsvFileCount
// elements after an operation. The caller owns the record.
class QUARVEL_EXPORT CLICsvConvXbrlResultXML {
public:
    CLICsvConvXbrlResultXML() = default;
    virtual ~CLICsvConvXbrlResultXML() = default;

    // Both texts empty, the count 0 and every array empty.
    void initialize();

    std::string Result;
    std::string DetailErrorInfo;
    int64_t XbrlCsvFileCount = 0;
    std::vector<std::string> CsvFileNameArray;
    std::vector<std::string> CheckResultArray;
    std::vector<std::string> XbrlTypeArray;
    std::vector<std::string> StyleVersionArray;
    std::vector<std::string> CorporateNameArray;
    std::vector<std::string> FiscalYearFromArray;
    std::vector<std::string> FiscalYearToArray;
    std::vector<std::string> GenericCSVArray;
    std::vector<std::string> DetailErrorInfoArray;
};
