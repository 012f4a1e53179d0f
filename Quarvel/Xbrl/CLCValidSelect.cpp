/*
 * Passes a field that equals one of the values gathered from the definition's content children,
 * compared as exact text.
 */
#include "CLCValidSelect.h"

#include <algorithm>

std::unique_ptr<CLCValidItem> CLCValidSelect::Clone() const {
    return std::make_unique<CLCValidSelect>(*this);
}

bool CLCValidSelect::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, false, [this](CLCDOMParser* content) {
        m_vecValues.push_back(content->GetAttribute("value"));
    });
    return true;
}

bool CLCValidSelect::DoCheck(std::string_view value) {
    // An empty list fails every value, and an empty field passes only when an empty value is
    // listed.
    if (std::find(m_vecValues.begin(), m_vecValues.end(), value) != m_vecValues.end()) {
        return true;
    }
    return ReportFailure("Xbrl/CLCValidSelect", __LINE__, "CLCValidSelect::DoCheck",
                         "読み込んだCSVファイルの値設定に誤りがあります。");
}
