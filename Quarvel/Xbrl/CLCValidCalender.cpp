/*
 * Checks one column of a row by handing its field to dateTimeChange; a value that call refuses
 * goes to ReportFailure, whose answer becomes the row's result.
 */
#include "CLCValidCalender.h"

#include "CLCMacOSNative.h"

std::unique_ptr<CLCValidItem> CLCValidCalender::Clone() const {
    return std::make_unique<CLCValidCalender>(*this);
}

bool CLCValidCalender::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    return SetCommonInfo(parser, itemId);
}

bool CLCValidCalender::DoCheckLine(const Row& row, int lineNo) {
    return DoCheck(FieldAt(row, m_nColumnIdx), lineNo);
}

// Takes a value rather than a row so that CLCValidDateType can run it after its own form test.
bool CLCValidCalender::DoCheck(std::string_view value, int lineNo) const {
    if (CLCMacOSNative::dateTimeChange(std::string(value))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidCalender", __LINE__, "CLCValidCalender::DoCheck",
                         "読み込んだCSVファイルに存在しない年月日が入力されています。");
}
