/*
 * Checks an era date spread over neighbouring CSV cells by reading the cells into numbers, writing
 * them as an era text, turning that into a Gregorian date and comparing it with the first and last
 * day of the era. ValidateCsv reports a failure, while ValidateOuter only returns the result for
 * use as a condition. Both go through PartsVerdict, which remembers verdicts by number; ExistCheck
 * does the same for texts. These maps change during checks without a lock, so one instance must
 * not be used by two threads at once.
 */
#include "CLCDatValidDate.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "CLCDatCsvFile.h"
#include "CLCDatFailure.h"
#include "CLCLog.h"
#include "CLCMacOSNative.h"
#include "CLCUtility.h"

namespace {
constexpr const char* kSourceFile = "DetailAccountTitle/CLCDatValidDate";

// The days must be written "YYYY/MM/DD", since CheckWithinEra cuts them at their slashes. With
// base 1988, era year 31 becomes 2019.
struct EraDate {
    const char* szEra;
    const char* szFirstDay;
    const char* szLastDay;  // empty: the era is still running
    int nBaseYear;          // Gregorian year of era year Y is base + Y
};

// stEraDate and stEraYear, indexed by era code (row 0 is empty).
constexpr EraDate kEras[] = {
    {"", "", "", 0},
    {"明治", "1890/01/01", "1912/07/29", 1867},
    {"大正", "1912/07/30", "1926/12/24", 1911},
    {"昭和", "1926/12/25", "1989/01/07", 1925},
    {"平成", "1989/01/08", "2019/04/30", 1988},
    {"令和", "2019/05/01", "", 2018},
};

// The value of a cell of up to nine ASCII digits, which atoi reads the same; -1 otherwise. (A
// plain int comes back in a register; an optional was stored in pieces and read back whole,
// which stalled every date cell.)
int ShortDigits(std::string_view cell) {
    // Nine digits reach at most 999999999, which fits an int, so the loop below cannot overflow.
    if (cell.empty() || cell.size() > 9) {
        return -1;
    }
    int value = 0;
    for (const char c : cell) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// atoi, without the library call for the common plain number.
int AtoiOf(std::string_view cell) {
    const int digits = ShortDigits(cell);
    return digits >= 0 ? digits : std::atoi(std::string(cell).c_str());
}

// A year, month or day cell: "-" or "/" anywhere count as 0, otherwise read like atoi.
int DatePart(std::string_view cell) {
    // Plain digits are tried first. Of the rest, "-5" gives 0 and "12a" gives 12.
    if (const int digits = ShortDigits(cell); digits >= 0) {
        return digits;
    }
    if (cell.find_first_of("-/") != std::string_view::npos) {
        return 0;
    }
    return std::atoi(std::string(cell).c_str());
}

// The number with at least two digits ("%02d").
void AppendTwoDigits(std::string& text, int number) {
    // Pads only: 5 becomes "05", while 123 stays "123".
    if (number >= 0 && number < 10) {
        text += '0';
    }
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

// The era of a date text: 明治 wins when present, then the others in order.
int EraOfText(const std::string& text) {
    if (text.find(kEras[1].szEra) != std::string::npos) {
        return 1;
    }
    for (int code = 2; code <= 5; ++code) {
        if (text.find(kEras[code].szEra) != std::string::npos) {
            return code;
        }
    }
    return 0;
}

// Byte length of the first `count` UTF-8 characters of text (or all of it).
std::size_t Utf8Prefix(const std::string& text, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count && pos < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        pos += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    // A character cut off at the end of the text can push the position past it, and substr would
    // then throw.
    return std::min(pos, text.size());
}
}  // namespace

std::string CLCDatValidDate::GetEra(int64_t code) {
    return CHK_ERA(code) ? kEras[code].szEra : "";
}

// Needs 2 to 4 cells, the era code included, as there is room for three more. The era cell counts
// as empty unless it names an era, so a code of 0 followed by blank cells gives no parts.
std::optional<CLCDatValidDate::DateParts> CLCDatValidDate::ReadDateParts(const CLCDatCsvFile& csv,
                                                                         int64_t row, int64_t c,
                                                                         int cells) {
    // Views of the cells: nothing changes the records while the parts are read.
    const int code = AtoiOf(csv.GetItemView(row, c));
    std::string_view text[3];
    bool allEmpty = !CHK_ERA(code);
    for (int i = 0; i < cells - 1; ++i) {
        text[i] = csv.GetItemView(row, c + 1 + i);
        allEmpty = allEmpty && text[i].empty();
    }
    if (allEmpty) {
        return std::nullopt;
    }
    DateParts parts;
    parts.era = CHK_ERA(code) ? code : 0;
    parts.year = DatePart(text[0]);
    // A part this kind of date does not have becomes 1, so a year alone is checked as its January
    // 1.
    parts.month = cells >= 3 ? DatePart(text[1]) : 1;
    parts.day = cells >= 4 ? DatePart(text[2]) : 1;
    return parts;
}

// Era 4 with 31, 4 and 30 gives "平成31/04/30". Era 0 adds no name, and CheckWithinEra rejects such
// a text.
std::string CLCDatValidDate::DateText(const DateParts& parts) {
    std::string text = GetEra(parts.era);
    for (const int part : {parts.year, parts.month, parts.day}) {
        AppendTwoDigits(text, part);
        text += '/';
    }
    text.pop_back();
    return text;
}

std::string CLCDatValidDate::BuildDateString(CLCDatCsvFile* csv, int64_t row, int64_t c,
                                             int cells) {
    const std::optional<DateParts> parts = ReadDateParts(*csv, row, c, cells);
    return parts ? DateText(*parts) : std::string();
}

CLCDatMessage_t CLCDatValidDate::PartsVerdict(const DateParts& parts) {
    const auto fits = [](int part) { return part >= 0 && part <= 0xFFFF; };
    // Each part gets 16 bits of the key. A larger one would spill into its neighbour and share
    // another date's verdict, so such dates are remembered by text instead.
    if (!fits(parts.year) || !fits(parts.month) || !fits(parts.day)) {
        return ExistCheck(DateText(parts));
    }
    // Era from bit 0, year from bit 8, month from bit 24, day from bit 40. The date kind is left
    // out because the map belongs to one instance, which has one kind.
    const uint64_t key = static_cast<uint64_t>(parts.era) | static_cast<uint64_t>(parts.year) << 8 |
                         static_cast<uint64_t>(parts.month) << 24 |
                         static_cast<uint64_t>(parts.day) << 40;
    const auto known = m_mapPartsVerdicts.find(key);
    if (known != m_mapPartsVerdicts.end()) {
        return known->second;
    }
    const CLCDatMessage_t verdict = CheckWithinEra(DateText(parts));
    Keep(m_mapPartsVerdicts, key, verdict);
    return verdict;
}

// ValidateCsv and ValidateOuter do not call this, so an override changes the text callers get but
// not the check.
std::string CLCDatValidDate::GetDateString(CLCDatCsvFile* csv, int64_t row, int64_t column) {
    return BuildDateString(csv, row, column, 4);
}

std::string CLCDatValidDate::WarekiToSeireki(const std::string& text) {
    // A leading digit means the year is taken as Gregorian already.
    if (text.empty() || (text.front() >= '0' && text.front() <= '9')) {
        return text;
    }
    // "平成31/04/30" splits after 6 bytes into the era and after 8 into the year "31", giving 1988 +
    // 31 and "2019/04/30". The year must be two characters long, which DateText ensures for 0 to
    // 99.
    const std::size_t eraEnd = Utf8Prefix(text, 2);
    const std::string era = text.substr(0, eraEnd);
    const std::size_t yearEnd = eraEnd + Utf8Prefix(text.substr(eraEnd), 2);
    int year = std::atoi(text.substr(eraEnd, yearEnd - eraEnd).c_str());
    for (int code = 1; code <= 5; ++code) {
        if (era == kEras[code].szEra) {
            year += kEras[code].nBaseYear;
        }
    }
    return std::to_string(year) + text.substr(yearEnd);
}

CLCDatMessage_t CLCDatValidDate::ExistCheck(const std::string& text) {
    // An empty text passes; requiring a value is left to other checks.
    if (text.empty()) {
        return kDatMsgNone;
    }
    const auto known = m_mapVerdicts.find(text);
    if (known != m_mapVerdicts.end()) {
        return known->second;
    }
    const CLCDatMessage_t verdict = CheckWithinEra(text);
    Keep(m_mapVerdicts, text, verdict);
    return verdict;
}

CLCDatMessage_t CLCDatValidDate::CheckWithinEra(const std::string& text) {
    const int code = EraOfText(text);
    if (code == 0) {
        return kDatMsgBadValue;
    }
    std::string firstDay = kEras[code].szFirstDay;
    // The missing day was filled in as 1, so the era's start moves back to match. 平成1/01 becomes
    // 1989/01/01, which would otherwise fall before 1989/01/08. The last day needs no such change,
    // since the first of its month or year is not after it.
    if (m_nDateKind == kYearMonth) {
        firstDay = firstDay.substr(0, firstDay.rfind('/')) + "/01";
    } else if (m_nDateKind == kYear) {
        firstDay = firstDay.substr(0, firstDay.find('/')) + "/01/01";
    }
    const int result =
        CLCMacOSNative::rangeDate(WarekiToSeireki(text), firstDay, kEras[code].szLastDay, false);
    if (result < 0) {
        return kDatMsgBadValue;
    }
    // The result holds two answers: the remainder by 16 is for the first day, the rest for the
    // last. A result of 18 splits into 2 and 16, outside on both sides.
    const int low = result % 16;
    const int high = result - low;
    const bool beforeFirst = low == 2;
    const bool afterLast = high == 16;
    return beforeFirst || afterLast ? kDatMsgBadValue : kDatMsgNone;
}

int CLCDatValidDate::ValidateCsv(CLCDatCsvFile* csv, int64_t row, int64_t column) {
    if (csv == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidDate::ValidateCsv",
                          "引数エラー。CSV格納情報が不正です。");
        throw CLCDatFailure{};
    }
    // Every condition runs; any failure (silent or not) skips the date.
    if (RunOuterItems(csv, row, false) != 0) {
        return -1;
    }
    // The item's own column wins; the caller's is used only when that is negative.
    const int64_t c = m_nColumn >= 0 ? m_nColumn : column;
    const std::optional<DateParts> parts = ReadDateParts(*csv, row, c, CellCount());
    if (!parts || PartsVerdict(*parts) == kDatMsgNone) {
        return 0;
    }
    // The text is built again only on failure, for the log, so passing rows with known dates need
    // no formatting.
    const std::string text = DateText(*parts);
    const CLCDatMessage_t message = m_nMessage != kDatMsgNone ? m_nMessage : kDatMsgBadValue;
    // Row and column are reported from 1, and the column is that of the era code, whichever part
    // was wrong.
    CLCUtility::AddCsvErrorInfo(row + 1, c + 1, DatMsgCode(message));
    CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidDate::_validate", text);
    return -1;
}

int CLCDatValidDate::ValidateOuter(CLCDatCsvFile* csv, int64_t row, int64_t /*column*/) {
    if (csv == nullptr) {
        CLCLog::OutputLog(kSourceFile, __LINE__, "CLCDatValidDate::ValidateOuter",
                          "引数エラー。CSV格納情報が不正です。");
        throw CLCDatFailure{};
    }
    // Uses only the item's own column and adds no error entry; the item it guards decides what a
    // failure means. A date with no parts passes here too.
    const std::optional<DateParts> parts = ReadDateParts(*csv, row, m_nColumn, CellCount());
    return !parts || PartsVerdict(*parts) == kDatMsgNone ? 0 : -1;
}
