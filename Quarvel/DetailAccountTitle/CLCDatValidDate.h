// Era dates across consecutive CSV columns (era code, year, month, day), accepted when they are
// real calendar dates within their era.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "CLCDatValidItem.h"

class CLCDatValidDate : public CLCDatValidItem {
public:
    // The check outlives its file (its report's tree is kept for the next check): the verdicts it
    // keeps are bounded, and begin anew past the bound.
    static constexpr std::size_t kMaxKeptVerdicts = 4096;

    enum DateKind : uint32_t { kFullDate = 0, kYearMonth = 1, kYear = 2 };

    CLCDatValidDate(int64_t column, CLCDatMessage_t message, DateKind kind)
        : CLCDatValidItem(column, message), m_nDateKind(kind) {
        m_bOwnCsvCheck = true;
    }

    int ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t column) override;
    int ValidateOuter(CLCDatCsvFile* csv, int64_t row, int64_t column) override;
    CLCDatMessage_t _validate(std::string_view value) override {
        return ExistCheck(std::string(value));
    }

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
    // The parts of a date as read from its cells; era 0 when the code names no era.
    struct DateParts {
        int era = 0;
        int year = 0;
        int month = 1;
        int day = 1;
    };

    // Builds the text from `cells` cells starting at column c (era code first).
    std::string BuildDateString(CLCDatCsvFile* csv, int64_t row, int64_t c, int cells);
    // The parts from `cells` cells starting at column c; none when every cell is empty.
    static std::optional<DateParts> ReadDateParts(const CLCDatCsvFile& csv, int64_t row, int64_t c,
                                                  int cells);
    static std::string DateText(const DateParts& parts);
    // ExistCheck of the parts' text, remembered by the parts themselves so that a repeated date
    // is neither formatted nor hashed as text again.
    CLCDatMessage_t PartsVerdict(const DateParts& parts);
    // The cells this kind of date takes, era code included.
    int CellCount() const {
        return m_nDateKind == kFullDate ? 4 : m_nDateKind == kYearMonth ? 3 : 2;
    }

    CLCDatMessage_t CheckWithinEra(const std::string& text);

    template <typename Map, typename Key>
    static void Keep(Map& verdicts, Key&& key, CLCDatMessage_t verdict) {
        if (verdicts.size() >= kMaxKeptVerdicts) {
            verdicts.clear();
        }
        verdicts.emplace(std::forward<Key>(key), verdict);
    }

    DateKind m_nDateKind;
    // Verdicts of the date texts seen so far: a statement repeats its dates on many rows, and
    // reading a date through the calendar is costly.
    std::unordered_map<std::string, CLCDatMessage_t> m_mapVerdicts;
    std::unordered_map<uint64_t, CLCDatMessage_t> m_mapPartsVerdicts;
};
