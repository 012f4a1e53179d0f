#include "CLCAccountBookValidator.h"

#include <algorithm>
#include <limits>

#include "CLCDOMParser.h"
#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCValidCherType.h"
#include "CLCValidElementsCount.h"
#include "CLCValidExist.h"
#include "CLCValidLength.h"
#include "CLCValidNotExist.h"
#include "CLCValidRange.h"
#include "CLCValidSelect.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCAccountBookValidator";

// The tests below run for every rule of every row: they are kept inline.
template <bool kRowHoldsFields>
[[gnu::always_inline]] inline std::string_view Field(const CLCCsvFile::Row& row, size_t column) {
    if constexpr (kRowHoldsFields) {
        return row[column];
    } else {
        return CLCValidItem::FieldAt(row, static_cast<int>(column));
    }
}

template <typename Rule, bool kRowHoldsFields>
[[gnu::always_inline]] inline bool FieldPasses(const CLCValidItem& rule, const CLCCsvFile::Row& row,
                                               size_t column) {
    return static_cast<const Rule&>(rule).Passes(Field<kRowHoldsFields>(row, column));
}

// Whether the rule passes the row, told here without a call for the kinds that every row
// meets; false lets the rule check the row itself (and report). Asks each rule's own test, so
// both ways answer alike.
template <bool kRowHoldsFields>
[[gnu::always_inline]] inline bool PassesWithoutCall(CLCValidItem::Kind kind,
                                                     const CLCValidItem& rule,
                                                     const CLCCsvFile::Row& row, size_t column) {
    using Kind = CLCValidItem::Kind;
    switch (kind) {
        case Kind::kElementsCount:
            return static_cast<const CLCValidElementsCount&>(rule).Passes(row);
        case Kind::kExist:
            return FieldPasses<CLCValidExist, kRowHoldsFields>(rule, row, column);
        case Kind::kNotExist:
            return FieldPasses<CLCValidNotExist, kRowHoldsFields>(rule, row, column);
        case Kind::kLength:
            return FieldPasses<CLCValidLength, kRowHoldsFields>(rule, row, column);
        case Kind::kSelect:
            return FieldPasses<CLCValidSelect, kRowHoldsFields>(rule, row, column);
        case Kind::kCharType:
            return FieldPasses<CLCValidCherType, kRowHoldsFields>(rule, row, column);
        case Kind::kRange:
            return FieldPasses<CLCValidRange, kRowHoldsFields>(rule, row, column);
        case Kind::kOther:
            break;
    }
    return false;
}

// The fields a row needs for the rule's inline test to read its own: 0 for the kinds that read
// none or are not tested inline.
size_t FieldsRead(CLCValidItem::Kind kind, size_t column) {
    using Kind = CLCValidItem::Kind;
    if (kind == Kind::kOther || kind == Kind::kElementsCount) {
        return 0;
    }
    return column == std::numeric_limits<size_t>::max() ? column : column + 1;
}
}  // namespace

bool CLCAccountBookValidator::MakeValidItems(CLCDOMParser* parser, const std::string& itemId) {
    if (parser->MoveFirstChild() != 0) {
        return true;
    }
    bool result = true;
    do {
        if (parser->GetNodeName() != "valid") {
            continue;
        }
        auto rule = CLCValidItem::CreateValidItem(parser, itemId);
        if (!rule) {
            CLCUtility::AddOtherExceptionErrorInfo();
            CLCLog::OutputLog(kSource, __LINE__, "CLCAccountBookValidator::MakeValidItems",
                              xbrl::kUnexpectedError);
            result = false;
            break;
        }
        Append(std::move(rule));
    } while (parser->MoveNextSibling() == 0);
    parser->MoveParent();
    return result;
}

void CLCAccountBookValidator::Append(std::shared_ptr<CLCValidItem> rule) {
    // A negative index turns into one past any row, as FieldAt reads it.
    const auto column = static_cast<size_t>(rule->GetTargetColumnIdx());
    const Step step{rule.get(), column, rule->GetKind()};
    m_vecSteps.push_back(step);
    m_nFieldsRead = std::max(m_nFieldsRead, FieldsRead(step.kind, step.column));
    m_vecValidItems.push_back(std::move(rule));
}

bool CLCAccountBookValidator::HoldsFileState() const {
    return std::any_of(m_vecValidItems.begin(), m_vecValidItems.end(),
                       [](const auto& rule) { return rule->HoldsFileState(); });
}

void CLCAccountBookValidator::AppendCopiesOf(const CLCAccountBookValidator& other) {
    m_vecValidItems.reserve(m_vecValidItems.size() + other.m_vecValidItems.size());
    m_vecSteps.reserve(m_vecSteps.size() + other.m_vecSteps.size());
    for (const auto& rule : other.m_vecValidItems) {
        if (rule->HoldsFileState()) {
            Append(rule->Clone());
        } else {
            Append(rule);
        }
    }
}

void CLCAccountBookValidator::AppendRulesOf(const CLCAccountBookValidator& other) {
    m_vecValidItems.insert(m_vecValidItems.end(), other.m_vecValidItems.begin(),
                           other.m_vecValidItems.end());
    m_vecSteps.insert(m_vecSteps.end(), other.m_vecSteps.begin(), other.m_vecSteps.end());
    m_nFieldsRead = std::max(m_nFieldsRead, other.m_nFieldsRead);
}

template <bool kRowHoldsFields>
bool CLCAccountBookValidator::CheckRules(const CLCCsvFile::Row& row, int lineNo) const {
    for (const Step& step : m_vecSteps) {
        if (!PassesWithoutCall<kRowHoldsFields>(step.kind, *step.rule, row, step.column) &&
            !step.rule->DoCheckLine(row, lineNo)) {
            return false;
        }
    }
    return true;
}

bool CLCAccountBookValidator::PassesSilently(const CLCCsvFile::Row& row) const {
    if (row.size() < m_nFieldsRead) {
        return false;
    }
    for (const Step& step : m_vecSteps) {
        if (step.kind == CLCValidItem::Kind::kOther ||
            !PassesWithoutCall<true>(step.kind, *step.rule, row, step.column)) {
            return false;
        }
    }
    return true;
}

bool CLCAccountBookValidator::DoCheck(const CLCCsvFile::Row& row, int lineNo) {
    try {
        // Most rows hold every column the rules read: then no test asks for the bound.
        return row.size() >= m_nFieldsRead ? CheckRules<true>(row, lineNo)
                                           : CheckRules<false>(row, lineNo);
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSource, __LINE__, "CLCAccountBookValidator::DoCheck",
                          xbrl::kUnexpectedException);
        return false;
    }
}
