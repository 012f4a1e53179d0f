// Result record of the single-file operations of the conversion library.
#pragma once

#include <cstdint>
#include <string>

#include "QuarvelExport.h"

// The result texts of every operation.
inline constexpr const char* PROCESS_OK = "S_OK";
inline constexpr const char* PROCESS_FAIL = "E_FAIL";
inline constexpr const char* EMPTY_CONST_CHAR = "";

// Returned by the three single-file checks and by the CSV write. The caller owns the record.
class QUARVEL_EXPORT CLICsvConvResultXML {
public:
    CLICsvConvResultXML() = default;
    virtual ~CLICsvConvResultXML() = default;

    // Both texts empty, conformity 0. Every record is initialised before anything is stored.
    void initialize();

    std::string Result;           // "S_OK" or "E_FAIL" ("" only when no record could be made)
    std::string DetailErrorInfo;  // entries "llll-ccccc-HCLnnnnE" joined by ","; empty on success
    int64_t Conformity = 0;       // 0 not examinable, 1 conforms, 2 only content errors
};
