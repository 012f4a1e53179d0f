/*
 * Checks file names against the rest of their folder. PreCheck reads the names once and records
 * the kinds; DoCheck then judges one file from that record, so PreCheck must run first, on the
 * whole folder. Faults of the folder are reported without a log line, faults of the name itself
 * with one.
 */
#include "CLCValidateFolderFiles.h"

#include <algorithm>

void CLCValidateFolderFiles::clear() {
    m_nFileNameKind = 0;
    m_bExistSS = false;
    m_bExistSR = false;
    m_bExistSE = false;
    m_vecXbrlType.clear();
    m_vecDuplicateXbrlType.clear();
    m_bMixed = false;
}

void CLCValidateFolderFiles::PreCheck(const std::vector<std::string>& paths) {
    clear();
    for (const auto& path : paths) {
        std::string kind;
        if (!getFileXBRLType(NameOf(path), kind)) {
            continue;
        }
        const bool namesKind = kind != "-";
        // After a file without a kind, a second file of the form is already a mix, even if it
        // names no kind either. The early return leaves the other fields half filled, so DoCheck
        // has to test m_bMixed before them.
        if (m_nFileNameKind == 1 || (m_nFileNameKind == 2 && !namesKind)) {
            m_bMixed = true;
            return;
        }
        if (m_nFileNameKind == 0) {
            m_nFileNameKind = namesKind ? 2 : 1;
        }
        if (!namesKind) {
            continue;
        }
        if (std::find(m_vecXbrlType.begin(), m_vecXbrlType.end(), kind) != m_vecXbrlType.end()) {
            m_vecDuplicateXbrlType.push_back(kind);
        } else {
            m_vecXbrlType.push_back(kind);
            m_bExistSS = m_bExistSS || kind == "SS";
            m_bExistSE = m_bExistSE || kind == "SE";
            m_bExistSR = m_bExistSR || kind == "SR";
        }
    }
}

bool CLCValidateFolderFiles::DoCheck(const std::string& path) {
    const std::string name = NameOf(path);
    std::string kind;
    if (!getFileXBRLType(name, kind)) {
        Refuse("HCL9930E", true);
        return false;
    }
    if (m_bMixed) {
        Refuse("HCL9740E", false);
        return false;
    }
    // Refuses the files of a repeated kind, the first one included.
    if (std::find(m_vecDuplicateXbrlType.begin(), m_vecDuplicateXbrlType.end(), kind) !=
        m_vecDuplicateXbrlType.end()) {
        Refuse("HCL9130E", false);
        return false;
    }
    const bool isEquityKind = kind == "SS" || kind == "SE" || kind == "SR";
    // With SS and SE present the sum is 2 and both files are refused; SS alone gives 1.
    if (isEquityKind && int{m_bExistSS} + int{m_bExistSE} + int{m_bExistSR} >= 2) {
        Refuse("HCL8020E", false);
        return false;
    }
    if (!isValidateFileNameUsableChar(name)) {
        Refuse("HCL9060E", true);
        return false;
    }
    if (!isValidateFileNameLen(name)) {
        Refuse("HCL9660E", true);
        return false;
    }
    return true;
}
