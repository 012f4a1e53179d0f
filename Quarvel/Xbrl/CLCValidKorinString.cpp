/*
 * Checks one field with CLCUtility::IsKorinAvailableString and reports a failure through the base
 * class; beyond the common attributes the rule has no parameters.
 */
#include "CLCValidKorinString.h"

#include "CLCUtility.h"

std::unique_ptr<CLCValidItem> CLCValidKorinString::Clone() const {
    return std::make_unique<CLCValidKorinString>(*this);
}

bool CLCValidKorinString::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    return SetCommonInfo(parser, itemId);
}

bool CLCValidKorinString::DoCheckLine(const Row& row, int lineNo) {
    // FieldAt throws first when the row is too short.
    if (CLCUtility::IsKorinAvailableString(FieldAt(row, m_nColumnIdx))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidKorinString", __LINE__,
                         "CLCValidKorinString::DoCheck",
                         "読み込んだCSVファイルの文字コードがS-JISではありません。");
}
