#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CLCCsvFile.h"
#include "CLCXbrlDefine.h"

// The common fields of one item row of a statement. The texts view one text that every item of
// the file's statements shares and keeps alive: the items are made without a text apiece.
class CLCAccountItem {
public:
    CLCAccountItem() = default;
    virtual ~CLCAccountItem() = default;
    CLCAccountItem(const CLCAccountItem&) = default;
    CLCAccountItem& operator=(const CLCAccountItem&) = default;
    CLCAccountItem(CLCAccountItem&&) noexcept = default;
    CLCAccountItem& operator=(CLCAccountItem&&) noexcept = default;
    // An item whose texts view `text`; typeCode is column 3 of its row. Inline: every item row
    // makes one, and its texts are better handed over in registers.
    CLCAccountItem(int rowNo, const std::shared_ptr<const char[]>& text, std::string_view subjectId,
                   std::string_view name, std::string_view content, std::string_view typeCode)
        : m_nRowNo(rowNo),
          m_pText(text),
          m_strSubjectId(subjectId),
          m_strSubjectName(name),
          m_strRawContent(content),
          m_strItemType(ItemTypeOf(typeCode)),
          m_bAbstract(typeCode.size() == 1 && typeCode[0] == xbrl::TYPE_TITLE[0]) {}

    virtual void InitializeMember();
    // The base class reads nothing.
    virtual bool SetCsvData(const CLCCsvFile::Row* /*row*/, int /*lineNo*/) { return false; }

    int GetRowNo() const { return m_nRowNo; }
    std::string_view GetSubjectId() const { return m_strSubjectId; }
    std::string_view GetSubjectName() const { return m_strSubjectName; }
    std::string_view GetParentSbjId() const { return m_strParentSbjId; }
    std::string_view GetItemType() const { return m_strItemType; }
    bool IsAbstract() const { return m_bAbstract; }
    bool IsTuple() const { return m_bTuple; }
    bool IsInnerTupleItem() const { return m_bInnerTuple; }
    bool IsOriginalSubject() const { return m_bOriginalSubject; }
    void SetInnerTuple(bool inner) { m_bInnerTuple = inner; }
    // The value as the checks see it: an empty amount reads "0".
    std::string_view GetContent() const;

protected:
    // The item type of a type code; the codes are one character each.
    static std::string_view ItemTypeOf(std::string_view typeCode) {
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

    int m_nRowNo = 0;
    std::shared_ptr<const char[]> m_pText;  // what the texts below view
    std::string_view m_strSubjectId;
    std::string_view m_strSubjectName;
    std::string_view m_strParentSbjId;  // viewing the parent's text
    std::string_view m_strRawContent;
    std::string_view m_strItemType;  // one of the item types of CLCXbrlDefine.h, or empty
    bool m_bAbstract = false;
    bool m_bTuple = false;
    bool m_bInnerTuple = false;
    bool m_bOriginalSubject = false;
};
