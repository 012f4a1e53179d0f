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

// Whether the kind's inline test reads the field at the rule's column.
bool ReadsField(CLCValidItem::Kind kind) {
    return kind != CLCValidItem::Kind::kOther && kind != CLCValidItem::Kind::kElementsCount;
}

// Whether the rule passes the row (its field at the rule's column, when the kind reads one),
// told here without a call for the kinds that every row meets; false lets the rule check the
// row itself (and report). Asks each rule's own test, so both ways answer alike.
[[gnu::always_inline]] inline bool PassesWithoutCall(CLCValidItem::Kind kind,
                                                     const CLCValidItem& rule,
                                                     const CLCCsvFile::Row& row,
                                                     std::string_view field) {
    using Kind = CLCValidItem::Kind;
    switch (kind) {
        case Kind::kElementsCount:
            return static_cast<const CLCValidElementsCount&>(rule).Passes(row);
        case Kind::kExist:
            return static_cast<const CLCValidExist&>(rule).Passes(field);
        case Kind::kNotExist:
            return CLCValidNotExist::Passes(field);
        case Kind::kLength:
            return static_cast<const CLCValidLength&>(rule).Passes(field);
        case Kind::kSelect:
            return static_cast<const CLCValidSelect&>(rule).Passes(field);
        case Kind::kCharType:
            return static_cast<const CLCValidCherType&>(rule).Passes(field);
        case Kind::kRange:
            return static_cast<const CLCValidRange&>(rule).Passes(field);
        case Kind::kOther:
            return false;
    }
    __builtin_unreachable();  // every kind is named above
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
    AppendStep(rule.get(), static_cast<size_t>(rule->GetTargetColumnIdx()), rule->GetKind());
    m_vecValidItems.push_back(std::move(rule));
}

void CLCAccountBookValidator::AppendStep(CLCValidItem* rule, size_t column,
                                         CLCValidItem::Kind kind) {
    const bool sharesField = !m_vecSteps.empty() && ReadsField(m_vecSteps.back().kind) &&
                             m_vecSteps.back().column == column;
    m_vecSteps.push_back(Step{rule, column, kind, ReadsField(kind) && !sharesField});
    m_nFieldsRead = std::max(m_nFieldsRead, FieldsRead(kind, column));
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
    m_vecSteps.reserve(m_vecSteps.size() + other.m_vecSteps.size());
    for (const Step& step : other.m_vecSteps) {
        AppendStep(step.rule, step.column, step.kind);
    }
}

template <bool kRowHoldsFields>
bool CLCAccountBookValidator::CheckRules(const CLCCsvFile::Row& row, int lineNo) const {
    std::string_view field;
    for (const Step& step : m_vecSteps) {
        if (step.fetchesField) {
            field = Field<kRowHoldsFields>(row, step.column);
        }
        if (!PassesWithoutCall(step.kind, *step.rule, row, field) &&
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
    std::string_view field;
    for (const Step& step : m_vecSteps) {
        if (step.fetchesField) {
            field = row[step.column];
        }
        if (!PassesWithoutCall(step.kind, *step.rule, row, field)) {  // false for kOther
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
