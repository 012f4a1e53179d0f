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
    std::unique_ptr<CLCAccountBookValidator> m_pValidAllLineBasic;
    std::unique_ptr<CLCAccountBookValidator> m_pValidAllLineId;
    std::unique_ptr<CLCAccountBookValidator> m_pValidA;
    std::unique_ptr<CLCAccountBookValidator> m_pValidB;
    std::unique_ptr<CLCAccountBookValidator> m_pValidC;
    std::unique_ptr<CLCAccountBookValidator> m_pValidAccountItem;
    std::unique_ptr<CLCAccountBookValidator> m_pValidOriginalRoot;
    std::unique_ptr<CLCAccountBookValidator> m_pValidOriginalChildren;
    std::unique_ptr<CLCAccountBookValidator> m_pValidOriginalAccount;
    std::unique_ptr<CLCAccountBookValidator> m_pValidStandardRoot;
    std::unique_ptr<CLCAccountBookValidator> m_pValidStandardChildren;
    bool m_bExistB = false;
    bool m_bExistC1 = false;
    bool m_bExistC2 = false;
};
