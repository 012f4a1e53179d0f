#include "CLCValidateMediator.h"

#include <atomic>

#include "CLCFinancialStatementsCSV.h"
#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

CLCValidateMediator::CLCValidateMediator()
    : m_pValidAllLineBasic(EmptyRuleSet()),
      m_pValidAllLineId(EmptyRuleSet()),
      m_pValidA(EmptyRuleSet()),
      m_pValidB(EmptyRuleSet()),
      m_pValidC(EmptyRuleSet()),
      m_pValidAccountItem(EmptyRuleSet()),
      m_pValidOriginalRoot(EmptyRuleSet()),
      m_pValidOriginalChildren(EmptyRuleSet()),
      m_pValidOriginalAccount(EmptyRuleSet()),
      m_pValidStandardRoot(EmptyRuleSet()),
      m_pValidStandardChildren(EmptyRuleSet()) {}

const CLCValidateMediator::RuleSet& CLCValidateMediator::EmptyRuleSet() {
    // Never destroyed: a check may still run while the process exits.
    static const RuleSet* empty = new RuleSet(std::make_shared<CLCAccountBookValidator>());
    return *empty;
}

CLCAccountBookValidator& CLCValidateMediator::Own(RuleSet& slot) {
    // Held by this slot alone, the set can be held by no other: nothing can share it meanwhile.
    if (slot.use_count() != 1) {
        auto own = std::make_shared<CLCAccountBookValidator>();
        own->AppendCopiesOf(*slot);
        slot = std::move(own);
    }
    // Whoever held the set before let it go before it changes here.
    std::atomic_thread_fence(std::memory_order_acquire);
    return *slot;
}

bool CLCValidateMediator::ExecCheck(const CLCFinancialStatementsCSV& csv) {
    try {
        const auto first = csv.GetCsvLineItelator();
        const auto end = csv.GetCsvLineEndItelator();
        if (!ExecFormatCheck(first, end)) {
            return false;
        }
        if (!ExecSpecificCheck(first, end)) {
            return false;
        }
        // The list is global, so an entry left in it by other work also makes this false.
        return g_mlErrors.empty();
    } catch (...) {
        // Exceptions from the passes, such as row.at on a row that is too short, end here as one
        // generic error.
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("Xbrl/CLCValidateMediator", __LINE__, "CLCValidateMediator::ExecCheck",
                          xbrl::kUnexpectedException);
        return false;
    }
}
