#include "CLCValidElementsCount.h"

#include <cstdlib>

#include "CLCLog.h"
#include "CLCUtility.h"

bool CLCValidElementsCount::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, true, [this](CLCDOMParser* content) {
        m_nCount = std::atoi(content->GetAttribute("count").c_str());
    });
    return true;
}

bool CLCValidElementsCount::DoCheckLine(const Row& row, int lineNo) {
    m_nCurrentRow = lineNo;
    if (row.size() == static_cast<size_t>(m_nCount)) {
        return true;
    }
    const std::string line = m_bOutputRow ? std::to_string(lineNo) : "0000";
    CLCUtility::AddCsvErrorInfo(line, "00000", m_strErrorCode);
    CLCLog::OutputLog("Xbrl/CLCValidElementsCount", __LINE__, "CLCValidElementsCount::DoCheckLine",
                      "読み込んだCSVファイルの1行のカラム数が正しくありません。");
    return m_bContinue;
}
