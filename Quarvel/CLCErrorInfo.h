#pragma once

#include <string>

// Builds one error entry "line-column-code" with the padding rules of the error list.
class CLCErrorInfo {
public:
    CLCErrorInfo() = default;
    virtual ~CLCErrorInfo() = default;

    // Any text may be null (counts as empty). The line and column are padded with leading zeros;
    // the width of the line depends on g_nRecordCount (see CLCUtility.h).
    void SetInfo(const char* lineNo, const char* columnNo, const char* errorCode);

    // "line-column-code", at most 31 bytes.
    std::string GetErrorInfo() const;

    std::string m_strLineNo;
    std::string m_strColumnNo;
    std::string m_strErrorCode;
};
