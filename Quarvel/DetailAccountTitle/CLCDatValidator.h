// An ordered list of check items, built from a definition element or from the validation table
// of a library argument, and run over a CSV record or an argument value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CLCDatValidItem.h"

class CLCDOMParser;
class CLCDatCsvFile;

// The library arguments that have a validation table.
enum CLCDatArgValid_t : int64_t {
    ARGVALID_CSV = 1,         // the CSV file to check
    ARGVALID_PROPFOLDER = 2,  // the definition folder
    ARGVALID_VR = 3,          // the style version
    ARGVALID_CSVWRITE = 51,   // the path of a CSV file to write
};

class CLCDatValidator {
public:
    CLCDatValidator() = default;
    virtual ~CLCDatValidator() = default;

    // Builds the items from the "valid" children of the current "item" element; `column` is the
    // item's 0-based column. 0, or non-zero after logging.
    int Initialize(int64_t column, CLCDOMParser* document);
    // Builds the items from the validation table of an argument kind; for ARGVALID_VR `param`
    // is the definition file path. Raises CLCDatFailure for an unknown kind.
    int Initialize(int64_t kind, const char* param);
    // Adds the "outer" children of the current "valid" element to `item` as conditions.
    int SetUpOuter(CLCDOMParser* document, CLCDatValidItem* item);

    // Every item; -1 if any failed.
    int ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t column);
    // Stops at the first failing item and returns its result.
    int Validate(const std::string& value, int64_t row, int64_t column);

    void Clear() { m_vecItems.clear(); }
    bool IsEmpty() const { return m_vecItems.empty(); }
    const std::vector<std::unique_ptr<CLCDatValidItem>>& GetItems() const { return m_vecItems; }

private:
    std::vector<std::unique_ptr<CLCDatValidItem>> m_vecItems;
};
