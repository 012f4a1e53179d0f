/*
 * Requires a field to hold some text and, unless the definition gives ANYVALUE, exactly the
 * defined text. Both failures report the same error code and differ only in the logged message.
 */
#include "CLCValidExist.h"

std::unique_ptr<CLCValidItem> CLCValidExist::Clone() const {
    return std::make_unique<CLCValidExist>(*this);
}

bool CLCValidExist::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, true,
                   [this](CLCDOMParser* content) { m_strValue = content->GetAttribute("value"); });
    return true;
}

bool CLCValidExist::DoCheck(std::string_view value) {
    // Tested before the comparison, so an empty field fails under ANYVALUE too.
    if (value.empty()) {
        return ReportFailure("Xbrl/CLCValidExist", __LINE__, "CLCValidExist::DoCheck",
                             "値が設定されていません。");
    }
    if (m_strValue == "ANYVALUE" || value == m_strValue) {
        return true;
    }
    return ReportFailure("Xbrl/CLCValidExist", __LINE__, "CLCValidExist::DoCheck",
                         "読み込んだCSVファイルに設定されている値が正しくありません。");
}
