#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CLCCsvFile.h"

// The common fields of one item row of a statement.
class CLCAccountItem {
public:
    CLCAccountItem() = default;
    virtual ~CLCAccountItem() = default;
    CLCAccountItem(const CLCAccountItem&) = default;
    CLCAccountItem& operator=(const CLCAccountItem&) = default;
    CLCAccountItem(CLCAccountItem&&) noexcept = default;
    CLCAccountItem& operator=(CLCAccountItem&&) noexcept = default;

    virtual void InitializeMember();
    // The base class reads nothing.
    virtual bool SetCsvData(const CLCCsvFile::Row* /*row*/, int /*lineNo*/) { return false; }

    int GetRowNo() const { return m_nRowNo; }
    const std::string& GetSubjectId() const { return m_strSubjectId; }
    const std::string& GetSubjectName() const { return m_strSubjectName; }
    const std::string& GetParentSbjId() const { return m_strParentSbjId; }
    std::string_view GetItemType() const { return m_strItemType; }
    bool IsAbstract() const { return m_bAbstract; }
    bool IsTuple() const { return m_bTuple; }
    bool IsInnerTupleItem() const { return m_bInnerTuple; }
    bool IsOriginalSubject() const { return m_bOriginalSubject; }
    void SetInnerTuple(bool inner) { m_bInnerTuple = inner; }
    // The value as the checks see it: an empty amount reads "0".
    const std::string& GetContent() const;

protected:
    int m_nRowNo = 0;
    std::string m_strSubjectId;
    std::string m_strSubjectName;
    std::string m_strParentSbjId;
    std::string m_strRawContent;
    std::string_view m_strItemType;  // one of the item types of CLCXbrlDefine.h, or empty
    bool m_bAbstract = false;
    bool m_bTuple = false;
    bool m_bInnerTuple = false;
    bool m_bOriginalSubject = false;
};
