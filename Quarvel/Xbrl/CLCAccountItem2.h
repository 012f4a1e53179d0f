#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CLCAccountItem.h"
#include "CLCKamokuCodeListCSV.h"

// An item row with its layer number and its subtree of child items.
//
// A statement's layers may climb one per line, so a subtree can be thousands of items deep:
// copying, destroying and walking a subtree never recurse (the stack stays flat at any depth),
// and moving one hands the children over without touching them. Appending a child may move the
// earlier children (not their subtrees): the builder reserves room for all of them first.
class CLCAccountItem2 final : public CLCAccountItem {
public:
    using Children = std::vector<CLCAccountItem2>;

    // What completing the item found in the code list, for the checks that follow. Valid for a
    // code list whose ListSerial of the kind is listSerial; listSerial 0: not completed.
    struct CodeListMatch {
        uint64_t listSerial = 0;
        const CLCKamokuCodeListCSV::Row* row = nullptr;  // null: not a listed element name
        bool knownElement = false;  // no row, but the company subject's element name is listed
    };

    CLCAccountItem2() = default;
    // Inline, and the class final: a statement's items are destroyed by the thousand, most of
    // them leaves.
    ~CLCAccountItem2() override {
        if (!m_listChildren2.empty()) {
            DestroyChildren();
        }
    }
    CLCAccountItem2(const CLCAccountItem2& other);
    CLCAccountItem2& operator=(const CLCAccountItem2& other);
    CLCAccountItem2(CLCAccountItem2&& other) noexcept = default;
    CLCAccountItem2& operator=(CLCAccountItem2&& other) noexcept = default;

    void InitializeMember() override;
    // Reads an item row (at least five columns; otherwise the generic error and false).
    bool SetCsvData(const CLCCsvFile::Row* row, int lineNo) override;
    // The fields of an item row that an item reads.
    struct RowFields {
        std::string_view name;       // column 1
        std::string_view content;    // column 2
        std::string_view typeCode;   // column 3
        std::string_view layer;      // column 4
        std::string_view subjectId;  // column 5
        // Of a row of at least five columns.
        static RowFields Of(const CLCCsvFile::Row& row) {
            return {row[0], row[1], row[2], row[3], row[4]};
        }
    };
    // A copy of a reader's text, which items view at the offsets their fields have there: one
    // copy serves every item of a file, and the items keep it alive.
    struct SharedText {
        std::shared_ptr<const char[]> text;
        const char* source = nullptr;  // the reader's text that was copied
        size_t size = 0;
        // Copies the bytes from begin to end.
        static SharedText Copy(const char* begin, const char* end);
        // The copy of a field of the reader's text (std::logic_error for one outside it).
        std::string_view View(std::string_view field) const {
            const auto offset =
                reinterpret_cast<uintptr_t>(field.data()) - reinterpret_cast<uintptr_t>(source);
            if (offset > size || size - offset < field.size()) {
                throw std::logic_error("field outside the text");
            }
            return {text.get() + offset, field.size()};
        }
    };
    // An item of the fields, whose layer number has been read already; its texts view `text`,
    // which the fields lie in.
    // Inline: the builder makes one per item row.
    CLCAccountItem2(const RowFields& fields, int lineNo, int layer, const SharedText& text)
        : CLCAccountItem(lineNo, text.text, text.View(fields.subjectId), text.View(fields.name),
                         text.View(fields.content), fields.typeCode),
          m_nLayerNo(layer) {}
    // Appends a copy of the child (with its subtree); sets *added.
    bool SetChild(const CLCAccountItem2* child, bool* added);
    // The same, taking the child over instead of copying it.
    bool SetChild(CLCAccountItem2&& child, bool* added);
    // Appends a child made of the arguments (see the constructor) and returns it. Moves the
    // earlier children, not their subtrees.
    template <typename... Args>
    CLCAccountItem2& NewChild(Args&&... args) {
        return m_listChildren2.emplace_back(std::forward<Args>(args)...);
    }
    void ReserveChildren(size_t count) { m_listChildren2.reserve(count); }
    // Hands the children over, leaving none.
    Children ReleaseChildren2() { return std::move(m_listChildren2); }
    Children GetChildrenClones2() const { return m_listChildren2; }
    Children::const_iterator GetChildrenBegin2() const { return m_listChildren2.begin(); }
    Children::const_iterator GetChildrenEnd2() const { return m_listChildren2.end(); }

    void SetLayerNo(int layer) { m_nLayerNo = layer; }
    int GetLayerNo() const { return m_nLayerNo; }
    // Views the parent's subject ID (keeping the parent's text when it is not this item's).
    // Inline: the builder sets it on every child item.
    void SetParentSbjId(const CLCAccountItem2& parent) {
        m_strParentSbjId = parent.m_strSubjectId;
        if (parent.m_pText == m_pText) {
            m_pParentText.reset();
        } else {
            m_pParentText = parent.m_pText;
        }
    }
    std::string GetRawContent() const { return std::string(m_strRawContent); }
    const CodeListMatch& GetCodeListMatch() const { return m_codeListMatch; }

    // The standard element name of a company subject ID (CLCSubjectPatterns).
    bool getKamokuCode(std::string_view id, std::string& code) const;
    bool getKamokuCode(std::string& code) const { return getKamokuCode(m_strSubjectId, code); }

    // Completes this item and its subtree from the code list of the statement's kind.
    bool SetAttrFromKamokuListProperty(const std::string& kind,
                                       const CLCKamokuCodeListCSV& codeList);

private:
    enum class Completion { kDone, kFailed, kBroken };
    // The element name last looked up for a company subject and whether it is listed: the
    // company subjects of one section share it.
    struct ElementLookup {
        std::string_view name;  // viewing the text of the item it was met in
        bool known = false;
        bool done = false;
    };
    // Completes this item alone; kBroken (the generic error) leaves its children as they are.
    Completion CompleteFromCodeList(const CLCKamokuCodeListCSV::KindIndex* list,
                                    uint64_t listSerial, ElementLookup& lastElement);
    // The item's own fields without its children.
    CLCAccountItem2 ShallowCopy() const;
    // Empties the subtree without recursion.
    void DestroyChildren() noexcept;
    // Moves the children onto the work list; false (children untouched) without the memory.
    static bool TryToPend(std::vector<Children>& pending, Children& children) noexcept;
    // Empties the subtree without recursion and without memory, in time of its size by depth.
    void DestroyChildrenInPlace() noexcept;

    int m_nLayerNo = 0;
    std::shared_ptr<const char[]> m_pParentText;  // null: the parent shares m_pText
    CodeListMatch m_codeListMatch;
    Children m_listChildren2;
};
