/*
 * Keeps the top-level items of a statement and has them completed from the code list under the
 * statement's kind.
 */
#include "CLCAccountBook2.h"

#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

bool CLCAccountBook2::SetAccountItems(Items items) {
    m_listAccountItem2 = std::move(items);
    return true;
}

bool CLCAccountBook2::SetDataWithProperty(const CLCKamokuCodeListCSV& codeList) {
    try {
        bool result = true;
        for (auto& item : m_listAccountItem2) {
            if (!item.SetAttrFromKamokuListProperty(m_strBookTypeID, codeList)) {
                // The loop goes on after a failure, so the remaining items are still completed.
                result = false;
            }
        }
        return result;
    } catch (...) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("Xbrl/CLCAccountBook2", __LINE__, "CLCAccountBook2::SetDataWithProperty",
                          xbrl::kUnexpectedException);
        return false;
    }
}
