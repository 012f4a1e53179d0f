// The facade behind CLICsvConvXML: performs each library operation on the process-wide result
// record. One object lives for exactly one public call; its constructor switches the debug log
// and counts itself in as a user of the XML parser platform (set up once per process), its
// destructor counts itself out and releases the record.
//
// Not thread-safe: the record, the error list and the record count are process-wide.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CLCCsvConvResultXML.h"
#include "CLCXmlPlatform.h"

class CLCXbrlResult;

class CLCCsvConvXML {
public:
    CLCCsvConvXML();
    virtual ~CLCCsvConvXML();
    CLCCsvConvXML(const CLCCsvConvXML&) = delete;
    CLCCsvConvXML& operator=(const CLCCsvConvXML&) = delete;

    // The single-file checks. Arguments are UTF-8; null counts as missing. They return the shared
    // record, or null when it cannot be allocated.
    CLCCsvConvResultXML* CsvCheckToDetailAccountTitle(const char* csvPath,
                                                      const char* styleVersion);
    CLCCsvConvResultXML* CsvCheckToDetailAccountTitle2(const char* csvPath,
                                                       const char* styleVersion);
    CLCCsvConvResultXML* CsvCheckToAppendedTable(const char* csvPath, const char* styleVersion);
    // Writes the Windows-31J bytes `sjisData` to `path` (UTF-8). A null `sjisData` stands for a
    // text that could not be encoded: HCL9560E, nothing written.
    CLCCsvConvResultXML* CsvWrite(const char* path, const char* sjisData);

    // ---- Financial-statement check --------------------------------------------------------
    // Checks the financial-statement files of a folder; returns the shared financial-statement
    // record ("S_OK" with one entry per file, or "E_FAIL" with HCL9560E when the check itself
    // failed), or null when it cannot be allocated.
    CLCXbrlResult* CsvCheckToXbrl2(const char* folderPath, const char* styleVersion);
    static bool CreateXbrlResult();
    static void ReleaseXbrlResult();
    static std::unique_ptr<CLCXbrlResult> m_pXbrlResult;
    // ----------------------------------------------------------------------------------------

    static bool CreateResult();
    static void ReleaseResult();
    // True when the file was written; otherwise HCL9240E (folder missing) or HCL9940E added.
    static bool WriteFileData(const std::string& path, const std::string& sjisData);
    // 0 for an empty text or one holding a fatal code of the detail message table, else 2.
    static int64_t GetCsvCorrectness(const std::string& detailErrorInfo);

    static std::unique_ptr<CLCCsvConvResultXML> m_pResult;

private:
    CLCCsvConvResultXML* CheckWithConformity(uint16_t typeCase, const char* folder,
                                             const char* function, const char* csvPath,
                                             const char* styleVersion);
    static bool BeginOperation();

    CLCXmlPlatform::Guard m_platform;
};
