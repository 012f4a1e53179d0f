#pragma once

#include <string>
#include <vector>

#include "CLCCsvFile.h"

// The common part of a statement: its kind and the kind's Japanese name.
class CLCAccountBook {
public:
    CLCAccountBook() = default;
    virtual ~CLCAccountBook() = default;

    // Reads an A row: column 2 is the kind. A row that is not an A row is ignored (true).
    // An empty row, or an A row without column 2, is the generic error (false).
    bool SetCsvData(const CLCCsvFile::Row* row, int lineNo);
    // Sets the kind; the Japanese name only when the kind is one of the seven.
    void SetBookType(const std::string& kind);
    std::string GetBookType() const { return m_strBookType; }
    std::string GetBookTypeID() const { return m_strBookTypeID; }
    // Empties the Japanese name; the kind stays until the next A row replaces it.
    void InitMembers() { m_strBookType.clear(); }

protected:
    std::string m_strBookTypeID;
    std::string m_strBookType;
};
