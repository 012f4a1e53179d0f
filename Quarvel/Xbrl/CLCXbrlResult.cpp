/*
 * Collects the outcome of one financial-statement call and hands it out field by field. Entries
 * are appended in call order, and that position is the index the getters take. The indexed getters
 * share one bounds-checked lookup and return copies, which outlive a later change to the list.
 */
#include "CLCXbrlResult.h"

// Drops the call's own texts together with the entries, so a reused object carries nothing over.
void CLCXbrlResult::Clear() {
    m_strResult.clear();
    m_strDetailErrorInfo.clear();
    m_vecResultInfo.clear();
}

void CLCXbrlResult::AddResultInfo(const std::string& fileName, int64_t checkResult,
                                  const std::string& xbrlType, const std::string& styleVersion,
                                  const std::string& corporateName,
                                  const std::string& fiscalYearFrom,
                                  const std::string& fiscalYearTo, const std::string& genericCsv,
                                  const std::string& detailErrorInfo) {
    // The braces fill the struct by position, and there the check result comes before the file
    // name, unlike in the parameters.
    m_vecResultInfo.push_back({checkResult, fileName, xbrlType, styleVersion, corporateName,
                               fiscalYearFrom, fiscalYearTo, genericCsv, detailErrorInfo});
}

// The pointer leads into the vector, so it holds only until the next AddResultInfo or Clear. With
// two entries, 0 and 1 are valid; -1 and 2 give null.
const _XBRLRESULTINFO* CLCXbrlResult::Entry(int64_t i) const {
    if (i < 0 || i >= GetCsvFileCount()) {
        return nullptr;
    }
    return &m_vecResultInfo[static_cast<size_t>(i)];
}

std::string CLCXbrlResult::GetFileName(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strFileName : std::string();
}

int64_t CLCXbrlResult::GetCheckResult(int64_t i) const {
    const auto* entry = Entry(i);
    // 0 would read as a complete file, so a bad index answers with a value outside the result
    // kinds.
    return entry ? entry->nCheckResult : -1;
}

std::string CLCXbrlResult::GetXbrlType(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strXbrlType : std::string();
}

std::string CLCXbrlResult::GetStyleVersion(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strStyleVersion : std::string();
}

std::string CLCXbrlResult::GetCorporateName(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strCorporateName : std::string();
}

std::string CLCXbrlResult::GetFiscalYearFrom(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strFiscalYearFrom : std::string();
}

std::string CLCXbrlResult::GetFiscalYearTo(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strFiscalYearTo : std::string();
}

std::string CLCXbrlResult::GetGenericCSV(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strGenericCSV : std::string();
}

std::string CLCXbrlResult::GetDetailErrorInfo(int64_t i) const {
    const auto* entry = Entry(i);
    return entry ? entry->strDetailErrorInfo : std::string();
}
