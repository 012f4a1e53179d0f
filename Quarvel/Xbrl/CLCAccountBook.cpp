/*
 * Takes a statement's kind from its A row and looks up the Japanese name that belongs to it.
 */
#include "CLCAccountBook.h"

#include "CLCLog.h"
#include "CLCUtility.h"
#include "CLCXbrlDefine.h"

bool CLCAccountBook::SetCsvData(const CLCCsvFile::Row* row, int /*lineNo*/) {
    if (row == nullptr || row->empty()) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("Xbrl/CLCAccountBook", __LINE__, "CLCAccountBook::SetCsvData",
                          xbrl::kUnexpectedError);
        return false;
    }
    if ((*row)[0] != "A") {
        return true;
    }
    if (row->size() < 2) {
        CLCUtility::AddOtherExceptionErrorInfo();
        CLCLog::OutputLog("Xbrl/CLCAccountBook", __LINE__, "CLCAccountBook::SetCsvData",
                          xbrl::kUnexpectedError);
        return false;
    }
    SetBookType(std::string((*row)[1]));
    return true;
}

void CLCAccountBook::SetBookType(const std::string& kind) {
    m_strBookTypeID = kind;
    // An unknown kind leaves the earlier name in place, so a caller that reuses the object for
    // another statement must call InitMembers first.
    if (const auto* known = xbrl::FindStatementKind(kind)) {
        m_strBookType = known->japaneseName;
    }
}
