/*
 * Remembers the values of its column in a map and fails a value that is already there.
 */
#include "CLCValidUnique.h"

std::unique_ptr<CLCValidItem> CLCValidUnique::Clone() const {
    return std::make_unique<CLCValidUnique>(*this);
}

bool CLCValidUnique::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    return SetCommonInfo(parser, itemId);
}

bool CLCValidUnique::DoCheckLine(const Row& row, int lineNo) {
    const std::string value(FieldAt(row, m_nColumnIdx));
    // try_emplace looks up and inserts in one step and leaves an existing entry alone.
    if (m_mapSeenValues.try_emplace(value, lineNo).second) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidUnique", __LINE__, "CLCValidUnique::DoCheckLine",
                         "読み込んだCSVファイルの値が重複しています。");
}
