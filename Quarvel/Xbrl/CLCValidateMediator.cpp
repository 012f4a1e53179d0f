/*
 * Runs two passes over the rows of one statement file and starts the second only when the first
 * has passed. Both passes are virtual and return false here, so a derived class must supply them.
 * The constructor creates the rule sets this class holds, so their pointers can be used from the
 * start.
 */
#include "CLCValidateMediator.h"

#include "CLCFinancialStatementsCSV.h"
#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

CLCValidateMediator::CLCValidateMediator()
    : m_pValidAllLineBasic(std::make_unique<CLCAccountBookValidator>()),
      m_pValidAllLineId(std::make_unique<CLCAccountBookValidator>()),
      m_pValidA(std::make_unique<CLCAccountBookValidator>()),
      m_pValidB(std::make_unique<CLCAccountBookValidator>()),
      m_pValidC(std::make_unique<CLCAccountBookValidator>()),
      m_pValidAccountItem(std::make_unique<CLCAccountBookValidator>()),
      m_pValidOriginalRoot(std::make_unique<CLCAccountBookValidator>()),
      m_pValidOriginalChildren(std::make_unique<CLCAccountBookValidator>()),
      m_pValidOriginalAccount(std::make_unique<CLCAccountBookValidator>()),
      m_pValidStandardRoot(std::make_unique<CLCAccountBookValidator>()),
      m_pValidStandardChildren(std::make_unique<CLCAccountBookValidator>()) {}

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
