/*
 * Builds the date text from two cells; month and day become 01.
 */
#include "CLCDatValidExistyear.h"

std::string CLCDatValidExistyear::GetDateString(CLCDatCsvFile* csv, int64_t row, int64_t column) {
    return BuildDateString(csv, row, column, 2);
}
