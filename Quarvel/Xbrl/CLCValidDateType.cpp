#include "CLCValidDateType.h"

#include "CLCRegex.h"

std::unique_ptr<CLCValidItem> CLCValidDateType::Clone() const {
    return std::make_unique<CLCValidDateType>(*this);
}

bool CLCValidDateType::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, true, [this](CLCDOMParser* content) {
        m_bCalendarCheck = content->GetAttribute("type") == "IncludeCalChk";
    });
    return true;
}

bool CLCValidDateType::DoCheckLine(const Row& row, int lineNo) {
    const std::string_view value = FieldAt(row, m_nColumnIdx);
    static const CLCRegex kDatePattern("^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$");
    if (!kDatePattern.rgx(std::string(value))) {
        return ReportFailure(lineNo, "Xbrl/CLCValidDateType", __LINE__, "CLCValidDateType::DoCheck",
                             "日付の値がデータ型(Date)のパターンと一致しません");
    }
    return m_bCalendarCheck ? CLCValidCalender::DoCheck(value, lineNo) : true;
}
