/*
 * Turns a comma-separated string of error entries into records carrying the message, column name
 * and cell value and, given a definition, what the column expects and why the value fails.
 * Describe splits and parses the string and leaves naming to the function it is passed;
 * DescribeFile supplies one backed by the definition and then runs AddExpectations. That order
 * matters, because the reason is built from the value Describe stored. Both steps find the record
 * through RecordForEntry, so value and expectation concern the same line. StatementColumnName
 * works without a definition, from the content of the line itself.
 */
#include "QuarvelCheckEntries.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "CLCMessageCatalog.h"
#include "QuarvelCheckExpectation.h"
#include "Xbrl/CLCXbrlMessageTable.h"

namespace {

// "0002-00007-HCL9620E" -> line 2, column 7, code HCL9620E; false for any other form.
bool ParseEntry(const std::string& text, QuarvelCheckEntry& entry) {
    const auto first = text.find('-');
    // A missing first hyphen is passed on as npos, so the single test below covers both hyphens.
    // On failure the entry is untouched, and Describe relies on that.
    const auto second = first == std::string::npos ? first : text.find('-', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    // Leading zeros are harmless to atoll, so "0002" gives 2; a part without digits gives 0, the
    // value for an entry about no particular line.
    entry.nLine = static_cast<std::size_t>(std::atoll(text.substr(0, first).c_str()));
    entry.nColumn =
        static_cast<std::size_t>(std::atoll(text.substr(first + 1, second - first - 1).c_str()));
    entry.strCode = text.substr(second + 1);
    return true;
}

// A field past the end of a short record reads as empty, so callers need no bounds test but cannot
// tell it from a blank cell.
std::string FieldOf(const QuarvelCheckCsv::Record& record, std::size_t index) {
    return index < record.vecFields.size() ? std::string(record.vecFields[index].strValue)
                                           : std::string();
}

// A date whose parts each pass on their own names no day of the calendar (a 31st of a short
// month, an era's year past its end).
std::string DateReason(const QuarvelCheckCsv::Record& record, const QuarvelCheckColumn& column) {
    std::string date;
    // Columns count from 1 and fields from 0, hence the -1: a date at column 4 spanning 4 reads
    // fields 3 to 6 and gives, say, "5,06,02,30". Fields the record lacks leave nothing between
    // their commas.
    for (std::size_t i = 0; i < column.nDateColumns; ++i) {
        date += (i > 0 ? "," : "") + FieldOf(record, column.nDateFirstColumn - 1 + i);
    }
    return "\"" + QuarvelCheckText::Shown(date) +
           "\": 暦にない日付（元号の期間外、または月にない日）";
}

// The date a column is a part of: its columns by the definition and the cells of them that the
// record has (a short record may end inside the date).
void AddDate(QuarvelCheckEntry& entry, const QuarvelCheckCsv::Record& record,
             const QuarvelCheckColumn& column) {
    if (column.nDateColumns < 2) {
        return;
    }
    entry.nDateFirstColumn = column.nDateFirstColumn;
    // The last column is inclusive: first 4 with 4 columns gives 7. A record of 5 fields then
    // yields the cells of columns 4 and 5, and one that ends before column 4 yields none.
    entry.nDateLastColumn = column.nDateFirstColumn + column.nDateColumns - 1;
    const std::size_t present = std::min(entry.nDateLastColumn, record.vecFields.size());
    for (std::size_t at = entry.nDateFirstColumn; at <= present; ++at) {
        entry.vecDateValues.emplace_back(record.vecFields[at - 1].strValue);
    }
}

}  // namespace

std::string QuarvelCheckEntries::MessageFor(const std::string& code) {
    // The message catalogue has precedence; the XBRL table is asked only when the catalogue
    // returns null.
    const char* message = CLCMessageCatalog::MessageForCode(code);
    if (message == nullptr) {
        message = CLCXbrlMessageTable::MessageForCode(code);
    }
    std::string oneLine = message != nullptr ? message : "";
    for (char& c : oneLine) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return oneLine;
}

std::vector<QuarvelCheckEntry> QuarvelCheckEntries::Describe(const std::string& detailErrorInfo,
                                                             const QuarvelCheckCsv* csv,
                                                             const ColumnNamer& namer) {
    std::vector<QuarvelCheckEntry> entries;
    std::istringstream stream(detailErrorInfo);
    std::string text;
    while (std::getline(stream, text, ',')) {
        if (text.empty()) {
            continue;
        }
        QuarvelCheckEntry entry;
        // A text of another form is kept whole as the code, with line and column 0, so it still
        // shows up but skips the cell lookup below.
        if (!ParseEntry(text, entry)) {
            entry.strCode = text;
        }
        entry.strMessage = MessageFor(entry.strCode);
        if (entry.nColumn > 0) {
            // The record as the library numbers them.
            const std::optional<QuarvelCheckCsv::Record> record =
                csv != nullptr ? csv->RecordForEntry(entry.nLine) : std::nullopt;
            // Calling an empty std::function would throw. The pointer handed over refers to the
            // local record, so a namer must not keep it.
            if (namer) {
                entry.strColumnName = namer(record ? &*record : nullptr, entry.nColumn);
            }
            entry.strValue = record ? FieldOf(*record, entry.nColumn - 1) : std::string();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<QuarvelCheckEntry> QuarvelCheckEntries::DescribeFile(
    const std::string& detailErrorInfo, const QuarvelCheckCsv* csv,
    const QuarvelCheckDefinition* definition, bool rowKinds) {
    // The second field is passed on only for forms with row kinds; in others it is ordinary data
    // and would wrongly filter the items.
    const auto namer = [&](const QuarvelCheckCsv::Record* row, std::size_t column) {
        if (row == nullptr || definition == nullptr) {
            return std::string();
        }
        return definition
            ->Column(FieldOf(*row, 0), rowKinds ? FieldOf(*row, 1) : std::string(), column)
            .strName;
    };
    std::vector<QuarvelCheckEntry> entries = Describe(detailErrorInfo, csv, namer);
    if (csv != nullptr && definition != nullptr) {
        AddExpectations(entries, *csv, *definition, rowKinds);
    }
    return entries;
}

void QuarvelCheckEntries::AddExpectations(std::vector<QuarvelCheckEntry>& entries,
                                          const QuarvelCheckCsv& csv,
                                          const QuarvelCheckDefinition& definition,
                                          bool withRowKinds) {
    for (QuarvelCheckEntry& entry : entries) {
        // The record as the library numbers them, as for the values.
        if (entry.nColumn == 0) {
            continue;
        }
        const std::optional<QuarvelCheckCsv::Record> found = csv.RecordForEntry(entry.nLine);
        if (!found) {
            continue;
        }
        const QuarvelCheckCsv::Record& record = *found;
        const QuarvelCheckColumn column = definition.Column(
            FieldOf(record, 0), withRowKinds ? FieldOf(record, 1) : std::string(), entry.nColumn);
        entry.strExpected = QuarvelCheckExpectation::Expected(column);
        // Reads strValue, so entries must have been through Describe first.
        entry.strReason = QuarvelCheckExpectation::Reason(column, entry.strValue);
        // A reason found in the cell itself wins; the date as a whole is blamed only when no check
        // of this column explains the entry.
        if (entry.strReason.empty() && column.nDateColumns > 0) {
            entry.strReason = DateReason(record, column);
        }
        AddDate(entry, record, column);
    }
}

std::string QuarvelCheckEntries::StatementColumnName(const QuarvelCheckCsv::Record* record,
                                                     std::size_t column) {
    if (record == nullptr || column == 0) {
        return {};
    }
    const std::string kind = FieldOf(*record, 0);
    const bool header = kind == "A" || kind == "B" || kind == "C1" || kind == "C2";
    if (header) {
        static const char* const kHeaderValues[] = {"財務諸表の種類", "法人名", "事業年度（自）",
                                                    "事業年度（至）"};
        // The index follows the order of kHeaderValues, with C2 as the remaining case, so a new
        // header kind needs changes in the test, the array and this line.
        const std::size_t which = kind == "A" ? 0 : kind == "B" ? 1 : kind == "C1" ? 2 : 3;
        return column == 1 ? "行の種類" : column == 2 ? kHeaderValues[which] : "（空欄）";
    }
    // A line is a title when each field after the first is empty, which includes a line of a
    // single field.
    bool title = true;
    for (std::size_t i = 1; i < record->vecFields.size(); ++i) {
        title = title && record->vecFields[i].strValue.empty();
    }
    if (title) {
        return column == 1 ? "財務諸表名" : "（空欄）";
    }
    static const char* const kItemColumns[] = {"科目名", "値", "型", "階層", "科目コード"};
    // Column 0 has returned at the top, so the index stays within 0 to 4 here.
    return column <= 5 ? kItemColumns[column - 1] : "（余分な列）";
}
