#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CLCAccountBookValidator.h"
#include "CLCCsvFile.h"

class CLCDOMParser;
class CLCFinancialStatementsCSV;

// Runs the structure checks of one statement file with one rule set per line type. The base
// class holds the rule sets and the header flags; CLCValidateMediator2 does the work.
class CLCValidateMediator {
public:
    using RowIterator = CLCCsvFile::RowIterator;

    CLCValidateMediator();
    virtual ~CLCValidateMediator() = default;
    CLCValidateMediator(const CLCValidateMediator&) = delete;
    CLCValidateMediator& operator=(const CLCValidateMediator&) = delete;

    virtual bool BuildValidItem(CLCDOMParser* /*parser*/) { return false; }
    virtual bool ConstructValidators() { return false; }
    virtual bool ExecFormatCheck(RowIterator /*first*/, RowIterator /*end*/) { return false; }
    virtual bool ExecLayerTypeCheck(const CLCCsvFile::Row& /*row*/, bool& /*titleExpected*/,
                                    int /*lineNo*/) {
        return false;
    }
    virtual bool ExecRequiredFormCheck(const CLCCsvFile::Row& /*row*/, int /*lineNo*/,
                                       bool& /*titleExpected*/) {
        return false;
    }
    virtual bool ExecSpecificCheck(RowIterator /*first*/, RowIterator /*end*/) { return false; }

    // The structure checks: the format pass, then the specific pass; true only when both ran
    // through and the error list is empty (rules that go on after failing leave entries).
    bool ExecCheck(const CLCFinancialStatementsCSV& csv);

protected:
    // A rule set is shared between files while none of its rules holds file state (nothing in
    // it changes while checking); a set that is to change is made a mediator's own first.
    using RuleSet = std::shared_ptr<CLCAccountBookValidator>;
    // The rule set without rules that every set starts as.
    static const RuleSet& EmptyRuleSet();
    // The set of the slot, made this mediator's own when another holds it too.
    static CLCAccountBookValidator& Own(RuleSet& slot);

    std::shared_ptr<CLCAccountBookValidator> m_pValidAllLineBasic;
    std::shared_ptr<CLCAccountBookValidator> m_pValidAllLineId;
    std::shared_ptr<CLCAccountBookValidator> m_pValidA;
    std::shared_ptr<CLCAccountBookValidator> m_pValidB;
    std::shared_ptr<CLCAccountBookValidator> m_pValidC;
    std::shared_ptr<CLCAccountBookValidator> m_pValidAccountItem;
    std::shared_ptr<CLCAccountBookValidator> m_pValidOriginalRoot;
    std::shared_ptr<CLCAccountBookValidator> m_pValidOriginalChildren;
    std::shared_ptr<CLCAccountBookValidator> m_pValidOriginalAccount;
    std::shared_ptr<CLCAccountBookValidator> m_pValidStandardRoot;
    std::shared_ptr<CLCAccountBookValidator> m_pValidStandardChildren;
    bool m_bExistB = false;
    bool m_bExistC1 = false;
    bool m_bExistC2 = false;
};
