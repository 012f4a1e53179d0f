/*
 * Keeps a flag for each listed value and lets only the first listed value met in the rows set one.
 * The flags live as long as the object, and copies made by Clone carry them along.
 */
#include "CLCValidExclusive.h"

#include <algorithm>

std::unique_ptr<CLCValidItem> CLCValidExclusive::Clone() const {
    return std::make_unique<CLCValidExclusive>(*this);
}

bool CLCValidExclusive::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, false, [this](CLCDOMParser* content) {
        m_mapSeenValues.emplace(content->GetAttribute("value"), false);
    });
    return true;
}

bool CLCValidExclusive::DoCheckLine(const Row& row, int lineNo) {
    const auto listed = m_mapSeenValues.find(FieldAt(row, m_nColumnIdx));
    if (listed == m_mapSeenValues.end()) {
        return true;
    }
    // Looks at all flags, the value's own included: with A and B listed, A then B fails, and so
    // does A then A.
    const bool anySeen = std::any_of(m_mapSeenValues.begin(), m_mapSeenValues.end(),
                                     [](const auto& entry) { return entry.second; });
    if (!anySeen) {
        listed->second = true;
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidExclusive", __LINE__, "CLCValidExclusive::DoCheck",
                         "読み込んだCSVファイルの財務諸表種別に同時に設定できない値があります。");
}
