// The public interface of the conversion library: five synchronous operations, each returning a
// new result record that the caller owns. No exception leaves any of them.
//
// Texts are UTF-8. A null pointer stands for a missing argument.
//
// Threads: every call may be made from any thread, on the same object or on different ones. The
// library runs one call at a time in the whole process (one process-wide lock around each
// call, as it keeps its error list and shared records process-wide), so a call made while another
// is running waits for it to end. The records returned belong to the caller and need no lock.
#pragma once

#include <memory>

#include "CLICsvConvResultXML.h"
#include "CLICsvConvXbrlResultXML.h"
#include "QuarvelExport.h"

class QUARVEL_EXPORT CLICsvConvXML {
public:
    // First-generation breakdown statement. Conformity stays 0.
    std::unique_ptr<CLICsvConvResultXML> CsvCheckToDetailAccountTitle(const char* csvPath,
                                                                      const char* styleVersion);
    // Second-generation breakdown statement, with conformity.
    std::unique_ptr<CLICsvConvResultXML> CsvCheckToDetailAccountTitle2(const char* csvPath,
                                                                       const char* styleVersion);
    // Corporation tax return schedule, with conformity.
    std::unique_ptr<CLICsvConvResultXML> CsvCheckToAppendedTable(const char* csvPath,
                                                                 const char* styleVersion);
    // Writes writeData (UTF-8) as a Windows-31J file at path. A text with a character that has no
    // Windows-31J form is refused (HCL9560E) and nothing is written.
    std::unique_ptr<CLICsvConvResultXML> CsvWrite(const char* path, const char* writeData);
    // Checks the financial-statement CSV files of a folder.
    std::unique_ptr<CLICsvConvXbrlResultXML> CsvCheckToXbrl2(const char* folderPath,
                                                             const char* styleVersion);
};
