/*
 * Creates check items from validator ids and runs them on CSV cells or argument values. CreateItem
 * picks the class and records the parameters, and AddOuterItem attaches conditions. For a cell,
 * CheckCell runs the conditions, then _validate, and after a full pass may let _updated replace
 * the stored text. Failures are added as entries through CLCUtility and come back as -1, while a
 * broken definition or a null CSV file throws CLCDatFailure.
 */
#include "CLCDatValidItem.h"

#include <cstdio>
#include <sstream>

#include "CLCDatCsvFile.h"
#include "CLCDatFailure.h"
#include "CLCDatValidAlnum.h"
#include "CLCDatValidAlnum2.h"
#include "CLCDatValidAlnum3.h"
#include "CLCDatValidCharlength.h"
#include "CLCDatValidContain.h"
#include "CLCDatValidDecimal.h"
#include "CLCDatValidEmpty.h"
#include "CLCDatValidExist.h"
#include "CLCDatValidExistdate.h"
#include "CLCDatValidExistmonth.h"
#include "CLCDatValidExistpath.h"
#include "CLCDatValidExistyear.h"
#include "CLCDatValidExtension.h"
#include "CLCDatValidKorinstring.h"
#include "CLCDatValidLength.h"
#include "CLCDatValidMultibyte.h"
#include "CLCDatValidNumber.h"
#include "CLCDatValidRange.h"
#include "CLCDatValidRange2.h"
#include "CLCDatValidStyleVersion.h"
#include "CLCLog.h"
#include "CLCUtility.h"
#include "DatMsgTable.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatValidItem";
}

const char* DatMsgCode(CLCDatMessage_t message) {
    return message < kDatMsgTableSize ? DatMsgTable[message].szCode : "";
}

CLCDatMessage_t DatMsgIndexOfCode(const std::string& code) {
    if (code.empty()) {
        return kDatMsgNone;
    }
    // Row 0 means no message, so the search starts at 1; an unknown code gives the same 0 as an
    // empty one.
    for (std::size_t i = 1; i < kDatMsgTableSize; ++i) {
        if (code == DatMsgTable[i].szCode) {
            return static_cast<CLCDatMessage_t>(i);
        }
    }
    return kDatMsgNone;
}

std::unique_ptr<CLCDatValidItem> CLCDatValidItem::CreateItem(int64_t column, const std::string& id,
                                                             const std::string& value,
                                                             const std::string& min,
                                                             const std::string& max,
                                                             CLCDatMessage_t message) {
    std::unique_ptr<CLCDatValidItem> item = CreateItemOfId(column, id, value, min, max, message);
    // All parameters are kept, even those the class does not use, so that the getters show the
    // definition as given. For an unknown id the pointer is null and is returned as it is.
    if (item) {
        item->m_strId = id;
        item->m_strValue = value;
        item->m_strMinParam = min;
        item->m_strMaxParam = max;
    }
    return item;
}

std::unique_ptr<CLCDatValidItem> CLCDatValidItem::CreateItemOfId(
    int64_t column, const std::string& id, const std::string& value, const std::string& min,
    const std::string& max, CLCDatMessage_t message) {
    // Ids must match exactly, case included. Each constructor gets only the parameters its test
    // needs, such as max for "charlength". A new validator needs a branch here, or its id ends in
    // the log entry below.
    if (id == "alnum")
        return std::make_unique<CLCDatValidAlnum>(column, message);
    if (id == "alnum2")
        return std::make_unique<CLCDatValidAlnum2>(column, message);
    if (id == "alnum3")
        return std::make_unique<CLCDatValidAlnum3>(column, message);
    if (id == "charlength")
        return std::make_unique<CLCDatValidCharlength>(column, message, max);
    if (id == "contain")
        return std::make_unique<CLCDatValidContain>(column, message, value);
    if (id == "empty")
        return std::make_unique<CLCDatValidEmpty>(column, message);
    if (id == "korinstring")
        return std::make_unique<CLCDatValidKorinstring>(column, message);
    if (id == "exist")
        return std::make_unique<CLCDatValidExist>(column, message);
    if (id == "existdate")
        return std::make_unique<CLCDatValidExistdate>(column, message);
    if (id == "existmonth")
        return std::make_unique<CLCDatValidExistmonth>(column, message);
    if (id == "existyear")
        return std::make_unique<CLCDatValidExistyear>(column, message);
    if (id == "existpath")
        return std::make_unique<CLCDatValidExistpath>(column, message, value);
    if (id == "extension")
        return std::make_unique<CLCDatValidExtension>(column, message, value);
    if (id == "length")
        return std::make_unique<CLCDatValidLength>(column, message, value, max);
    if (id == "styleversion")
        return std::make_unique<CLCDatValidStyleVersion>(column, message);
    if (id == "decimal")
        return std::make_unique<CLCDatValidDecimal>(column, message);
    if (id == "number")
        return std::make_unique<CLCDatValidNumber>(column, message);
    if (id == "range")
        return std::make_unique<CLCDatValidRange>(column, message, min, max);
    if (id == "range2")
        return std::make_unique<CLCDatValidRange2>(column, message, min, max);
    if (id == "multibyte")
        return std::make_unique<CLCDatValidMultibyte>(column, message);

    // A long id is cut to fit the buffer; snprintf still terminates the text.
    char text[200];
    std::snprintf(text, sizeof text, "不明なValidのidが指定されています。 %s", id.c_str());
    CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidItem::CreateItem", text);
    return nullptr;
}

void CLCDatValidItem::AddOuterItem(std::unique_ptr<CLCDatValidItem> item) {
    // Ownership moves to this item. A null pointer, which CreateItem returns for an unknown id, is
    // ignored, so RunOuterItems can call its entries without a test.
    if (item) {
        m_vecOuterItems.push_back(std::move(item));
    }
}

int CLCDatValidItem::RunOuterItems(CLCDatCsvFile* csv, int64_t row, bool stopAtSilent) {
    int result = 0;
    for (auto& outer : m_vecOuterItems) {
        // The -1 means that no column is supplied; a condition reads the column it was built with.
        if (outer->ValidateOuter(csv, row, -1) == 0) {
            continue;
        }
        // A silent failure decides at once, even after a reported one: with stopAtSilent, a
        // reported failure followed by a silent one returns 1, not -1. Without it, both kinds give
        // -1 and every condition runs.
        if (stopAtSilent && outer->IsSilent()) {
            return 1;
        }
        result = -1;
    }
    return result;
}

// The column argument is not used; the cell comes from the item's own column.
int CLCDatValidItem::ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t /*column*/) {
    if (csv == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidItem::ValidateCsv",
                          "引数エラー。CSV格納情報が不正です。");
        throw CLCDatFailure{};
    }
    return CheckCell(csv, row);
}

int CLCDatValidItem::ReportCellFailure(int64_t row, CLCDatMessage_t result) const {
    // A message set in the definition replaces the one the test chose.
    const CLCDatMessage_t message = m_nMessage != kDatMsgNone ? m_nMessage : result;
    // Indexes count from 0 but entries from 1: row 0, column 2 is reported as 1, 3.
    CLCUtility::AddCsvErrorInfo(row + 1, m_nColumn + 1, DatMsgCode(message));
    return -1;
}

int CLCDatValidItem::CheckCell(CLCDatCsvFile* csv, int64_t row) {
    // A condition that fails silently means this check does not apply to the record.
    const int outer = m_vecOuterItems.empty() ? 0 : RunOuterItems(csv, row, true);
    if (outer == 1) {
        return 0;
    }

    // A view of the stored cell: nothing changes the records until the check has its verdict.
    const std::string_view value = CellOf(*csv, row);
    // The test runs even after a condition failed with an entry, so one call can report both
    // failures.
    if (const CLCDatMessage_t result = _validate(value); result != kDatMsgNone) {
        return ReportCellFailure(row, result);
    }
    // The value passed, but the failed condition still fails the cell and keeps it from being
    // updated.
    if (outer != 0) {
        return -1;
    }
    if (m_bMayUpdate) {
        // The value is a view of the stored cell, so the new text is built apart and stored only
        // once _updated has finished reading.
        std::string updated;
        if (_updated(updated, value)) {
            csv->SetItem(updated, row, m_nColumn);
        }
    }
    return 0;
}

int CLCDatValidItem::Validate(const std::string& value, int64_t row, int64_t column) {
    // Conditions and _updated play no part for an argument value; only the test itself runs.
    const CLCDatMessage_t result = _validate(value);
    if (result == kDatMsgNone) {
        return 0;
    }
    const CLCDatMessage_t message = m_nMessage != kDatMsgNone ? m_nMessage : result;
    CLCUtility::AddCsvErrorInfo(row, column, DatMsgCode(message));
    CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidItem::Validate", DatMsgCode(message));
    return -1;
}

int CLCDatValidItem::ValidateOuter(CLCDatCsvFile* csv, int64_t row, int64_t column) {
    if (csv == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidItem::ValidateOuter",
                          "引数エラー。CSV格納情報が不正です。");
        throw CLCDatFailure{};
    }
    const CLCDatMessage_t result = _validate(CellOf(*csv, row));
    if (result == kDatMsgNone) {
        return 0;
    }
    // Both kinds of failure return -1; RunOuterItems asks IsSilent to tell them apart.
    if (!IsSilent()) {
        const int64_t reported = m_nColumn >= 0 ? m_nColumn : column;
        // The entry carries the test's own result, not the message set for this item. If neither
        // column is known, -1 + 1 reports column 0.
        CLCUtility::AddCsvErrorInfo(row + 1, reported + 1, DatMsgCode(result));
    }
    return -1;
}

// An item that does not override this accepts every value.
CLCDatMessage_t CLCDatValidItem::_validate(std::string_view /*value*/) {
    return kDatMsgNone;
}

// CheckCell calls this only when m_bMayUpdate is set, so an override has no effect without that
// flag.
bool CLCDatValidItem::_updated(std::string& /*out*/, std::string_view /*value*/) {
    return false;
}

std::vector<std::string> CLCDatValidItem::SplitTokens(const std::string& parameter) {
    std::vector<std::string> tokens;
    std::istringstream stream(parameter);
    std::string token;
    // Extraction skips runs of white space: " .csv  .txt " gives two tokens. A blank parameter
    // gives none, which the "contain" and "extension" checks treat as a parameter error.
    while (stream >> token) {
        tokens.push_back(token);
    }
    return tokens;
}

// A definition error is logged and thrown rather than added as an entry, because it concerns the
// check and not the data. Callers rely on it not returning.
void CLCDatValidItem::RaiseParameterError(const char* function) {
    CLCLog::OutputLog(kSourceFile, __LINE__, function, "定義体パラメータ指定エラー。");
    throw CLCDatFailure{};
}
