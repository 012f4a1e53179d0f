#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One file's result entry.
struct _XBRLRESULTINFO {
    int64_t nCheckResult = 0;  // 0 complete, 1 incomplete, 2 inconsistency, 3 format error
    std::string strFileName;   // the path as listed
    std::string strXbrlType = "-";
    std::string strStyleVersion;
    std::string strCorporateName;
    std::string strFiscalYearFrom;
    std::string strFiscalYearTo;
    std::string strGenericCSV;  // always empty
    std::string strDetailErrorInfo;
};

// The three header values of a statement file.
struct XBRL_PROPERTIES {
    std::string strCorporateName;
    std::string strFiscalYearFrom;
    std::string strFiscalYearTo;
};

// Check result kinds.
enum : int64_t {
    kResultComplete = 0,
    kResultIncomplete = 1,
    kResultInconsistency = 2,
    kResultFormatError = 3,
};

// The result of one financial-statement call: the call's own texts and one entry per file.
class CLCXbrlResult {
public:
    CLCXbrlResult() = default;
    virtual ~CLCXbrlResult() = default;

    void Initialize() { Clear(); }
    void Clear();

    void SetResult(const std::string& result) { m_strResult = result; }
    void SetDetailErrorInfo(const std::string& info) { m_strDetailErrorInfo = info; }
    std::string GetResult() const { return m_strResult; }
    std::string GetDetailErrorInfo() const { return m_strDetailErrorInfo; }

    void AddResultInfo(const std::string& fileName, int64_t checkResult,
                       const std::string& xbrlType, const std::string& styleVersion,
                       const std::string& corporateName, const std::string& fiscalYearFrom,
                       const std::string& fiscalYearTo, const std::string& genericCsv,
                       const std::string& detailErrorInfo);
    int64_t GetCsvFileCount() const { return static_cast<int64_t>(m_vecResultInfo.size()); }

    // Field of entry i; empty (GetCheckResult: -1) when i is out of range.
    std::string GetFileName(int64_t i) const;
    int64_t GetCheckResult(int64_t i) const;
    std::string GetXbrlType(int64_t i) const;
    std::string GetStyleVersion(int64_t i) const;
    std::string GetCorporateName(int64_t i) const;
    std::string GetFiscalYearFrom(int64_t i) const;
    std::string GetFiscalYearTo(int64_t i) const;
    std::string GetGenericCSV(int64_t i) const;
    std::string GetDetailErrorInfo(int64_t i) const;

    std::string m_strResult;
    std::string m_strDetailErrorInfo;
    std::vector<_XBRLRESULTINFO> m_vecResultInfo;

private:
    const _XBRLRESULTINFO* Entry(int64_t i) const;
};
