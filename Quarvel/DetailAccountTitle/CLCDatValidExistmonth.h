#pragma once

#include "CLCDatValidDate.h"

// An era year and month: era code, year, month.
class CLCDatValidExistmonth : public CLCDatValidDate {
public:
    CLCDatValidExistmonth(int64_t column, CLCDatMessage_t message)
        : CLCDatValidDate(column, message, kYearMonth) {}
    std::string GetDateString(CLCDatCsvFile* csv, int64_t row, int64_t column) override;
};
