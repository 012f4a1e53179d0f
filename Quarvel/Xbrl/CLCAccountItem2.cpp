/*
 * Reads one statement row into an item, manages the item's subtree of children and completes that
 * tree from the code list. SetCsvData must run before SetAttrFromKamokuListProperty, which looks
 * items up by the subject ID and reports errors by the row number stored there. Details of a
 * failure go to the shared error list; the bool results only say that something failed.
 */
#include "CLCAccountItem2.h"

#include <cstdlib>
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

// Returns false in every case, so a caller reports and returns in one statement; the caller passes
// its own __LINE__, so the log names the failing check.
bool Fail(int64_t line, const char* function, const char* message) {
    CLCUtility::AddOtherExceptionErrorInfo();
    CLCLog::OutputLog(kSource, line, function, message);
    return false;
}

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

CLCAccountItem2::~CLCAccountItem2() {
    DestroyChildren();
}

CLCAccountItem2::CLCAccountItem2(const CLCAccountItem2& other)
    : CLCAccountItem(other), m_nLayerNo(other.m_nLayerNo) {
    // Level by level with a work list instead of one call per level.
    std::vector<std::pair<const CLCAccountItem2*, CLCAccountItem2*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        for (const CLCAccountItem2& child : source->m_listChildren2) {
            target->m_listChildren2.push_back(child.ShallowCopy());
            // List elements never move, so the pointers queued here stay valid while more children
            // are appended.
            pending.emplace_back(&child, &target->m_listChildren2.back());
        }
    }
}

CLCAccountItem2& CLCAccountItem2::operator=(const CLCAccountItem2& other) {
    if (this != &other) {
        // The copy is finished first: other may sit in this item's own subtree, and a failed
        // allocation leaves this item unchanged.
        CLCAccountItem2 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CLCAccountItem2 CLCAccountItem2::ShallowCopy() const {
    CLCAccountItem2 copy;
    static_cast<CLCAccountItem&>(copy) = static_cast<const CLCAccountItem&>(*this);
    copy.m_nLayerNo = m_nLayerNo;
    return copy;
}

void CLCAccountItem2::DestroyChildren() noexcept {
    // Every descendant is moved up into one flat list before it goes, so no item ever destroys
    // a subtree of its own.
    Children pending;
    pending.splice(pending.end(), m_listChildren2);
    while (!pending.empty()) {
        // With children B and C, and D under B, the list goes from B C to B C D, and B is
        // childless when popped. Splicing allocates nothing, which suits noexcept.
        pending.splice(pending.end(), pending.front().m_listChildren2);
        pending.pop_front();
    }
}

void CLCAccountItem2::InitializeMember() {
    CLCAccountItem::InitializeMember();
    m_nLayerNo = 0;
    DestroyChildren();
}

bool CLCAccountItem2::SetCsvData(const CLCCsvFile::Row* row, int lineNo) {
    m_nRowNo = lineNo;
    if (row == nullptr || row->size() < 5) {
        return Fail(__LINE__, "CLCAccountItem2::SetCsvData", xbrl::kUnexpectedError);
    }
    const auto& columns = *row;
    m_nLayerNo = CLCPublicFunction::DecimalPrefix(columns[3]);
    m_strSubjectId = columns[4];
    m_strSubjectName = columns[0];
    m_strParentSbjId.clear();
    m_strRawContent = columns[1];
    m_strItemType = ItemTypeOf(columns[2]);
    m_bAbstract = columns[2] == xbrl::TYPE_TITLE;
    m_bOriginalSubject = false;
    return true;
}

bool CLCAccountItem2::SetChild(const CLCAccountItem2* child, bool* added) {
    m_listChildren2.push_back(*child);
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

bool CLCAccountItem2::SetChild(CLCAccountItem2&& child, bool* added) {
    m_listChildren2.push_back(std::move(child));
    if (added != nullptr) {
        *added = true;
    }
    return true;
}

bool CLCAccountItem2::getKamokuCode(const std::string& id, std::string& code) const {
    return CLCSubjectPatterns::SplitCompanySubjectId(id, code);
}

CLCAccountItem2::Completion CLCAccountItem2::CompleteFromCodeList(
    const std::string& kind, const CLCKamokuCodeListCSV& codeList) {
    const CLCKamokuCodeListCSV::Row* row = codeList.FindRow(kind, m_strSubjectId);
    if (row == nullptr) {
        m_bOriginalSubject = true;
        std::string code;
        // An ID missing from the list passes when it is empty, or when it splits into a standard
        // code the list does have.
        if (!m_strSubjectId.empty() &&
            !(getKamokuCode(code) && codeList.FindRow(kind, code) != nullptr)) {
            // Column 5 counts from one: it is the ID that SetCsvData took from columns[4].
            CLCUtility::AddCsvErrorInfo(m_nRowNo, 5, "HCL9700E");
            return Completion::kFailed;
        }
        return Completion::kDone;
    }
    m_bOriginalSubject = false;
    // MakeMap accepts rows of six or seven columns when column index 5 is empty, so the width is
    // checked again here.
    if (row->size() < 8) {
        Fail(__LINE__, "CLCAccountItem2::SetAttrFromKamokuListProperty",
             xbrl::kUnexpectedException);
        return Completion::kBroken;
    }
    m_bTuple = (*row)[4] == "tuple";
    // A tuple row typed as string or title ends with no item type; a monetary one keeps its type.
    if (m_bTuple && m_strItemType == xbrl::kStringItemType) {
        m_strItemType = {};
    }
    return Completion::kDone;
}

bool CLCAccountItem2::SetAttrFromKamokuListProperty(const std::string& kind,
                                                    const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        // Depth first in file order, with a work list instead of one call per level.
        std::vector<CLCAccountItem2*> pending{this};
        while (!pending.empty()) {
            CLCAccountItem2* item = pending.back();
            pending.pop_back();
            const Completion completion = item->CompleteFromCodeList(kind, codeList);
            if (completion != Completion::kDone) {
                // The walk goes on after a failure, so one pass reports the errors of other items
                // too.
                result = false;
            }
            if (completion == Completion::kBroken) {
                continue;
            }
            // Read after completion, which may have changed m_bTuple. Under a tuple T with child A
            // and grandchild B, A is inside through T and B through A.
            const bool inside = item->m_bTuple || item->m_bInnerTuple;
            // Pushed last to first, so the first child is popped first and its subtree is done
            // before its siblings.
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
