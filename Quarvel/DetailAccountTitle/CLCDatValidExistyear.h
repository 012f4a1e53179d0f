/*
 * Checks an era year held in two cells, leaving the reading, verdict and report to
 * CLCDatValidDate.
 */
#pragma once

#include "CLCDatValidDate.h"

// An era year: era code, year.
class CLCDatValidExistyear : public CLCDatValidDate {
public:
    CLCDatValidExistyear(int64_t column, CLCDatMessage_t message)
        : CLCDatValidDate(column, message, kYear) {}
    std::string GetDateString(CLCDatCsvFile* csv, int64_t row, int64_t column) override;
};
