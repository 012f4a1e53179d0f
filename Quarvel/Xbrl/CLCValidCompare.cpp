/*
 * Picks two dates out of different rows by their key columns and reports when the smaller one lies
 * after the larger. Both dates stay in the object between rows, so the outcome depends on the rows
 * seen before.
 */
#include "CLCValidCompare.h"

#include <cstdlib>
#include <limits>

#include "CLCPublicFunction.h"

std::unique_ptr<CLCValidItem> CLCValidCompare::Clone() const {
    return std::make_unique<CLCValidCompare>(*this);
}

bool CLCValidCompare::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    return ForEachContent(parser, false, [this](CLCDOMParser* content) {
        int columnIdx = -1;
        if (!ReadColumnIdx(content, "column", columnIdx)) {
            return false;
        }
        const std::string value = content->GetAttribute("value");
        // Any type other than SMALLER fills the larger side.
        if (content->GetAttribute("type") == "SMALLER") {
            m_nSmallerColumnIdx = columnIdx;
            m_strSmallerValue = value;
        } else {
            m_nLargerColumnIdx = columnIdx;
            m_strLargerValue = value;
        }
        return true;
    });
}

bool CLCValidCompare::DoCheckLine(const Row& row, int lineNo) {
    // "2024-04-01" gives "2024" + "04" + "01", hence 20240401, so comparing numbers compares
    // dates. This runs before the keys are tested, so rows matching neither key need a long enough
    // field too.
    const std::string date(FieldAt(row, m_nColumnIdx));
    // substr throws for a field shorter than 8 characters: the rule set's generic error.
    const int number =
        CLCPublicFunction::DecimalPrefix(date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2));
    if (FieldAt(row, m_nSmallerColumnIdx) == m_strSmallerValue) {
        m_nSmallerDate = number;
    }
    if (FieldAt(row, m_nLargerColumnIdx) == m_strLargerValue) {
        m_nLargerDate = number;
    }
    // Equal dates pass; 20250401 as smaller against 20250331 as larger fails.
    if (m_nSmallerDate != 0 && m_nLargerDate != 0 && m_nSmallerDate > m_nLargerDate) {
        return ReportFailure(
            lineNo, "Xbrl/CLCValidCompare", __LINE__, "CLCValidCompare::DoCheckLine",
            "読み込んだCSVファイルの事業年度（自）と事業年度（至）の設定に誤りがあります。");
    }
    return true;
}
