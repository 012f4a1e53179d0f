/*
 * Records the outcome of checking one statement file. The four outcome setters go through Mark,
 * which combines the file name, the statement kinds and the header values as they stand at that
 * moment, so these must be set beforehand. Outcomes other than complete also take over the text of
 * the global error list and then empty it.
 */
#include "CLCAccountFile.h"

#include "CLCUtility.h"

void CLCAccountFile::SetXBRLPropertyInfo(const std::string& corporateName,
                                         const std::string& fiscalYearFrom,
                                         const std::string& fiscalYearTo) {
    m_xbrlProperties = {corporateName, fiscalYearFrom, fiscalYearTo};
}

std::string CLCAccountFile::GetXBRLTypes() const {
    std::string joined;
    for (const auto& book : m_listAccountBook2) {
        if (!joined.empty()) {
            joined += ",";
        }
        joined += book.GetBookTypeID();
    }
    // Two statements of kinds X and Y give "X,Y"; without statements, or when their kinds are all
    // empty, the result is "-".
    return joined.empty() ? "-" : joined;
}

void CLCAccountFile::SetResultInfo(const std::string& fileName, int64_t checkResult,
                                   const std::string& xbrlType, const std::string& styleVersion,
                                   const std::string& corporateName,
                                   const std::string& fiscalYearFrom,
                                   const std::string& fiscalYearTo, const std::string& genericCsv,
                                   const std::string& detailErrorInfo) {
    // The values follow the member order of the record, where the result comes before the file
    // name, unlike in the parameter list. Two texts swapped here would still compile.
    m_resultInfo = {checkResult,    fileName,     xbrlType,   styleVersion,   corporateName,
                    fiscalYearFrom, fiscalYearTo, genericCsv, detailErrorInfo};
}

void CLCAccountFile::Mark(int64_t checkResult, const std::string& styleVersion,
                          const std::string& detailErrorInfo) {
    SetResultInfo(m_strCSVFileName, checkResult, GetXBRLTypes(), styleVersion,
                  m_xbrlProperties.strCorporateName, m_xbrlProperties.strFiscalYearFrom,
                  m_xbrlProperties.strFiscalYearTo, std::string(), detailErrorInfo);
}

void CLCAccountFile::SetCompleteResultInfo(const std::string& styleVersion) {
    Mark(kResultComplete, styleVersion, std::string());
}

void CLCAccountFile::SetIncompleteResultInfo(const std::string& styleVersion) {
    // The text must be taken before the list is cleared, or the details would be lost. Clearing
    // keeps these errors out of a result recorded later.
    Mark(kResultIncomplete, styleVersion, CLCUtility::GetError());
    CLCUtility::ClearErrorInfo();
}

void CLCAccountFile::SetInconsistencyResultInfo(const std::string& styleVersion) {
    SetInconsistencyResultInfo(styleVersion, CLCUtility::GetError());
}

void CLCAccountFile::SetInconsistencyResultInfo(const std::string& styleVersion,
                                                const std::string& detailErrorInfo) {
    // The details come from the caller here, but the global list is emptied all the same.
    Mark(kResultInconsistency, styleVersion, detailErrorInfo);
    CLCUtility::ClearErrorInfo();
}

void CLCAccountFile::SetFormatErrorResultInfo(const std::string& styleVersion) {
    Mark(kResultFormatError, styleVersion, CLCUtility::GetError());
    CLCUtility::ClearErrorInfo();
}
