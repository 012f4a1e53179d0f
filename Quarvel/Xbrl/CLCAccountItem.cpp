#include "CLCAccountItem.h"

#include "CLCXbrlDefine.h"

namespace {
// The type codes are one character each (CLCXbrlDefine.h); every item row's is read.
std::string_view ItemTypeOf(std::string_view typeCode) {
    static_assert(xbrl::TYPE_MONETARY[1] == 0 && xbrl::TYPE_STRING[1] == 0 &&
                  xbrl::TYPE_TITLE[1] == 0);
    if (typeCode.size() == 1) {
        if (typeCode[0] == xbrl::TYPE_MONETARY[0]) {
            return xbrl::kMonetaryItemType;
        }
        if (typeCode[0] == xbrl::TYPE_STRING[0] || typeCode[0] == xbrl::TYPE_TITLE[0]) {
            return xbrl::kStringItemType;
        }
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
      m_bAbstract(typeCode.size() == 1 && typeCode[0] == xbrl::TYPE_TITLE[0]) {}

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
