// quarvel-check: a pass over every line of a file before the library's check, for the faults
// that stop the library at the first one - column counts, blank lines, a header row and format
// kinds the form does not have - so that all of them are reported at once, each with its line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QuarvelCheckCsv.h"
#include "QuarvelCheckDefinition.h"
#include "QuarvelCheckEntries.h"

class QuarvelCheckPrepass {
public:
    // The faults of every record, in line order. The entries have no library code: strFault
    // names the kind of fault ("columns", "blank", "header", "kind") and strMessage says it.
    // Past the first 1000 faults of a kind, one entry without a line counts the rest (here and
    // in ScanStatement and ScanFile).
    static std::vector<QuarvelCheckEntry> Scan(const QuarvelCheckCsv& csv,
                                               const QuarvelCheckDefinition& definition);

    // The same for a financial-statement file, whose every line has `columns` columns: blank
    // lines and lines of another count ("blank", "columns").
    static std::vector<QuarvelCheckEntry> ScanStatement(const QuarvelCheckCsv& csv,
                                                        std::size_t columns);
    // The same read from the file at `path` a record at a time, without a table of its records
    // (for a file the library accepted, which may be large): of the form of `definition`, or of
    // a statement file (null) whose lines have `columns` columns. None when it cannot be read.
    static std::vector<QuarvelCheckEntry> ScanFile(const std::string& path,
                                                   const QuarvelCheckDefinition* definition,
                                                   std::size_t columns);
    // The columns of every line of a financial-statement file, as the library's check
    // definition in the bundle the library uses says; 0 when it cannot be read.
    static std::size_t StatementColumns();

    // The findings before the library's entries. A finding about a record the library already
    // reports the same fault for is not listed again: its words become that entry's reason.
    // `statement`: the entries number every record (the statement reader), not only those from
    // the first that has something (the detail reader).
    static std::vector<QuarvelCheckEntry> Joined(const QuarvelCheckCsv& csv,
                                                 std::vector<QuarvelCheckEntry> findings,
                                                 std::vector<QuarvelCheckEntry> entries,
                                                 bool statement = false);
    // The findings that Joined would list on their own (for a record printed as it is).
    static std::vector<QuarvelCheckEntry> NotReported(const QuarvelCheckCsv& csv,
                                                      std::vector<QuarvelCheckEntry> findings,
                                                      const std::vector<QuarvelCheckEntry>& entries,
                                                      bool statement = false);
    // Findings on a file the library accepted: shown as notes that fail nothing.
    static void MarkNotes(std::vector<QuarvelCheckEntry>& findings);
};
