#include "CLCAccountItem.h"

#include "CLCXbrlDefine.h"

void CLCAccountItem::InitializeMember() {
    m_nRowNo = 0;
    m_strSubjectId.clear();
    m_strSubjectName.clear();
    m_strParentSbjId.clear();
    m_strRawContent.clear();
    m_strItemType.clear();
    m_bAbstract = false;
    m_bTuple = false;
    m_bInnerTuple = false;
    m_bOriginalSubject = false;
}

std::string CLCAccountItem::GetContent() const {
    if (m_strRawContent.empty() && m_strItemType == xbrl::kMonetaryItemType) {
        return "0";
    }
    return m_strRawContent;
}
