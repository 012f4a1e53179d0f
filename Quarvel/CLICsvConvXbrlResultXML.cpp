/*
 * Blanks the record before a call fills it.
 */
#include "CLICsvConvXbrlResultXML.h"

void CLICsvConvXbrlResultXML::initialize() {
    Result.clear();
    DetailErrorInfo.clear();
    XbrlCsvFileCount = 0;
    // One index describes one file across these arrays, so they are emptied together.
    for (auto* array : {&CsvFileNameArray, &CheckResultArray, &XbrlTypeArray, &StyleVersionArray,
                        &CorporateNameArray, &FiscalYearFromArray, &FiscalYearToArray,
                        &GenericCSVArray, &DetailErrorInfoArray}) {
        array->clear();
    }
}
