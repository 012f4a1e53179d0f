#include "CLCAccountItem.h"

#include "CLCXbrlDefine.h"

namespace {
std::string_view ItemTypeOf(std::string_view typeCode) {
    if (typeCode == xbrl::TYPE_MONETARY) {
        return xbrl::kMonetaryItemType;
    }
    if (typeCode == xbrl::TYPE_STRING || typeCode == xbrl::TYPE_TITLE) {
        return xbrl::kStringItemType;
    }
    return typeCode.empty() ? xbrl::kEmptyItemType : xbrl::kInvalidItemType;
}
}  // namespace

CLCAccountItem::CLCAccountItem(int rowNo, const std::shared_ptr<const char[]>& text,
                               std::string_view subjectId, std::string_view name,
                               std::string_view content, std::string_view typeCode)
    : m_nRowNo(rowNo),
      m_pText(text),
      m_strSubjectId(subjectId),
      m_strSubjectName(name),
      m_strRawContent(content),
      m_strItemType(ItemTypeOf(typeCode)),
      m_bAbstract(typeCode == xbrl::TYPE_TITLE) {}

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
    if (m_strRawContent.empty() && m_strItemType == xbrl::kMonetaryItemType) {
        return "0";
    }
    return m_strRawContent;
}
