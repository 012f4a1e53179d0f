// A check item: one test of a value (a library argument or a CSV cell), built from a validator
// id and up to three parameters, optionally guarded by condition items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CLCDatCsvFile.h"

// A row index of the detail message table; 0 means "the check item's own result chooses".
using CLCDatMessage_t = uint32_t;

// Rows of the detail message table that the check items return by themselves.
inline constexpr CLCDatMessage_t kDatMsgNone = 0;
inline constexpr CLCDatMessage_t kDatMsgFileNameEmpty = 1;    // HCL9210E
inline constexpr CLCDatMessage_t kDatMsgFileMissing = 3;      // HCL9230E
inline constexpr CLCDatMessage_t kDatMsgFolderMissing = 4;    // HCL9240E
inline constexpr CLCDatMessage_t kDatMsgStyleVersion = 5;     // HCL9250E
inline constexpr CLCDatMessage_t kDatMsgKorinChar = 13;       // HCL9310E
inline constexpr CLCDatMessage_t kDatMsgTotalRowDetail = 19;  // HCL9610E
inline constexpr CLCDatMessage_t kDatMsgBadValue = 20;        // HCL9620E
inline constexpr CLCDatMessage_t kDatMsgExtension = 25;       // HCL9370E

// Equality of two short texts (row kinds, codes) that mostly differ in their first byte, without
// a library call for each comparison.
inline bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size() || (!a.empty() && a.front() != b.front())) {
        return false;
    }
    return a.size() <= 1 || a == b;
}

// One or more ASCII digits and nothing else.
inline bool IsAsciiDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

// The code of a message row ("" for 0 or an index outside the table).
const char* DatMsgCode(CLCDatMessage_t message);
// The row whose code is exactly `code` (rows 1 to 26), or 0.
CLCDatMessage_t DatMsgIndexOfCode(const std::string& code);

class CLCDatValidItem {
public:
    CLCDatValidItem(int64_t column, CLCDatMessage_t message)
        : m_nMessage(message), m_nColumn(column) {}
    virtual ~CLCDatValidItem() = default;
    CLCDatValidItem(const CLCDatValidItem&) = delete;
    CLCDatValidItem& operator=(const CLCDatValidItem&) = delete;

    // Checks the cell (row, this item's column) of the CSV file, 0-based row. Adds entries for
    // failures and returns 0 or -1. Raises CLCDatFailure for a missing CSV file. A check that
    // overrides it sets m_bOwnCsvCheck, so that ValidateCell calls the override.
    virtual int ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t column);
    // ValidateCsv for a CSV file known to be there. Checks that keep the common way of checking a
    // cell (all but the dates) are run without a virtual call for each cell.
    int ValidateCell(CLCDatCsvFile* csv, int64_t row, int64_t column) {
        if (m_bOwnCsvCheck) {
            return ValidateCsv(csv, row, column);
        }
        if (!m_vecOuterItems.empty() || m_bMayUpdate) {
            return CheckCell(csv, row);
        }
        const CLCDatMessage_t result = _validate(CellOf(*csv, row));
        return result == kDatMsgNone ? 0 : ReportCellFailure(row, result);
    }
    // Checks an argument value; a failure is added at exactly (row, column).
    virtual int Validate(const std::string& value, int64_t row, int64_t column);
    // Runs this item as a condition of another item.
    virtual int ValidateOuter(CLCDatCsvFile* csv, int64_t row, int64_t column);
    virtual void SetNoMsg(const std::string& noMsg) {
        m_strNoMsg = noMsg;
        m_bSilent = noMsg == "1";
    }
    virtual std::string GetNoMsg() const { return m_strNoMsg; }
    // The test proper: 0 for a pass, else a row of the detail message table.
    virtual CLCDatMessage_t _validate(std::string_view value);
    // After a pass: true and `out` filled when the stored cell should change.
    virtual bool _updated(std::string& out, std::string_view value);

    // The item for a validator id, or null (unknown id). Raises nothing.
    static std::unique_ptr<CLCDatValidItem> CreateItem(int64_t column, const std::string& id,
                                                       const std::string& value,
                                                       const std::string& min,
                                                       const std::string& max,
                                                       CLCDatMessage_t message);

    void AddOuterItem(std::unique_ptr<CLCDatValidItem> item);

    int64_t GetColumn() const { return m_nColumn; }
    CLCDatMessage_t GetMessage() const { return m_nMessage; }
    // The validator id and "value" parameter it was created from (CreateItem), for readers of a
    // definition such as the command-line checker.
    const std::string& GetId() const { return m_strId; }
    const std::string& GetValue() const { return m_strValue; }
    // Its "min" and "max" parameters (empty when not given).
    const std::string& GetMin() const { return m_strMinParam; }
    const std::string& GetMax() const { return m_strMaxParam; }
    // True when conditions guard this item (it applies only when they hold).
    bool HasConditions() const { return !m_vecOuterItems.empty(); }

protected:
    bool IsSilent() const { return m_bSilent; }
    // Runs every condition. Returns 0 when all passed, 1 when one failed silently ("nomsg" 1),
    // -1 when one failed with an entry (and none silently before it decided).
    int RunOuterItems(CLCDatCsvFile* csv, int64_t row, bool stopAtSilent);
    // The white-space separated tokens of a parameter ("1 2 3", ".csv .txt").
    static std::vector<std::string> SplitTokens(const std::string& parameter);
    // Logs the parameter error of a definition and raises the failure value.
    [[noreturn]] static void RaiseParameterError(const char* function);

    CLCDatMessage_t m_nMessage;
    int64_t m_nColumn;
    std::vector<std::unique_ptr<CLCDatValidItem>> m_vecOuterItems;
    std::string m_strNoMsg;
    bool m_bSilent = false;       // "nomsg" is "1"
    bool m_bMayUpdate = false;    // set by checks whose _updated can change the cell
    bool m_bOwnCsvCheck = false;  // set by checks that override ValidateCsv

private:
    std::string m_strId;
    std::string m_strValue;
    std::string m_strMinParam;
    std::string m_strMaxParam;

    static std::unique_ptr<CLCDatValidItem> CreateItemOfId(int64_t column, const std::string& id,
                                                           const std::string& value,
                                                           const std::string& min,
                                                           const std::string& max,
                                                           CLCDatMessage_t message);

    // The common way of checking the cell, conditions and update included.
    int CheckCell(CLCDatCsvFile* csv, int64_t row);
    // Adds the entry of a failed cell; -1.
    int ReportCellFailure(int64_t row, CLCDatMessage_t result) const;
    std::string_view CellOf(const CLCDatCsvFile& csv, int64_t row) const {
        return csv.GetItemView(row, m_nColumn);
    }
};
