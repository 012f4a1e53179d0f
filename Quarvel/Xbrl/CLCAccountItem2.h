#pragma once

#include <list>
#include <string>
#include <vector>

#include "CLCAccountItem.h"

class CLCKamokuCodeListCSV;

// An item row with its layer number and its subtree of child items.
//
// A statement's layers may climb one per line, so a subtree can be thousands of items deep:
// copying, destroying and walking a subtree never recurse (the stack stays flat at any depth),
// and moving one hands the children over without touching them.
class CLCAccountItem2 : public CLCAccountItem {
public:
    using Children = std::list<CLCAccountItem2>;

    CLCAccountItem2() = default;
    ~CLCAccountItem2() override;
    CLCAccountItem2(const CLCAccountItem2& other);
    CLCAccountItem2& operator=(const CLCAccountItem2& other);
    CLCAccountItem2(CLCAccountItem2&& other) noexcept = default;
    CLCAccountItem2& operator=(CLCAccountItem2&& other) noexcept = default;

    void InitializeMember() override;
    // Reads an item row (at least five columns; otherwise the generic error and false).
    bool SetCsvData(const CLCCsvFile::Row* row, int lineNo) override;
    // Appends a copy of the child (with its subtree); sets *added.
    bool SetChild(const CLCAccountItem2* child, bool* added);
    // The same, taking the child over instead of copying it.
    bool SetChild(CLCAccountItem2&& child, bool* added);
    // Hands the children over, leaving none.
    Children ReleaseChildren2() { return std::move(m_listChildren2); }
    Children GetChildrenClones2() const { return m_listChildren2; }
    Children::const_iterator GetChildrenBegin2() const { return m_listChildren2.begin(); }
    Children::const_iterator GetChildrenEnd2() const { return m_listChildren2.end(); }

    void SetLayerNo(int layer) { m_nLayerNo = layer; }
    int GetLayerNo() const { return m_nLayerNo; }
    void SetParentSbjId(const std::string& id) { m_strParentSbjId = id; }
    std::string GetRawContent() const { return m_strRawContent; }

    // The standard element name of a company subject ID (CLCSubjectPatterns).
    bool getKamokuCode(const std::string& id, std::string& code) const;
    bool getKamokuCode(std::string& code) const { return getKamokuCode(m_strSubjectId, code); }

    // Completes this item and its subtree from the code list of the statement's kind.
    bool SetAttrFromKamokuListProperty(const std::string& kind,
                                       const CLCKamokuCodeListCSV& codeList);

private:
    enum class Completion { kDone, kFailed, kBroken };
    // Completes this item alone; kBroken (the generic error) leaves its children as they are.
    Completion CompleteFromCodeList(const std::string& kind, const CLCKamokuCodeListCSV& codeList);
    // The item's own fields without its children.
    CLCAccountItem2 ShallowCopy() const;
    // Empties the subtree one item at a time.
    void DestroyChildren() noexcept;

    int m_nLayerNo = 0;
    Children m_listChildren2;
};
