/*
 * Fails a row whose field at the rule's column holds anything, even a single blank; the test is
 * the static Passes, as the rule has no parameters.
 */
#include "CLCValidNotExist.h"

std::unique_ptr<CLCValidItem> CLCValidNotExist::Clone() const {
    return std::make_unique<CLCValidNotExist>(*this);
}

bool CLCValidNotExist::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    return SetCommonInfo(parser, itemId);
}

bool CLCValidNotExist::DoCheckLine(const Row& row, int lineNo) {
    if (Passes(FieldAt(row, m_nColumnIdx))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidNotExist", __LINE__, "CLCValidNotExist::DoCheck",
                         "読み込んだCSVファイルに不要な値が存在しています。");
}
