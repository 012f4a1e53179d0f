/*
 * Keeps a statement item together with the tree of its children, and completes it from the code
 * list. Copying, destroying and completing a tree all use a work list instead of recursion, so the
 * depth of the layers does not use up the call stack. The texts are views into a shared copy that
 * the items keep alive, so copying an item copies no text. Completion looks up each item's subject
 * ID, falls back to the element name inside a company's own ID, and hands the tuple state down
 * from parent to child.
 */
#include "CLCAccountItem2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CLCKamokuCodeListCSV.h"
#include "CLCLog.h"
#include "CLCPublicFunction.h"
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

// Equal texts. Element names are short: up to sixteen bytes are compared as two overlapping
// words (each within the texts), which costs less than a call.
bool SameText(std::string_view a, std::string_view b) {
    const size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    // The second argument only gives the word type. The bytes go through memcpy because the texts
    // need not be aligned for such a word.
    const auto same = [&](size_t at, auto word) {
        auto other = word;
        std::memcpy(&word, a.data() + at, sizeof word);
        std::memcpy(&other, b.data() + at, sizeof other);
        return word == other;
    };
    if (size > 16) {
        return a == b;
    }
    if (size >= 8) {
        // For 11 bytes this compares bytes 0 to 7 and 3 to 10: the overlap is compared twice, but
        // nothing outside the text is read.
        return same(0, uint64_t{}) && same(size - 8, uint64_t{});
    }
    if (size >= 4) {
        return same(0, uint32_t{}) && same(size - 4, uint32_t{});
    }
    return a == b;
}

// Whether id is a company subject ID of the element name, which holds no hyphen (it was split
// off an ID): then the ID's first hyphen follows it. Cheaper than splitting the ID, and the
// company subjects of a section share their element name.
bool IsCompanySubjectIdOf(std::string_view id, std::string_view element) {
    const size_t size = element.size();
    // The length test comes first because it keeps id[size] and the suffix within the ID.
    return id.size() > size && id[size] == '-' && SameText(id.substr(0, size), element) &&
           CLCSubjectPatterns::IsCompanySubjectSuffix(id.substr(size + 1));
}
}  // namespace

CLCAccountItem2::CLCAccountItem2(const CLCAccountItem2& other)
    : CLCAccountItem(other),
      m_nLayerNo(other.m_nLayerNo),
      m_pParentText(other.m_pParentText),
      m_codeListMatch(other.m_codeListMatch) {
    // Level by level with a work list instead of one call per level.
    std::vector<std::pair<const CLCAccountItem2*, CLCAccountItem2*>> pending{{&other, this}};
    // Each round copies one list of children without their subtrees, then queues those that have
    // children. The queued pointers stay good because a target list is filled completely before
    // any pointer into it is taken and does not grow afterwards.
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        const Children& from = source->m_listChildren2;
        Children& to = target->m_listChildren2;
        to.reserve(from.size());  // the targets below stay where they are
        for (const CLCAccountItem2& child : from) {
            to.push_back(child.ShallowCopy());
        }
        for (size_t i = 0; i < from.size(); ++i) {
            if (!from[i].m_listChildren2.empty()) {
                pending.emplace_back(&from[i], &to[i]);
            }
        }
    }
}

CLCAccountItem2& CLCAccountItem2::operator=(const CLCAccountItem2& other) {
    if (this != &other) {
        // The copy is complete before this item changes, so a copy that throws leaves it as it
        // was, and other may even lie in this item's own subtree.
        CLCAccountItem2 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CLCAccountItem2 CLCAccountItem2::ShallowCopy() const {
    // The children are left out on purpose: copying them here would bring back the recursion that
    // the copy constructor avoids.
    CLCAccountItem2 copy;
    static_cast<CLCAccountItem&>(copy) = static_cast<const CLCAccountItem&>(*this);
    copy.m_nLayerNo = m_nLayerNo;
    copy.m_pParentText = m_pParentText;
    copy.m_codeListMatch = m_codeListMatch;
    return copy;
}

void CLCAccountItem2::DestroyChildren() noexcept {
    if (m_listChildren2.empty()) {
        return;
    }
    // Each item's children are taken out before the item goes, so no item ever destroys a
    // subtree of its own.
    std::vector<Children> pending;
    Children children = std::move(m_listChildren2);
    m_listChildren2.clear();
    while (true) {
        for (CLCAccountItem2& child : children) {
            // If the list cannot be queued for lack of memory, the child's subtree is taken apart
            // on the spot.
            if (!child.m_listChildren2.empty() && !TryToPend(pending, child.m_listChildren2)) {
                child.DestroyChildrenInPlace();
            }
        }
        // By now these items have no children left, so clearing the list goes no deeper than one
        // level.
        children.clear();
        if (pending.empty()) {
            return;
        }
        children = std::move(pending.back());
        pending.pop_back();
    }
}

bool CLCAccountItem2::TryToPend(std::vector<Children>& pending, Children& children) noexcept {
    try {
        pending.push_back(std::move(children));  // untouched when the push fails
        children.clear();
        return true;
    } catch (...) {
        return false;
    }
}

// Needs no memory but more time, as each pass walks down from this item again: a single chain of
// four levels takes 3, 2, 1 and then 0 steps down.
void CLCAccountItem2::DestroyChildrenInPlace() noexcept {
    // Without memory for a work list: the last leaf along the last children goes, one at a time.
    while (!m_listChildren2.empty()) {
        CLCAccountItem2* parent = this;
        while (!parent->m_listChildren2.back().m_listChildren2.empty()) {
            parent = &parent->m_listChildren2.back();
        }
        parent->m_listChildren2.pop_back();
    }
}

void CLCAccountItem2::InitializeMember() {
    CLCAccountItem::InitializeMember();
    m_nLayerNo = 0;
    m_pParentText.reset();
    m_codeListMatch = {};
    DestroyChildren();
}

bool CLCAccountItem2::SetCsvData(const CLCCsvFile::Row* row, int lineNo) {
    // Set even for a row that is refused, whose other fields then keep their earlier values.
    m_nRowNo = lineNo;
    if (row == nullptr || row->size() < 5) {
        return Fail(__LINE__, "CLCAccountItem2::SetCsvData", xbrl::kUnexpectedError);
    }
    const RowFields fields = RowFields::Of(*row);
    // A text of its own, spanning the fields it keeps.
    const char* begin = fields.name.data();
    const char* end = fields.name.data() + fields.name.size();
    // Fields at offsets 4 to 9, 12 to 15 and 20 to 26 lead to one copy of bytes 4 to 26. The bytes
    // between them are copied too, so the three fields must lie in one buffer.
    for (const std::string_view field : {fields.content, fields.subjectId}) {
        begin = std::min(begin, field.data(), std::less<>());
        end = std::max(end, field.data() + field.size(), std::less<>());
    }
    const CLCAccountItem2 read(fields, lineNo, CLCPublicFunction::DecimalPrefix(fields.layer),
                               SharedText::Copy(begin, end));
    // The tuple marks and the children stay as they are.
    const bool tuple = m_bTuple;
    const bool innerTuple = m_bInnerTuple;
    // Overwrites every base field, hence the saved tuple marks. The shared text stays alive
    // through this item after read is gone.
    static_cast<CLCAccountItem&>(*this) = static_cast<const CLCAccountItem&>(read);
    m_bTuple = tuple;
    m_bInnerTuple = innerTuple;
    m_nLayerNo = read.m_nLayerNo;
    m_pParentText.reset();
    // The old match belonged to the previous subject ID.
    m_codeListMatch = {};
    return true;
}

CLCAccountItem2::SharedText CLCAccountItem2::SharedText::Copy(const char* begin, const char* end) {
    const auto size = static_cast<size_t>(end - begin);
    // The bytes are left uninitialized because the copy below fills all of them.
    std::shared_ptr<char[]> text = std::make_shared_for_overwrite<char[]>(size);
    // An empty range may come with null pointers, which memcpy does not accept even for size 0.
    if (size != 0) {
        std::memcpy(text.get(), begin, size);
    }
    // The source start goes along with the copy: a field's distance from it is also its place in
    // the copy.
    return {std::move(text), begin, size};
}

// Copies the child with its whole subtree; child must not be null, while added may be. Growing the
// list can move earlier children, so pointers to them should not be kept across a call.
bool CLCAccountItem2::SetChild(const CLCAccountItem2* child, bool* added) {
    m_listChildren2.push_back(*child);
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

// Takes over the child's subtree instead of copying it.
bool CLCAccountItem2::SetChild(CLCAccountItem2&& child, bool* added) {
    m_listChildren2.push_back(std::move(child));
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

bool CLCAccountItem2::getKamokuCode(std::string_view id, std::string& code) const {
    return CLCSubjectPatterns::SplitCompanySubjectId(id, code);
}

// Completes this item alone; the caller walks the tree. kFailed means an unknown subject whose
// children are still visited, kBroken an unusable list row whose children are not.
CLCAccountItem2::Completion CLCAccountItem2::CompleteFromCodeList(
    const CLCKamokuCodeListCSV::KindIndex* list, uint64_t listSerial, ElementLookup& lastElement) {
    const CLCKamokuCodeListCSV::Row* row = CLCKamokuCodeListCSV::FindRow(list, m_strSubjectId);
    // A miss is recorded as well, with a null row. A found row is only pointed to, so it stays in
    // the code list's ownership.
    m_codeListMatch = {listSerial, row, false};
    if (row == nullptr) {
        m_bOriginalSubject = true;
        // An empty ID counts as an original subject but is no error here.
        if (m_strSubjectId.empty()) {
            return Completion::kDone;
        }
        std::string_view element;
        // Neighbouring company subjects with the same element name reuse the last answer, known or
        // not, and save a lookup in the list.
        if (lastElement.done && IsCompanySubjectIdOf(m_strSubjectId, lastElement.name)) {
            m_codeListMatch.knownElement = lastElement.known;
        } else if (CLCSubjectPatterns::SplitCompanySubjectId(m_strSubjectId, element)) {
            lastElement.name = element;
            lastElement.known = CLCKamokuCodeListCSV::FindRow(list, element) != nullptr;
            lastElement.done = true;
            m_codeListMatch.knownElement = lastElement.known;
        }
        // Also reached when the ID cannot be split, as the mark is still false from the assignment
        // above.
        if (!m_codeListMatch.knownElement) {
            CLCUtility::AddCsvErrorInfo(m_nRowNo, 5, "HCL9700E");
            return Completion::kFailed;
        }
        return Completion::kDone;
    }
    m_bOriginalSubject = false;
    // Checked before column 5 is read; a shorter row leaves the tuple mark unchanged.
    if (row->size() < 8) {
        Fail(__LINE__, "CLCAccountItem2::SetAttrFromKamokuListProperty",
             xbrl::kUnexpectedException);
        return Completion::kBroken;
    }
    m_bTuple = (*row)[4] == "tuple";
    // A tuple keeps no string type; its other item types stay as they are.
    if (m_bTuple && m_strItemType == xbrl::kStringItemType) {
        m_strItemType = {};
    }
    return Completion::kDone;
}

// Errors do not stop the walk, so one call reports the failures of the whole tree.
bool CLCAccountItem2::SetAttrFromKamokuListProperty(const std::string& kind,
                                                    const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        const uint64_t listSerial = codeList.ListSerial(kind);
        const CLCKamokuCodeListCSV::KindIndex* list = codeList.FindKind(kind);
        ElementLookup lastElement;
        // Depth first in file order, with a work list instead of one call per level.
        std::vector<CLCAccountItem2*> pending{this};
        while (!pending.empty()) {
            CLCAccountItem2* item = pending.back();
            pending.pop_back();
            const Completion completion = item->CompleteFromCodeList(list, listSerial, lastElement);
            if (completion != Completion::kDone) {
                result = false;
            }
            if (completion == Completion::kBroken) {
                continue;
            }
            // The parent is completed first because its tuple mark decides this value. Once true
            // it passes down through all levels below.
            const bool inside = item->m_bTuple || item->m_bInnerTuple;
            // The last entry is taken first, so children 1, 2, 3 are queued as 3, 2, 1, and child
            // 1 is finished with its subtree before child 2.
            for (auto child = item->m_listChildren2.rbegin(); child != item->m_listChildren2.rend();
                 ++child) {
                child->SetInnerTuple(inside);
                pending.push_back(&*child);
            }
        }
        return result;
    } catch (...) {
        return Fail(__LINE__, "CLCAccountItem2::SetAttrFromKamokuListProperty",
                    xbrl::kUnexpectedException);
    }
}
