/*
 * Resets an item row's common fields and gives its value in the form the checks read.
 */
#include "CLCAccountItem.h"

#include "CLCXbrlDefine.h"

void CLCAccountItem::InitializeMember() {
    m_nRowNo = 0;
    m_strSubjectId.clear();
    m_strSubjectName.clear();
    m_strParentSbjId.clear();
    m_strRawContent.clear();
    m_strItemType = {};
    m_bAbstract = false;
    m_bTuple = false;
    m_bInnerTuple = false;
    m_bOriginalSubject = false;
}

const std::string& CLCAccountItem::GetContent() const {
    // Static, because the returned reference must outlive the call.
    static const std::string kZero = "0";
    if (m_strRawContent.empty() && m_strItemType == xbrl::kMonetaryItemType) {
        return kZero;
    }
    return m_strRawContent;
}
