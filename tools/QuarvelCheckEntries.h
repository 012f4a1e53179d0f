// quarvel-check: the entries of a detail error info made readable - each with the column's name
// and the cell's value beside its line, column, code and message.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "QuarvelCheckCsv.h"
#include "QuarvelCheckDefinition.h"

struct QuarvelCheckEntry {
    std::size_t nLine = 0;    // from 1; 0 for an entry about the whole file
    std::size_t nColumn = 0;  // from 1; 0 for an entry about a whole line or file
    std::string strColumnName;
    std::string strValue;  // the cell's value as it stands in the file (UTF-8)
    std::string strCode;
    std::string strMessage;   // on one line
    std::string strExpected;  // what the column expects, from the form's definition
    std::string strReason;    // why the value fails it; empty when the value alone cannot say
    // A fault the checker's own pass over the lines found ("columns", "blank", "header",
    // "kind"); empty for the library's entries.
    std::string strFault;
    // A finding of that pass on a file the library accepted: shown, but it fails nothing.
    bool bNote = false;
    // The date the column is a part of, when the form writes it over several columns (era code,
    // year, month, day): its first and last column by the definition, and the cells of those
    // columns that the record has. 0, 0 and none for any other column.
    std::size_t nDateFirstColumn = 0;
    std::size_t nDateLastColumn = 0;
    std::vector<std::string> vecDateValues;
};

class QuarvelCheckEntries {
public:
    // Names a column of a record (the record is null when the file has no such line).
    using ColumnNamer =
        std::function<std::string(const QuarvelCheckCsv::Record* record, std::size_t column)>;

    // The entries of "0002-00006-HCL9620E,..." in their order. `csv` (may be null) gives the
    // values; `namer` (may be empty) the column names.
    static std::vector<QuarvelCheckEntry> Describe(const std::string& detailErrorInfo,
                                                   const QuarvelCheckCsv* csv,
                                                   const ColumnNamer& namer);

    // Each entry about a cell gets what its column expects and why the value fails it, and the
    // whole date when its column is a part of one.
    static void AddExpectations(std::vector<QuarvelCheckEntry>& entries, const QuarvelCheckCsv& csv,
                                const QuarvelCheckDefinition& definition, bool withRowKinds);

    // The entries of a breakdown statement or return schedule, with column names, values, what
    // each column expects and why, from the file as read and its form's definition; without them
    // when either is null (a file that cannot be read, a version without a definition).
    static std::vector<QuarvelCheckEntry> DescribeFile(const std::string& detailErrorInfo,
                                                       const QuarvelCheckCsv* csv,
                                                       const QuarvelCheckDefinition* definition,
                                                       bool rowKinds);

    // The names of the columns of a financial-statement file, by the kind of its line: header
    // lines (A, B, C1, C2), the title line, item lines.
    static std::string StatementColumnName(const QuarvelCheckCsv::Record* record,
                                           std::size_t column);

    // The message of a code from the library's catalogues, on one line; empty when unknown.
    static std::string MessageFor(const std::string& code);
};
