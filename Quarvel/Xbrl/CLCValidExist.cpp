/*
 * Reads the expected value from the definition and leaves the decision on each row's field to
 * Passes.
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
    // Derived after the loop because each content visited overwrites m_strValue.
    m_bAnyValue = m_strValue == "ANYVALUE";
    return true;
}

bool CLCValidExist::DoCheckLine(const Row& row, int lineNo) {
    const std::string_view value = FieldAt(row, m_nColumnIdx);
    if (Passes(value)) {
        return true;
    }
    // An empty field gets its own message, telling a missing value from a wrong one.
    return ReportFailure(lineNo, "Xbrl/CLCValidExist", __LINE__, "CLCValidExist::DoCheck",
                         value.empty()
                             ? "値が設定されていません。"
                             : "読み込んだCSVファイルに設定されている値が正しくありません。");
}
