/*
 * Passes only an empty field; the column must still be present, since FieldAt throws for a row too
 * short to have it.
 */
#include "CLCValidNotExist.h"

std::unique_ptr<CLCValidItem> CLCValidNotExist::Clone() const {
    return std::make_unique<CLCValidNotExist>(*this);
}

bool CLCValidNotExist::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    return SetCommonInfo(parser, itemId);
}

bool CLCValidNotExist::DoCheck(std::string_view value) {
    if (value.empty()) {
        return true;
    }
    return ReportFailure("Xbrl/CLCValidNotExist", __LINE__, "CLCValidNotExist::DoCheck",
                         "読み込んだCSVファイルに不要な値が存在しています。");
}
