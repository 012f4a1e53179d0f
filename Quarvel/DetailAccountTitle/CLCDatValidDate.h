// Era dates across consecutive CSV columns (era code, year, month, day), accepted when they are
// real calendar dates within their era.
#pragma once

#include <unordered_map>

#include "CLCDatValidItem.h"

class CLCDatValidDate : public CLCDatValidItem {
public:
    enum DateKind : uint32_t { kFullDate = 0, kYearMonth = 1, kYear = 2 };

    CLCDatValidDate(int64_t column, CLCDatMessage_t message, DateKind kind)
        : CLCDatValidItem(column, message), m_nDateKind(kind) {}

    int ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t column) override;
    int ValidateOuter(CLCDatCsvFile* csv, int64_t row, int64_t column) override;
    CLCDatMessage_t _validate(const std::string& value) override { return ExistCheck(value); }

    // The era date text of the record ("平成31/04/30"), empty when all its cells are empty.
    virtual std::string GetDateString(CLCDatCsvFile* csv, int64_t row, int64_t column);
    // The same date with the Gregorian year ("2019/04/30").
    virtual std::string WarekiToSeireki(const std::string& text);

    // 0, or 20 (HCL9620E) when the date is not a real date within its era.
    CLCDatMessage_t ExistCheck(const std::string& text);

    // The era name of a code 1 to 5, else empty.
    static std::string GetEra(int64_t code);
    static bool CHK_ERA(int64_t code) { return code >= 1 && code <= 5; }

protected:
    // Builds the text from `cells` cells starting at column c (era code first).
    std::string BuildDateString(CLCDatCsvFile* csv, int64_t row, int64_t c, int cells);

    CLCDatMessage_t CheckWithinEra(const std::string& text);

    DateKind m_nDateKind;
    // Verdicts of the date texts seen so far: a statement repeats its dates on many rows, and
    // reading a date through the calendar is costly.
    std::unordered_map<std::string, CLCDatMessage_t> m_mapVerdicts;
};
