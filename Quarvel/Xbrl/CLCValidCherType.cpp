#include "CLCValidCherType.h"

#include <unicode/unistr.h>

#include "CLCUtility.h"

bool CLCValidCherType::SetDefinition(CLCDOMParser* parser, const std::string& itemId) {
    if (!SetCommonInfo(parser, itemId)) {
        return false;
    }
    ForEachContent(parser, false, [this](CLCDOMParser* content) {
        const std::string type = content->GetAttribute("charType");
        if (type == "ALPHABET")
            m_bAlphabet = true;
        if (type == "NUMBER")
            m_bNumber = true;
        if (type == "UNDERSCORE")
            m_bUnderscore = true;
        if (type == "HYPHEN")
            m_bHyphen = true;
        if (type == "ZENKAKUCHAR")
            m_bZenkaku = true;
    });
    return true;
}

bool CLCValidCherType::IsAllowed(char16_t unit) const {
    return (m_bAlphabet && CLCUtility::IsAlphabetChar(unit)) ||
           (m_bNumber && CLCUtility::IsNumber(unit)) ||
           (m_bUnderscore && CLCUtility::IsUnderScore(unit)) ||
           (m_bHyphen && CLCUtility::IsHyphen(unit)) ||
           (m_bZenkaku && CLCUtility::IsZenkakuChar(unit));
}

bool CLCValidCherType::DoCheck(const std::string& value) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(value);
    for (int32_t i = 0; i < text.length(); ++i) {
        if (!IsAllowed(text.charAt(i))) {
            return ReportFailure("Xbrl/CLCValidCherType", __LINE__, "CLCValidCherType::DoCheck",
                                 "読み込んだCSVファイルに使用できない文字が含まれています。");
        }
    }
    return true;
}
