/*
 * Resets the common fields of a statement item and supplies its value for the checks.
 */
#include "CLCAccountItem.h"

#include "CLCXbrlDefine.h"

void CLCAccountItem::InitializeMember() {
    m_nRowNo = 0;
    m_pText.reset();
    m_strSubjectId = {};
    m_strSubjectName = {};
    m_strParentSbjId = {};
    m_strRawContent = {};
    m_strItemType = {};
    m_bAbstract = false;
    m_bTuple = false;
    m_bInnerTuple = false;
    m_bOriginalSubject = false;
}

std::string_view CLCAccountItem::GetContent() const {
    // Other item types keep their empty text, so a missing string stays recognizable.
    if (m_strRawContent.empty() && m_strItemType == xbrl::kMonetaryItemType) {
        return "0";
    }
    return m_strRawContent;
}
