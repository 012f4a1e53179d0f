#include "CLCValidRange.h"

#include <cstdlib>

bool CLCValidRange::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, true, [this](CLCDOMParser* content) {
        m_nMin = std::atoi(content->GetAttribute("min").c_str());
        m_nMax = std::atoi(content->GetAttribute("max").c_str());
    });
    return true;
}

bool CLCValidRange::DoCheck(const std::string& value) {
    const int number = std::atoi(value.c_str());
    if (m_nMin <= number && number <= m_nMax) {
        return true;
    }
    return ReportFailure("Xbrl/CLCValidRange", __LINE__, "CLCValidRange::DoCheck",
                         "読み込んだCSVファイルの値が有効な範囲を超えています。");
}
