/*
 * Builds the date text from three cells; the day becomes 01.
 */
#include "CLCDatValidExistmonth.h"

std::string CLCDatValidExistmonth::GetDateString(CLCDatCsvFile* csv, int64_t row, int64_t column) {
    return BuildDateString(csv, row, column, 3);
}
