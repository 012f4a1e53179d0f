#include "CLCAccountItem2.h"

#include <cstdlib>

#include "CLCKamokuCodeListCSV.h"
#include "CLCLog.h"
#include "CLCSubjectPatterns.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCAccountItem2";

bool Fail(int64_t line, const char* function, const char* message) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, message);
    return false;
}

std::string ItemTypeOf(const std::string& typeCode) {
    if (typeCode == xbrl::TYPE_MONETARY) {
        return xbrl::kMonetaryItemType;
    }
    if (typeCode == xbrl::TYPE_STRING || typeCode == xbrl::TYPE_TITLE) {
        return xbrl::kStringItemType;
    }
    return typeCode.empty() ? xbrl::kEmptyItemType : xbrl::kInvalidItemType;
}
}  // namespace

void CLCAccountItem2::InitializeMember() {
    CLCAccountItem::InitializeMember();
    m_nLayerNo = 0;
    m_listChildren2.clear();
}

bool CLCAccountItem2::SetCsvData(const std::vector<std::string>* row, int lineNo) {
    m_nRowNo = lineNo;
    if (row == nullptr || row->size() < 5) {
        return Fail(__LINE__, "CLCAccountItem2::SetCsvData", xbrl::kUnexpectedError);
    }
    const auto& columns = *row;
    m_nLayerNo = std::atoi(columns[3].c_str());
    m_strSubjectId = columns[4];
    m_strSubjectName = columns[0];
    m_strParentSbjId.clear();
    m_strRawContent = columns[1];
    m_strItemType = ItemTypeOf(columns[2]);
    m_bAbstract = columns[2] == xbrl::TYPE_TITLE;
    m_bOriginalSubject = false;
    return true;
}

bool CLCAccountItem2::SetChild(const CLCAccountItem2* child, bool* added) {
    m_listChildren2.push_back(*child);
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

bool CLCAccountItem2::SetChild(CLCAccountItem2&& child, bool* added) {
    m_listChildren2.push_back(std::move(child));
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

bool CLCAccountItem2::getKamokuCode(const std::string& id, std::string& code) const {
    return CLCSubjectPatterns::SplitCompanySubjectId(id, code);
}

bool CLCAccountItem2::SetAttrFromKamokuListProperty(const std::string& kind,
                                                    const CLCKamokuCodeListCSV& codeList) {
    constexpr const char* kFunction = "CLCAccountItem2::SetAttrFromKamokuListProperty";
    try {
        bool result = true;
        const CLCCsvFile::Row* row = codeList.FindRow(kind, m_strSubjectId);
        if (row == nullptr) {
            m_bOriginalSubject = true;
            std::string code;
            if (!m_strSubjectId.empty() &&
                !(getKamokuCode(code) && codeList.FindRow(kind, code) != nullptr)) {
                CLCUtility::AddCsvErrorInfo(m_nRowNo, 5, "HCL9700E");
                result = false;
            }
        } else {
            m_bOriginalSubject = false;
            if (row->size() < 8) {
                return Fail(__LINE__, kFunction, xbrl::kUnexpectedException);
            }
            m_bTuple = (*row)[4] == "tuple";
            if (m_bTuple && m_strItemType == xbrl::kStringItemType) {
                m_strItemType.clear();
            }
        }
        for (auto& child : m_listChildren2) {
            child.SetInnerTuple(m_bTuple || m_bInnerTuple);
            if (!child.SetAttrFromKamokuListProperty(kind, codeList)) {
                result = false;
            }
        }
        return result;
    } catch (...) {
        return Fail(__LINE__, kFunction, xbrl::kUnexpectedException);
    }
}
