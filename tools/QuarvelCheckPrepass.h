// quarvel-check: a pass over every line of a file before the library's check, for the faults
// that stop the library at the first one - column counts, blank lines, a header row and format
// kinds the form does not have - so that all of them are reported at once, each with its line.
#pragma once

#include <vector>

#include "QuarvelCheckCsv.h"
#include "QuarvelCheckDefinition.h"
#include "QuarvelCheckEntries.h"

class QuarvelCheckPrepass {
public:
    // The faults of every record, in line order. The entries have no library code: strFault
    // names the kind of fault ("columns", "blank", "header", "kind") and strMessage says it.
    static std::vector<QuarvelCheckEntry> Scan(const QuarvelCheckCsv& csv,
                                               const QuarvelCheckDefinition& definition);
};
