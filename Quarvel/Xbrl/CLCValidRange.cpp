/*
 * Reads both bounds from the definition and fails a field whose number lies outside them; the
 * bounds themselves pass.
 */
#include "CLCValidRange.h"

#include <cstdlib>
#include <limits>

#include "CLCPublicFunction.h"

std::unique_ptr<CLCValidItem> CLCValidRange::Clone() const {
    return std::make_unique<CLCValidRange>(*this);
}

bool CLCValidRange::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    return ForEachContent(parser, true, [this](CLCDOMParser* content) {
        constexpr int64_t kLowest = std::numeric_limits<int>::min();
        constexpr int64_t kHighest = std::numeric_limits<int>::max();
        // An absent bound reads 0, so a rule with only a max of 100 accepts 0 to 100. A min that
        // cannot be read leaves max unread and refuses the rule.
        return ReadNumber(content, "min", kLowest, kHighest, m_nMin) &&
               ReadNumber(content, "max", kLowest, kHighest, m_nMax);
    });
}

bool CLCValidRange::DoCheckLine(const Row& row, int lineNo) {
    if (Passes(FieldAt(row, m_nColumnIdx))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidRange", __LINE__, "CLCValidRange::DoCheck",
                         "読み込んだCSVファイルの値が有効な範囲を超えています。");
}
