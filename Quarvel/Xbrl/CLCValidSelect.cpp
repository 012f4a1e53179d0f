/*
 * Collects the listed values from the `content` children and fails a field that equals none of
 * them.
 */
#include "CLCValidSelect.h"

std::unique_ptr<CLCValidItem> CLCValidSelect::Clone() const {
    return std::make_unique<CLCValidSelect>(*this);
}

bool CLCValidSelect::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, false, [this](CLCDOMParser* content) {
        m_vecValues.push_back(content->GetAttribute("value"));
        // Passes answers one-byte fields from this table alone, so a one-byte value missing from
        // it would never match, even if listed in m_vecValues.
        if (m_vecValues.back().size() == 1) {
            m_bListedByte[static_cast<unsigned char>(m_vecValues.back()[0])] = true;
        }
    });
    return true;
}

bool CLCValidSelect::DoCheckLine(const Row& row, int lineNo) {
    if (Passes(FieldAt(row, m_nColumnIdx))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidSelect", __LINE__, "CLCValidSelect::DoCheck",
                         "読み込んだCSVファイルの値設定に誤りがあります。");
}
