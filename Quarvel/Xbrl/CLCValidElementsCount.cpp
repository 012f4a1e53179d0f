/*
 * Compares a row's field count with the number from the definition and writes its own error entry
 * on a mismatch.
 */
#include "CLCValidElementsCount.h"

#include <cstdlib>
#include <limits>

#include "CLCPublicFunction.h"

#include "CLCLog.h"
#include "CLCUtility.h"

std::unique_ptr<CLCValidItem> CLCValidElementsCount::Clone() const {
    return std::make_unique<CLCValidElementsCount>(*this);
}

bool CLCValidElementsCount::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    return ForEachContent(parser, true, [this](CLCDOMParser* content) {
        // The lower bound of 0 matters because Passes casts the count to size_t, where a negative
        // one would become huge.
        return ReadNumber(content, "count", 0, std::numeric_limits<int>::max(), m_nCount);
    });
}

bool CLCValidElementsCount::DoCheckLine(const Row& row, int lineNo) {
    if (Passes(row)) {
        return true;
    }
    const std::string line = m_bOutputRow ? std::to_string(lineNo) : "0000";
    CLCUtility::AddCsvErrorInfo(line, "00000", m_strErrorCode);
    CLCLog::OutputLog("Xbrl/CLCValidElementsCount", __LINE__, "CLCValidElementsCount::DoCheckLine",
                      "読み込んだCSVファイルの1行のカラム数が正しくありません。");
    // A failed row returns true when m_bContinue is set, so true alone does not mean the count
    // matched.
    return m_bContinue;
}
