/*
 * Turns a typed CSV layout into a checked form held in memory, and that form into a definition's
 * XML, its bundle path and a sample record. Read drives the first half: lines before the header go
 * to ReadFormLine, rows after it to ReadColumn, and CheckForm then looks at the whole, handing
 * each sheet to CheckSheet and CheckDates. They all append to one list of problems, and a Read
 * that gets to its end succeeds only if that list is empty. The writing methods test nothing
 * again, so they need a Read that returned true: they rely on sorted columns, sheets that are not
 * empty and the date parts counted by CheckDates.
 */
#include "QuarvelCheckLayout.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "CLCPublicFunction.h"
#include "QuarvelCheckCsv.h"
#include "QuarvelCheckForms.h"

namespace {

// ReadColumn casts nKind straight to the enum, so a number that does not match its enumerator's
// position would give a column another kind's checks. Equal minimum and maximum make a width
// fixed: "number" takes 13 or an empty cell, which also becomes 13.
struct KindName {
    const char* szName;
    int nKind;  // QuarvelCheckLayout::Kind, by its order
    std::size_t nMinWidth;
    std::size_t nMaxWidth;
    std::size_t nDefaultWidth;  // 0: the width must be given
};

// The kinds a layout names, in the order of QuarvelCheckLayout::Kind, with the widths the
// library's checks can hold: an amount holds at most 16 characters with its sign, a
// registration or corporate number 13 digits, a date's era code one digit and its other parts two.
constexpr KindName kKinds[] = {
    {"full-width", 0, 1, 1000, 0}, {"half-width", 1, 1, 1000, 0}, {"code", 2, 1, 20, 0},
    {"amount", 3, 1, 16, 16},      {"decimal", 4, 2, 16, 0},      {"number", 5, 13, 13, 13},
    {"date-E", 6, 1, 1, 1},        {"date-Y", 7, 2, 2, 2},        {"date-M", 8, 2, 2, 2},
    {"date-D", 9, 2, 2, 2},
};
// The message in ReadColumn spells this limit out as "1 to 6", so the two change together.
constexpr std::size_t kMaxDecimals = 6;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of nothing but spaces and tabs must leave here: substr throws when it starts at npos.
    if (first == std::string::npos) {
        return {};
    }
    // Both positions are inclusive, hence the + 1: for "  ab " they are 2 and 3, which gives a
    // length of 2.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads a whole number from 0 to max. The digit test comes first, so an empty cell, a sign, a
// point or an inner space is refused before any parsing. Zero passes; a caller with a higher
// minimum tests that itself.
std::optional<std::size_t> Number(const std::string& text, std::size_t max) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const auto value = CLCPublicFunction::ParseDecimal(text, 0, static_cast<int64_t>(max));
    return value ? std::optional<std::size_t>(static_cast<std::size_t>(*value)) : std::nullopt;
}

// yes/no cells; empty is no.
std::optional<bool> YesNo(const std::string& text) {
    if (text == "yes") {
        return true;
    }
    if (text.empty() || text == "no") {
        return false;
    }
    // Anything else, "Yes" with a capital included, is neither answer. Callers test the optional
    // before its value, since an optional that holds false still counts as true in a condition.
    return std::nullopt;
}

// The id is later written unescaped into an XML attribute and into the sample CSV, so this set of
// characters is what keeps quotes, commas and angle brackets out of both.
bool IsSheetId(const std::string& text) {
    return !text.empty() && text.size() <= 20 &&
           text.find_first_not_of(
               "0123456789-_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
               std::string::npos;
}

void Add(std::vector<QuarvelCheckLayoutProblem>& problems, std::size_t line, std::string message) {
    problems.push_back({line, std::move(message)});
}

}  // namespace

// Goes on past a faulty row so that one run reports as much as possible, and ignores what the row
// readers return because the list already holds their problems. It gives up early only for a text
// that is too large, a missing header or too many rows; CheckForm does not run then.
bool QuarvelCheckLayout::Read(std::string_view text,
                              std::vector<QuarvelCheckLayoutProblem>& problems) {
    // The list and the object both start afresh, so a second Read carries nothing over from the
    // first.
    problems.clear();
    *this = QuarvelCheckLayout();
    if (text.size() > kMaxBytes) {
        Add(problems, 1, "the layout is larger than 1 MiB");
        return false;
    }
    // A byte order mark left in place would become part of the first cell, and "report id" on the
    // first line would not be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    QuarvelCheckCsv csv;
    csv.Parse(std::string(text));
    // 0 means the header has not been seen, which works because lines count from 1. The value
    // switches the loop from form lines to column rows, and later gives problems of the whole
    // layout a line to point at.
    std::size_t headerLine = 0;
    std::size_t rows = 0;
    for (const QuarvelCheckCsv::Record& record : csv.GetRecords()) {
        std::vector<std::string> cells;
        std::string joined;
        for (const auto& field : record.vecFields) {
            cells.push_back(Trim(std::string(field.strValue)));
            // The line is joined again from trimmed cells, so a header with spaces around its
            // commas still equals kHeader.
            joined += (cells.size() == 1 ? "" : ",") + cells.back();
        }
        // all_of is true for a record without cells, so such a record is skipped before cells[0]
        // is read below.
        const bool blank = std::all_of(cells.begin(), cells.end(),
                                       [](const std::string& cell) { return cell.empty(); });
        // rfind with position 0 looks at the first character only. The cells are trimmed, so an
        // indented # starts a comment line too.
        if (blank || cells[0].rfind('#', 0) == 0) {
            continue;
        }
        if (headerLine == 0) {
            // A form line fills two cells at most, its name and its value. Counting filled cells
            // lets "version,4.0,,,,,," through as a form line, while a column's row, with at least
            // sheet, column, name and kind, is told apart.
            const auto filled = std::count_if(cells.begin(), cells.end(),
                                              [](const std::string& c) { return !c.empty(); });
            if (joined == kHeader) {
                headerLine = record.nLine;
            } else if (filled > 2) {
                // a column's row: the header was left out or mistyped
                Add(problems, record.nLine,
                    std::string("the header line \"") + kHeader +
                        "\" is missing before the columns");
                // Stopping here gives one problem for the missing header instead of one for each
                // column row that follows.
                return false;
            } else {
                ReadFormLine(cells, record.nLine, problems);
            }
            continue;
        }
        // Blank and comment lines are not counted, faulty rows are. Row 5000 is still read; the
        // next one ends the reading.
        if (++rows > kMaxRows) {
            Add(problems, record.nLine, "the layout has more than 5000 rows");
            return false;
        }
        ReadColumn(cells, record.nLine, problems);
    }
    if (headerLine == 0) {
        Add(problems, csv.GetRecords().empty() ? 1 : csv.GetRecords().back().nLine,
            std::string("the header line \"") + kHeader + "\" is missing");
        return false;
    }
    CheckForm(headerLine, problems);
    // CheckForm appends its problems after those of the rows, so the list is put in line order
    // here. The stable sort keeps problems of the same line in the order they were found.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto& a, const auto& b) { return a.nLine < b.nLine; });
    return problems.empty();
}

// Stores one name and value pair from above the header. The lines may come in any order, and a
// repeated one replaces the earlier value. An empty report id or version is accepted here and
// reported by CheckForm as missing.
bool QuarvelCheckLayout::ReadFormLine(const std::vector<std::string>& cells, std::size_t line,
                                      std::vector<QuarvelCheckLayoutProblem>& problems) {
    const std::string& key = cells[0];
    const std::string value = cells.size() > 1 ? cells[1] : std::string();
    // The min keeps the start within the vector when the line has a single cell. Empty cells after
    // the second are tolerated, filled ones are not.
    const bool extra = std::any_of(cells.begin() + std::min<std::size_t>(cells.size(), 2),
                                   cells.end(), [](const std::string& c) { return !c.empty(); });
    if (extra) {
        Add(problems, line, "\"" + key + "\" takes one value");
        return false;
    }
    if (key == "report id") {
        m_strReportId = value;
        m_nReportIdLine = line;
    } else if (key == "version") {
        m_strVersion = value;
        m_nVersionLine = line;
    } else if (key == "rows per page") {
        const auto number = Number(value, 10000);
        if (!number) {
            Add(problems, line, "rows per page must be a number from 0 to 10000");
            return false;
        }
        m_nRowsPerPage = *number;
    } else if (key == "page numbers") {
        const auto yes = YesNo(value);
        // YesNo takes an empty text as no, which suits a column's cell; a line written for this
        // one setting has to give its answer.
        if (!yes || value.empty()) {
            Add(problems, line, "page numbers must be yes or no");
            return false;
        }
        m_bPageNumbers = *yes;
        m_nPageNumbersLine = line;
    } else {
        Add(problems, line,
            "unknown line \"" + key +
                "\": before the header come report id, version, rows per page and page numbers");
        return false;
    }
    return true;
}

// Checks all the cells of a row before deciding, so several mistakes in one row are reported
// together, and stores the column only if there were none.
bool QuarvelCheckLayout::ReadColumn(const std::vector<std::string>& cells, std::size_t line,
                                    std::vector<QuarvelCheckLayoutProblem>& problems) {
    // The cells are indexed directly from 0 to 7 below, so the count has to be settled first.
    if (cells.size() != 8) {
        Add(problems, line, "a column's row has 8 cells, this one " + std::to_string(cells.size()));
        return false;
    }
    // The list also holds the problems of earlier rows, so this row is judged by whether the list
    // grows, not by whether it is empty.
    const std::size_t before = problems.size();
    Column column;
    column.nLine = line;
    column.strSheet = cells[0];
    if (!IsSheetId(column.strSheet)) {
        Add(problems, line,
            "sheet \"" + cells[0] + "\" is not a format kind (digits, letters, - and _)");
    }
    const auto number = Number(cells[1], kMaxColumn);
    if (!number) {
        Add(problems, line, "column \"" + cells[1] + "\" is not a number from 1 to 999");
    }
    // Here and below, value_or only lets the remaining checks run after a failure; a column with
    // such a filler is never stored.
    column.nColumn = number.value_or(0);
    column.strName = cells[2];
    if (column.strName.empty()) {
        Add(problems, line, "the item name is empty");
    }
    const KindName* kind = nullptr;
    for (const KindName& candidate : kKinds) {
        if (cells[3] == candidate.szName) {
            kind = &candidate;
        }
    }
    if (kind == nullptr) {
        // Without a kind there is no range to measure against, so the width and decimals of such a
        // row are not checked.
        Add(problems, line,
            "unknown kind \"" + cells[3] +
                "\" (full-width, half-width, code, amount, decimal, number, date-E, date-Y, "
                "date-M, date-D)");
    } else {
        column.kind = static_cast<Kind>(kind->nKind);
        // An empty width takes the kind's default if there is one: "amount" gets 16, while "code"
        // has none, so its empty cell goes to Number and is refused.
        const auto width = cells[4].empty() && kind->nDefaultWidth != 0
                               ? std::optional<std::size_t>(kind->nDefaultWidth)
                               : Number(cells[4], kind->nMaxWidth);
        // Number bounds the width from above only; the minimum is tested here. A "decimal" of
        // width 1 parses, but fails against its minimum of 2.
        if (!width || *width < kind->nMinWidth) {
            Add(problems, line,
                "width \"" + cells[4] + "\" is out of range for " + kind->szName + ": " +
                    std::to_string(kind->nMinWidth) +
                    (kind->nMinWidth == kind->nMaxWidth
                         ? ""
                         : " to " + std::to_string(kind->nMaxWidth)));
        }
        column.nWidth = width.value_or(0);
        if (column.kind == Kind::kDecimal) {
            const auto decimals = Number(cells[5], kMaxDecimals);
            if (!decimals || *decimals == 0) {
                Add(problems, line, "decimals \"" + cells[5] + "\" is out of range: 1 to 6");
            }
            column.nDecimals = decimals.value_or(0);
        } else if (!cells[5].empty()) {
            // The cell has to be empty for the other kinds; even a 0 is refused.
            Add(problems, line, "only a decimal column has decimals");
        }
    }
    const auto total = YesNo(cells[6]);
    if (!total) {
        Add(problems, line, "total row must be yes or no");
    }
    column.bTotalRow = total.value_or(false);
    const std::string& required = cells[7];
    // "unless 5 6" makes the column required and stores 5 and 6 as its alternatives. Whether the
    // sheet has those columns is left to CheckSheet, since their rows may come later. A bare
    // "unless" has lost its space to trimming and ends in the last branch.
    if (required.rfind("unless ", 0) == 0) {
        column.bRequired = true;
        std::istringstream words(required.substr(7));
        std::string word;
        while (words >> word) {
            const auto other = Number(word, kMaxColumn);
            if (!other) {
                Add(problems, line, "\"" + word + "\" after unless is not a column");
            }
            // A bad word is stored as 0 so that the list is not empty and the row does not also
            // get the "names no column" problem.
            column.vecUnless.push_back(other.value_or(0));
        }
        if (column.vecUnless.empty()) {
            Add(problems, line, "unless names no column");
        }
    } else if (const auto yes = YesNo(required)) {
        column.bRequired = *yes;
    } else {
        Add(problems, line, "required must be yes, no or \"unless\" and columns");
    }
    // A refused row leaves no column behind, so CheckSheet can report a gap at its number as well.
    if (problems.size() != before) {
        return false;
    }
    // A sheet is created by its first good row, so it has at least one column, and the rows of one
    // sheet need not stand together. The column is moved last because the search and the new sheet
    // both read its strSheet.
    auto sheet = std::find_if(m_vecSheets.begin(), m_vecSheets.end(),
                              [&](const Sheet& s) { return s.strId == column.strSheet; });
    if (sheet == m_vecSheets.end()) {
        sheet = m_vecSheets.insert(m_vecSheets.end(), Sheet{column.strSheet, {}});
    }
    sheet->vecColumns.push_back(std::move(column));
    return true;
}

// Checks what no single row can show: the form's identity, settings that depend on each other, and
// then each sheet.
void QuarvelCheckLayout::CheckForm(std::size_t headerLine,
                                   std::vector<QuarvelCheckLayoutProblem>& problems) {
    if (m_strReportId.empty()) {
        Add(problems, headerLine, "no report id line before the header");
    }
    if (m_strVersion.empty()) {
        Add(problems, headerLine, "no version line before the header");
    }
    if (!m_strReportId.empty() && !m_strVersion.empty()) {
        // The library's own list of report ids and versions it accepts.
        std::string versions;
        bool known = false;
        // The loop does not stop at a match, because the message lists all versions of the report
        // id. m_strCommand is set only when id and version both match, and its being empty
        // afterwards is what marks the version as unknown.
        for (const QuarvelCheckForm& form : ListQuarvelForms("")) {
            if (form.strReportId != m_strReportId) {
                continue;
            }
            known = true;
            versions += (versions.empty() ? "" : ", ") + form.strVersion;
            if (form.strVersion == m_strVersion) {
                m_strCommand = form.strCommand;
            }
        }
        if (!known) {
            Add(problems, m_nReportIdLine,
                "report id \"" + m_strReportId + "\" is not one the library accepts");
        } else if (m_strCommand.empty()) {
            Add(problems, m_nVersionLine,
                "version \"" + m_strVersion + "\" of " + m_strReportId +
                    " is not one the library accepts (" + versions + ")");
        }
    }
    // Tested here and not in ReadFormLine, because the two settings may come in either order.
    if (m_bPageNumbers && m_nRowsPerPage == 0) {
        Add(problems, m_nPageNumbersLine,
            "page numbers need the rows per page: a page of 0 rows takes no detail row");
    }
    // Breakdown statements have a row kind in column 2; return schedules do not.
    m_bRowKinds = m_strReportId.rfind("HOI", 0) == 0;
    // Refused rows also leave no sheets, but they have their own problems already, so this is
    // added only when nothing else was found.
    if (m_vecSheets.empty() && problems.empty()) {
        Add(problems, headerLine, "the layout has no columns");
    }
    // m_bRowKinds has to be set by now: FirstColumn returns 3 with row kinds and 2 without, and
    // CheckSheet measures from it.
    for (Sheet& sheet : m_vecSheets) {
        CheckSheet(sheet, problems);
    }
}

// Sorts the columns and walks them once, comparing each number with the one expected next. The
// sorted order stays, and CheckDates and the writing methods depend on it.
void QuarvelCheckLayout::CheckSheet(Sheet& sheet,
                                    std::vector<QuarvelCheckLayoutProblem>& problems) const {
    auto& columns = sheet.vecColumns;
    // Sorting puts equal numbers side by side. Because it is stable, the later row of a pair is
    // the one reported, with the earlier row's line in the message.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column& a, const Column& b) { return a.nColumn < b.nColumn; });
    const std::string where = "sheet " + sheet.strId;
    std::size_t expected = FirstColumn();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        const std::string number = std::to_string(column.nColumn);
        if (column.nColumn < FirstColumn()) {
            Add(problems, column.nLine,
                "column " + number + " holds the " +
                    (column.nColumn == 1 ? "format kind" : "row kind") + ": the items of " + where +
                    " start at column " + std::to_string(FirstColumn()));
            continue;
        }
        if (i > 0 && columns[i - 1].nColumn == column.nColumn) {
            Add(problems, column.nLine,
                "column " + number + " of " + where + " is given twice (first on line " +
                    std::to_string(columns[i - 1].nLine) + ")");
            continue;
        }
        // With columns 3 and 6, the second meets an expected 4 and the message names "4 to 5";
        // with 3 and 5 it names 4 alone.
        if (column.nColumn > expected) {
            Add(problems, column.nLine,
                where + " has no column " + std::to_string(expected) +
                    (column.nColumn - expected > 1 ? " to " + std::to_string(column.nColumn - 1)
                                                   : std::string()) +
                    ": its columns run without gaps from column " + std::to_string(FirstColumn()));
        }
        // Counting resumes from the column just seen, so a gap is reported once and not again for
        // each column after it.
        expected = column.nColumn + 1;
        if (column.bTotalRow && !m_bRowKinds) {
            Add(problems, column.nLine, "a return schedule has no total rows");
        }
        // The whole sheet is searched, as an alternative may stand before or after the column. A
        // column naming itself does not count as found.
        for (const std::size_t other : column.vecUnless) {
            const bool found = std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
                return c.nColumn == other && other != column.nColumn;
            });
            if (!found) {
                Add(problems, column.nLine,
                    "unless names column " + std::to_string(other) + ", which " + where +
                        " does not have");
            }
        }
    }
    CheckDates(sheet, problems);
}

// Joins adjacent date columns into one date and stores the number of parts on the era column, from
// which ItemXml writes the whole date.
void QuarvelCheckLayout::CheckDates(Sheet& sheet,
                                    std::vector<QuarvelCheckLayoutProblem>& problems) const {
    auto& columns = sheet.vecColumns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column& column = columns[i];
        // Relies on the enum's order: the four date kinds come last, from the era to the day.
        if (column.kind < Kind::kEra) {
            continue;
        }
        // Parts that belong to an era are skipped by the jump at the loop's end, so one met here
        // has no era in front of it.
        if (column.kind != Kind::kEra) {
            Add(problems, column.nLine,
                "a date part without its era: a date runs date-E, date-Y[, date-M[, date-D]] "
                "in adjacent columns");
            continue;
        }
        // Each further part must be in the next column and of the next kind. An era in column 5
        // with date-Y in 6 and date-M in 7 gives 3 parts; with date-M in 6 the count stays 1. The
        // limit of 4 also keeps the cast within the enum.
        std::size_t parts = 1;
        while (i + parts < columns.size() && parts < 4) {
            const Column& next = columns[i + parts];
            const bool continues = next.nColumn == column.nColumn + parts &&
                                   next.kind == static_cast<Kind>(static_cast<int>(Kind::kEra) +
                                                                  static_cast<int>(parts));
            if (!continues) {
                break;
            }
            // The parts are written under the era column's name and settings, so a different value
            // in another part would be lost. The part is still counted, which spares it a second
            // problem for lacking an era.
            if (next.strName != column.strName || next.bTotalRow != column.bTotalRow ||
                next.bRequired != column.bRequired) {
                Add(problems, next.nLine,
                    "the parts of a date share its item name, total row and required");
            }
            ++parts;
        }
        if (parts == 1) {
            Add(problems, column.nLine, "a date needs at least its era and its year (date-Y)");
        }
        column.nDateParts = parts;
        // The loop adds one itself: an era at index 2 with 3 parts moves i to 4, and the next turn
        // starts at 5.
        i += parts - 1;
    }
}

std::string QuarvelCheckLayout::DefinitionPathInBundle() const {
    return std::string(m_bRowKinds ? "AccountTitle/" : "AppendedTable/") + m_strReportId + "_" +
           m_strVersion + "_vld.xml";
}

// Writes one column's item, either for detail rows or for total rows. A date becomes a single item
// on its era column, with checks that point to the other parts by column number.
std::string QuarvelCheckLayout::ItemXml(const Column& column, bool totalRow) const {
    if (column.kind > Kind::kEra) {
        return {};  // written with its era column
    }
    const char* type = column.kind == Kind::kEra    ? "Date"
                       : column.kind == Kind::kCode ? "Kubun"
                                                    : "Normal";
    // A column without a total still gets an item for total rows, one that checks that it is
    // empty.
    const bool empty = totalRow && !column.bTotalRow;
    std::ostringstream xml;
    xml << "    <item id=\"" << QuarvelCheckText::MarkupEscaped(column.strName) << "\" type=\""
        << (empty ? "Normal" : type) << "\" column=\"" << column.nColumn << "\"";
    if (m_bRowKinds) {
        xml << " meisaiGoukei=\"" << (totalRow ? 1 : 0) << "\"";
    }
    xml << ">\n";
    const auto valid = [&](const std::string& attributes) {
        xml << "      <valid " << attributes << "/>\n";
    };
    if (empty) {
        valid("id=\"empty\"");
        // The other parts of a date have no item of their own, so each is named here: an era in
        // column 5 with 3 parts adds checks for columns 6 and 7.
        for (std::size_t part = 1; part < column.nDateParts; ++part) {
            valid("id=\"empty\" column=\"" + std::to_string(column.nColumn + part) + "\"");
        }
        xml << "    </item>\n";
        return xml.str();
    }
    // Required applies to detail rows only. Each column listed after "unless" becomes an outer
    // check for emptiness inside the exist check.
    if (column.bRequired && !totalRow) {
        if (column.vecUnless.empty()) {
            valid("id=\"exist\" message=\"HCL9620E\"");
        } else {
            xml << "      <valid id=\"exist\" message=\"HCL9620E\">\n";
            for (const std::size_t other : column.vecUnless) {
                xml << "        <outer id=\"empty\" column=\"" << other << "\" nomsg=\"1\"/>\n";
            }
            xml << "      </valid>\n";
        }
    }
    const std::string width = std::to_string(column.nWidth);
    switch (column.kind) {
        case Kind::kFullWidth:
            valid("id=\"charlength\" max=\"" + width + "\"");
            valid("id=\"multibyte\"");
            break;
        case Kind::kHalfWidth:
            valid("id=\"alnum2\"");
            valid("id=\"charlength\" max=\"" + width + "\"");
            break;
        case Kind::kCode:
        case Kind::kNumber:
            // These two kinds write their width as value=, where text and amounts write max=; the
            // sample likewise fills a code to its whole width.
            valid("id=\"alnum\"");
            valid("id=\"length\" value=\"" + width + "\"");
            break;
        case Kind::kAmount:
            valid("id=\"number\"");
            valid("id=\"length\" max=\"" + width + "\"");
            break;
        case Kind::kDecimal:
            valid("id=\"decimal\"");
            // Width and decimals share one attribute: 10 and 2 are written as "10.2".
            valid("id=\"length\" max=\"" + width + "." + std::to_string(column.nDecimals) + "\"");
            break;
        default: {
            // era code, then year, month and day each on its own, then the date as a whole
            valid("id=\"contain\" value=\"1 2 3 4 5\"");
            // Starts at 1 because the era's own check, just above, needs no column attribute; part
            // 1 is the year.
            for (std::size_t part = 1; part < column.nDateParts; ++part) {
                const std::string at = " column=\"" + std::to_string(column.nColumn + part) + "\"";
                valid("id=\"alnum\"" + at);
                valid("id=\"length\" value=\"2\"" + at);
            }
            // The check of the whole date follows the parts present: 4 reach the day, 3 the month,
            // and 2 only the year.
            valid(column.nDateParts == 4   ? "id=\"existdate\""
                  : column.nDateParts == 3 ? "id=\"existmonth\""
                                           : "id=\"existyear\"");
        }
    }
    xml << "    </item>\n";
    return xml.str();
}

// columnNum is the last column's number, which is the highest because CheckSheet sorted them; it
// therefore counts the leading format kind and row kind columns too. Calling back() relies on no
// sheet being empty.
std::string QuarvelCheckLayout::ReportXml(const Sheet& sheet) const {
    std::ostringstream xml;
    xml << "  <report id=\"" << sheet.strId << "\" reportId=\"" << m_strReportId << "\" reportVR=\""
        << m_strVersion << "\" columnNum=\"" << sheet.vecColumns.back().nColumn << "\" maxOccurs=\""
        << m_nRowsPerPage << "\" bracketed=\"" << (m_bPageNumbers ? 1 : 0) << "\">\n";
    for (const Column& column : sheet.vecColumns) {
        xml << ItemXml(column, false);
    }
    // The columns are gone through a second time, so all items for detail rows come before those
    // for total rows.
    if (m_bRowKinds) {
        xml << "    <!-- total rows -->\n";
        for (const Column& column : sheet.vecColumns) {
            xml << ItemXml(column, true);
        }
    }
    xml << "  </report>\n";
    return xml.str();
}

std::string QuarvelCheckLayout::DefinitionXml() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " + m_strReportId +
                      ", version " + m_strVersion +
                      ": written by quarvel-check define from a layout. -->\n<definition>\n";
    for (const Sheet& sheet : m_vecSheets) {
        xml += ReportXml(sheet);
    }
    return xml + "</definition>\n";
}

// Builds each record by appending cells in column order. This puts every value at its own number
// only because CheckSheet allows no gaps: with row kinds, the format kind is cell 1, the row kind
// 0 is cell 2 and the items start at 3.
std::string QuarvelCheckLayout::SampleCsv() const {
    std::string csv;
    for (const Sheet& sheet : m_vecSheets) {
        // A form with page numbers gets its first page, which the first generation requires.
        std::string record = sheet.strId + (m_bPageNumbers ? "(1)" : "");
        if (m_bRowKinds) {
            record += ",0";
        }
        for (const Column& column : sheet.vecColumns) {
            std::string value;
            switch (column.kind) {
                case Kind::kFullWidth:
                    value = "あ";
                    break;
                case Kind::kHalfWidth:
                    value = "A";
                    break;
                case Kind::kCode:
                    // Pads to the full width, so a code of width 3 becomes "001". The minimum
                    // width of 1 keeps the subtraction from wrapping around.
                    value = std::string(column.nWidth - 1, '0') + "1";
                    break;
                case Kind::kAmount:
                    value = "1";
                    break;
                case Kind::kDecimal:
                    value = "1.5";
                    break;
                case Kind::kNumber:
                    value = "1234567890123";
                    break;
                case Kind::kEra:
                    // The values of the four date kinds are chosen to form one date together, and
                    // a shorter date uses the leading ones.
                    value = "5";
                    break;  // 令和6年4月1日
                case Kind::kYear:
                    value = "06";
                    break;
                case Kind::kMonth:
                    value = "04";
                    break;
                case Kind::kDay:
                    value = "01";
                    break;
            }
            record += "," + value;
        }
        csv += record + "\r\n";
    }
    return csv;
}
