#pragma once

#include "CLCCsvFile.h"

// A user's financial-statement file: header rows A, B, C1, C2, a title row and item rows.
class CLCFinancialStatementsCSV : public CLCCsvFile {
public:
    using CLCCsvFile::ReadCsvFile;
    bool ReadCsvFile(const char* path) override { return CLCCsvFile::ReadCsvFile(path); }
};
