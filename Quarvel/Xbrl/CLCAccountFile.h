#pragma once

#include <list>
#include <string>
#include <utility>

#include "CLCAccountBook2.h"
#include "CLCFinancialStatementsCSV.h"
#include "CLCXbrlResult.h"

// One statement file under check: its path, statement, account books, header values and its
// current result entry. Marking a file (complete, incomplete, ...) rebuilds the whole entry
// from the file's own data; every marking but "complete" takes the error list as the file's
// detail error info and empties the list.
class CLCAccountFile {
public:
    void SetCSVFileName(const std::string& path) { m_strCSVFileName = path; }
    std::string GetCSVFileName() const { return m_strCSVFileName; }
    bool ReadCSVFile() { return m_csvFile.ReadCsvFile(m_strCSVFileName); }
    // Reads at most maxLines + 1 rows of a file of at most maxBytes (see CLCCsvFile).
    bool ReadCSVFile(size_t maxLines, uint64_t maxBytes) {
        return m_csvFile.ReadCsvFile(m_strCSVFileName.c_str(), maxLines, maxBytes);
    }
    const CLCFinancialStatementsCSV& GetCSVData() const { return m_csvFile; }

    void SetXBRLPropertyInfo(const std::string& corporateName, const std::string& fiscalYearFrom,
                             const std::string& fiscalYearTo);
    XBRL_PROPERTIES GetXBRLPropertyInfo() const { return m_xbrlProperties; }
    void SetAccountBook2List(const std::list<CLCAccountBook2>& books) {
        m_listAccountBook2 = books;
    }
    void SetAccountBook2List(std::list<CLCAccountBook2>&& books) {
        m_listAccountBook2 = std::move(books);
    }
    // The kinds of the account books joined by ","; "-" when there are none.
    std::string GetXBRLTypes() const;

    _XBRLRESULTINFO GetResultInfo() const { return m_resultInfo; }
    void SetResultInfo(const std::string& fileName, int64_t checkResult,
                       const std::string& xbrlType, const std::string& styleVersion,
                       const std::string& corporateName, const std::string& fiscalYearFrom,
                       const std::string& fiscalYearTo, const std::string& genericCsv,
                       const std::string& detailErrorInfo);
    void SetCompleteResultInfo(const std::string& styleVersion);
    void SetIncompleteResultInfo(const std::string& styleVersion);
    void SetInconsistencyResultInfo(const std::string& styleVersion);
    void SetInconsistencyResultInfo(const std::string& styleVersion,
                                    const std::string& detailErrorInfo);
    void SetFormatErrorResultInfo(const std::string& styleVersion);

private:
    void Mark(int64_t checkResult, const std::string& styleVersion,
              const std::string& detailErrorInfo);

    std::string m_strCSVFileName;
    std::list<CLCAccountBook2> m_listAccountBook2;
    XBRL_PROPERTIES m_xbrlProperties;
    _XBRLRESULTINFO m_resultInfo;
    CLCFinancialStatementsCSV m_csvFile;
};
