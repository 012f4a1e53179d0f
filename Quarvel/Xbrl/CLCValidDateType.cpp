/*
 * Tests a date field in two stages: its written form first, then, if the definition asks for it,
 * its existence through the inherited calendar check. A field of the wrong form is reported at
 * once and never reaches the second stage.
 */
#include "CLCValidDateType.h"

std::unique_ptr<CLCValidItem> CLCValidDateType::Clone() const {
    return std::make_unique<CLCValidDateType>(*this);
}

bool CLCValidDateType::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, true, [this](CLCDOMParser* content) {
        // Assigned rather than accumulated, so the last content visited decides.
        m_bCalendarCheck = content->GetAttribute("type") == "IncludeCalChk";
    });
    return true;
}

bool CLCValidDateType::HasDateForm(std::string_view value) {
    constexpr std::string_view kForm = "dddd-dd-dd";  // d: a digit; anything else stands as is
    // "2024-4-01" has nine characters and stops here, which also keeps the indexing below within
    // the value.
    if (value.size() != kForm.size()) {
        return false;
    }
    for (size_t i = 0; i < kForm.size(); ++i) {
        const bool matches =
            kForm[i] == 'd' ? value[i] >= '0' && value[i] <= '9' : value[i] == kForm[i];
        if (!matches) {
            return false;
        }
    }
    return true;
}

bool CLCValidDateType::DoCheckLine(const Row& row, int lineNo) {
    const std::string_view value = FieldAt(row, m_nColumnIdx);
    if (!HasDateForm(value)) {
        return ReportFailure(lineNo, "Xbrl/CLCValidDateType", __LINE__, "CLCValidDateType::DoCheck",
                             "日付の値がデータ型(Date)のパターンと一致しません");
    }
    return m_bCalendarCheck ? CLCValidCalender::DoCheck(value, lineNo) : true;
}
