/*
 * Passes a field when CLCUtility::IsKorinAvailableString accepts it; nothing beyond the common
 * attributes is configured, and a refused value yields the continue flag through ReportFailure.
 */
#include "CLCValidKorinString.h"

#include "CLCUtility.h"

std::unique_ptr<CLCValidItem> CLCValidKorinString::Clone() const {
    return std::make_unique<CLCValidKorinString>(*this);
}

bool CLCValidKorinString::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    return SetCommonInfo(parser, itemId);
}

bool CLCValidKorinString::DoCheck(std::string_view value) {
    if (CLCUtility::IsKorinAvailableString(value)) {
        return true;
    }
    return ReportFailure("Xbrl/CLCValidKorinString", __LINE__, "CLCValidKorinString::DoCheck",
                         "読み込んだCSVファイルの文字コードがS-JISではありません。");
}
