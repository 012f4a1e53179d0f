// quarvel-check: what a shipped definition file says about each column - the item's name and
// what the column wants (full-width text, an amount, a number, a fixed-width code) - read by the
// library's own definition reader into its own model, from the same file the library checks
// with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DetailAccountTitle/CLCDatXMLDefineNode.h"

struct QuarvelCheckColumn {
    std::string strName;         // the item's name, empty when no item names the column
    bool bFullWidth = false;     // "multibyte": every character full-width
    bool bAmount = false;        // "number" or "range": digits with an optional sign
    bool bDecimal = false;       // "decimal": digits and a point
    std::size_t nCodeWidth = 0;  // digits-only code or date part of this fixed width; 0 none
    // The definition's checks of the column, owned by the definition (valid while it lives).
    std::vector<CLCDatValidItem*> vecChecks;
    // A column of a date written as era code, year, month (and day): the first column of the
    // date and how many columns it spans; 0 when the column is no part of a date.
    std::size_t nDateFirstColumn = 0;
    std::size_t nDateColumns = 0;
};

class QuarvelCheckDefinition {
public:
    // Reads `file`, keeping the reports of `version`. False with `error` set when the file cannot
    // be read or parsed.
    bool Load(const std::string& file, const std::string& version, std::string& error);
    // The same, read once per process and shared while the file stays the same (a folder of
    // many files of one form reads its definition once). Null with `error` set on failure.
    static std::shared_ptr<const QuarvelCheckDefinition> Shared(const std::string& file,
                                                                const std::string& version,
                                                                std::string& error);

    // The definition file of a report id and version in a resource bundle: breakdown statements
    // (HOI…) under AccountTitle, the others under AppendedTable.
    static std::string FileFor(const std::string& bundlePath, const std::string& reportId,
                               const std::string& version);

    // What column `column` (from 1) of a record of `formatKind` and `rowKind` ("0" detail, "1"
    // total; empty for forms without row kinds) wants. A format kind with a bracketed page finds
    // the report of its bare kind.
    QuarvelCheckColumn Column(const std::string& formatKind, const std::string& rowKind,
                              std::size_t column) const;

    bool HasReports() const { return !m_vecReports.empty(); }
    // True when a report of the form has this format kind (a bracketed page: its bare kind).
    bool HasFormatKind(const std::string& formatKind) const {
        return FindReport(formatKind) != nullptr;
    }
    // The columns a record of the format kind has; 0 when the form does not say.
    std::size_t ColumnCount(const std::string& formatKind) const;
    // Whether a record of the format kind may have `fields` fields, as the library judges it
    // (its column count, or another its report allows); true when the form does not say.
    bool ColumnCountFits(const std::string& formatKind, std::size_t fields) const;
    // The report's format kind that `shortened` is once a spreadsheet dropped its leading zeros
    // ("601-1" for "0601-1"), when exactly one report matches; empty otherwise.
    std::string RestoredFormatKind(const std::string& shortened) const;
    // True when the text is the name of an item of any report (a header row names them).
    bool IsItemName(const std::string& text) const;

private:
    struct Report {
        std::string strId;
        std::size_t nColumns = 0;              // columnNum
        std::vector<int64_t> vecOtherColumns;  // columnNumEx
        std::vector<std::unique_ptr<CLCDatXMLDefineNode>> vecItems;
    };
    using Item = CLCDatXMLDefineNode;

    const Report* FindReport(const std::string& formatKind) const;
    static std::string NameOf(const Report& report, const std::string& rowKind, std::size_t column);
    static void AddWants(const Item& item, std::size_t column, QuarvelCheckColumn& wants);
    static void AddDate(const Item& item, std::size_t column, QuarvelCheckColumn& wants);

    std::vector<Report> m_vecReports;
};
