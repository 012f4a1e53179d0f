/*
 * Builds the checking rules of one line type from the definition and runs them against a row.
 * Rules come from the parser or as copies from another validator, and run in the order they were
 * added.
 */
#include "CLCAccountBookValidator.h"

#include "CLCDOMParser.h"
#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

namespace {
constexpr const char* kSource = "Xbrl/CLCAccountBookValidator";
}

bool CLCAccountBookValidator::MakeValidItems(CLCDOMParser* parser, const std::string& itemId) {
    if (parser->MoveFirstChild() != 0) {
        return true;
    }
    bool result = true;
    do {
        if (parser->GetNodeName() != "valid") {
            // In a do-while loop this jumps to the condition, so the parser still moves on to the
            // next sibling.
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
    // The break after a failed rule also ends up here, so the parser is back on the `item` element
    // in both cases. Rules made before the failure stay in the list.
    parser->MoveParent();
    return result;
}

void CLCAccountBookValidator::AppendCopiesOf(const CLCAccountBookValidator& other) {
    m_vecValidItems.reserve(m_vecValidItems.size() + other.m_vecValidItems.size());
    for (const auto& rule : other.m_vecValidItems) {
        // Each validator owns its rules alone, hence a clone instead of a shared pointer.
        m_vecValidItems.push_back(rule->Clone());
    }
}

bool CLCAccountBookValidator::DoCheck(const CLCCsvFile::Row& row, int lineNo) {
    try {
        for (const auto& rule : m_vecValidItems) {
            if (!rule->DoCheckLine(row, lineNo)) {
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
