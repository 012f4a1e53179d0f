/*
 * Pads line and column texts to a width chosen by g_nRecordCount and joins them with the code.
 * Before SetInfo has run, GetErrorInfo gives just "--".
 */
#include "CLCErrorInfo.h"

#include <cstddef>
#include <string>

#include "CLCUtility.h"

namespace {

constexpr std::size_t kMaxEntryBytes = 31;

void PadLeftWithZeros(std::string& text, std::size_t width) {
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
}

}  // namespace

void CLCErrorInfo::SetInfo(const char* lineNo, const char* columnNo, const char* errorCode) {
    std::string line = lineNo ? lineNo : "";
    std::string column = columnNo ? columnNo : "";
    bool isParameterError = false;

    if (g_nRecordCount == 0) {
        if (line == "9999") {
            line = "0000";
            isParameterError = true;
        }
        PadLeftWithZeros(line, 4);
    } else {
        if (line == "0") {
            line = "0000";
        }
        // While a detail file is read, lines are as wide as its record count.
        if (line != "0000") {
            PadLeftWithZeros(line, std::to_string(g_nRecordCount).size());
        }
    }
    m_strLineNo = line;

    if (isParameterError) {
        column = "00000";
    }
    PadLeftWithZeros(column, 5);
    m_strColumnNo = column;

    m_strErrorCode = errorCode ? errorCode : "";
}

std::string CLCErrorInfo::GetErrorInfo() const {
    std::string entry = m_strLineNo + "-" + m_strColumnNo + "-" + m_strErrorCode;
    // The usual widths 4 and 5 plus two dashes leave 20 bytes for the code.
    if (entry.size() > kMaxEntryBytes) {
        entry.resize(kMaxEntryBytes);
    }
    return entry;
}
