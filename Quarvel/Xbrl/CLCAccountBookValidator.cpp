#include "CLCAccountBookValidator.h"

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

template <typename Rule>
bool FieldPasses(const CLCValidItem& rule, const CLCCsvFile::Row& row) {
    return static_cast<const Rule&>(rule).Passes(
        CLCValidItem::FieldAt(row, rule.GetTargetColumnIdx()));
}

// Whether the rule passes the row, told here without a call for the kinds that every row
// meets; false lets the rule check the row itself (and report). Asks each rule's own test, so
// both ways answer alike.
inline bool PassesWithoutCall(const CLCValidItem& rule, const CLCCsvFile::Row& row) {
    using Kind = CLCValidItem::Kind;
    switch (rule.GetKind()) {
        case Kind::kElementsCount:
            return static_cast<const CLCValidElementsCount&>(rule).Passes(row);
        case Kind::kExist:
            return FieldPasses<CLCValidExist>(rule, row);
        case Kind::kNotExist:
            return FieldPasses<CLCValidNotExist>(rule, row);
        case Kind::kLength:
            return FieldPasses<CLCValidLength>(rule, row);
        case Kind::kSelect:
            return FieldPasses<CLCValidSelect>(rule, row);
        case Kind::kCharType:
            return FieldPasses<CLCValidCherType>(rule, row);
        case Kind::kRange:
            return FieldPasses<CLCValidRange>(rule, row);
        case Kind::kOther:
            break;
    }
    return false;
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
        m_vecValidItems.push_back(std::move(rule));
    } while (parser->MoveNextSibling() == 0);
    parser->MoveParent();
    return result;
}

void CLCAccountBookValidator::AppendCopiesOf(const CLCAccountBookValidator& other) {
    m_vecValidItems.reserve(m_vecValidItems.size() + other.m_vecValidItems.size());
    for (const auto& rule : other.m_vecValidItems) {
        if (rule->HoldsFileState()) {
            m_vecValidItems.push_back(rule->Clone());
        } else {
            m_vecValidItems.push_back(rule);
        }
    }
}

void CLCAccountBookValidator::AppendRulesOf(const CLCAccountBookValidator& other) {
    m_vecValidItems.insert(m_vecValidItems.end(), other.m_vecValidItems.begin(),
                           other.m_vecValidItems.end());
}

bool CLCAccountBookValidator::DoCheck(const CLCCsvFile::Row& row, int lineNo) {
    try {
        for (const auto& rule : m_vecValidItems) {
            if (!PassesWithoutCall(*rule, row) && !rule->DoCheckLine(row, lineNo)) {
                return false;
            }
        }
        return true;
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog(kSource, __LINE__, "CLCAccountBookValidator::DoCheck",
                          xbrl::kUnexpectedException);
        return false;
    }
}
