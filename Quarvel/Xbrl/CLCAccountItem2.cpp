#include "CLCAccountItem2.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Copies a field into the statement's text. The fields are short: up to sixteen bytes are moved
// as two overlapping words (each within the field), which costs less than a call.
void CopyField(std::string_view field, char* to) {
    const char* from = field.data();
    const size_t size = field.size();
    const auto move = [&](size_t at, auto word) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        move(0, uint64_t{});
        move(size - 8, uint64_t{});
    } else if (size >= 4) {
        move(0, uint32_t{});
        move(size - 4, uint32_t{});
    } else if (size >= 2) {
        move(0, uint16_t{});
        move(size - 2, uint16_t{});
    } else if (size == 1) {
        to[0] = from[0];
    }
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
    : CLCAccountItem(other),
      m_nLayerNo(other.m_nLayerNo),
      m_pParentText(other.m_pParentText),
      m_codeListMatch(other.m_codeListMatch) {
    // Level by level with a work list instead of one call per level.
    std::vector<std::pair<const CLCAccountItem2*, CLCAccountItem2*>> pending{{&other, this}};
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
        CLCAccountItem2 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CLCAccountItem2 CLCAccountItem2::ShallowCopy() const {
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
            if (!child.m_listChildren2.empty() && !TryToPend(pending, child.m_listChildren2)) {
                child.DestroyChildrenInPlace();
            }
        }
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
    m_nRowNo = lineNo;
    if (row == nullptr || row->size() < 5) {
        return Fail(__LINE__, "CLCAccountItem2::SetCsvData", xbrl::kUnexpectedError);
    }
    const RowFields fields = RowFields::Of(*row);
    TextBuffer buffer(fields.TextSize());
    SetCsvData(fields, lineNo, CLCPublicFunction::DecimalPrefix(fields.layer), buffer);
    return true;
}

CLCAccountItem2::TextBuffer::TextBuffer(size_t bytes)
    : text(std::make_shared_for_overwrite<char[]>(bytes)), size(bytes) {}

CLCAccountItem2::RowFields CLCAccountItem2::RowFields::Of(const CLCCsvFile::Row& row) {
    return {row[0], row[1], row[2], row[3], row[4]};
}

void CLCAccountItem2::SetCsvData(const RowFields& fields, int lineNo, int layer,
                                 TextBuffer& buffer) {
    if (buffer.size < buffer.used || buffer.size - buffer.used < fields.TextSize()) {
        throw std::logic_error("no room for the item's texts");
    }
    const auto copy = [&buffer](std::string_view field) {
        char* at = buffer.text.get() + buffer.used;
        CopyField(field, at);
        buffer.used += field.size();
        return std::string_view(at, field.size());
    };
    m_nRowNo = lineNo;
    m_nLayerNo = layer;
    m_pText = buffer.text;
    m_pParentText.reset();
    m_strSubjectId = copy(fields.subjectId);
    m_strSubjectName = copy(fields.name);
    m_strParentSbjId = {};
    m_strRawContent = copy(fields.content);
    m_strItemType = ItemTypeOf(fields.typeCode);
    m_bAbstract = fields.typeCode == xbrl::TYPE_TITLE;
    m_bOriginalSubject = false;
    m_codeListMatch = {};
}

void CLCAccountItem2::SetParentSbjId(const CLCAccountItem2& parent) {
    m_strParentSbjId = parent.m_strSubjectId;
    if (parent.m_pText == m_pText) {
        m_pParentText.reset();
    } else {
        m_pParentText = parent.m_pText;
    }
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

bool CLCAccountItem2::getKamokuCode(std::string_view id, std::string& code) const {
    return CLCSubjectPatterns::SplitCompanySubjectId(id, code);
}

CLCAccountItem2::Completion CLCAccountItem2::CompleteFromCodeList(
    const std::string& kind, const CLCKamokuCodeListCSV& codeList, uint64_t listSerial,
    ElementLookup& lastElement) {
    const CLCKamokuCodeListCSV::Row* row = codeList.FindRow(kind, m_strSubjectId);
    m_codeListMatch = {listSerial, row, false};
    if (row == nullptr) {
        m_bOriginalSubject = true;
        if (m_strSubjectId.empty()) {
            return Completion::kDone;
        }
        std::string_view element;
        if (CLCSubjectPatterns::SplitCompanySubjectId(m_strSubjectId, element)) {
            if (!lastElement.done || lastElement.name != element) {
                lastElement.name = element;
                lastElement.known = codeList.FindRow(kind, element) != nullptr;
                lastElement.done = true;
            }
            m_codeListMatch.knownElement = lastElement.known;
        }
        if (!m_codeListMatch.knownElement) {
            CLCUtility::AddCsvErrorInfo(m_nRowNo, 5, "HCL9700E");
            return Completion::kFailed;
        }
        return Completion::kDone;
    }
    m_bOriginalSubject = false;
    if (row->size() < 8) {
        Fail(__LINE__, "CLCAccountItem2::SetAttrFromKamokuListProperty",
             xbrl::kUnexpectedException);
        return Completion::kBroken;
    }
    m_bTuple = (*row)[4] == "tuple";
    if (m_bTuple && m_strItemType == xbrl::kStringItemType) {
        m_strItemType = {};
    }
    return Completion::kDone;
}

bool CLCAccountItem2::SetAttrFromKamokuListProperty(const std::string& kind,
                                                    const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        const uint64_t listSerial = codeList.ListSerial(kind);
        ElementLookup lastElement;
        // Depth first in file order, with a work list instead of one call per level.
        std::vector<CLCAccountItem2*> pending{this};
        while (!pending.empty()) {
            CLCAccountItem2* item = pending.back();
            pending.pop_back();
            const Completion completion =
                item->CompleteFromCodeList(kind, codeList, listSerial, lastElement);
            if (completion != Completion::kDone) {
                result = false;
            }
            if (completion == Completion::kBroken) {
                continue;
            }
            const bool inside = item->m_bTuple || item->m_bInnerTuple;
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
