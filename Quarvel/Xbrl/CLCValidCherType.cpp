#include "CLCValidCherType.h"

#include "CLCUtility.h"

std::unique_ptr<CLCValidItem> CLCValidCherType::Clone() const {
    return std::make_unique<CLCValidCherType>(*this);
}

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
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        m_bAllowedByByte[unit] = IsAllowed(unit);
    }
    m_bAllowedByByte[0x80] = IsAllowed(u'\uFFFD');
    return true;
}

bool CLCValidCherType::IsAllowed(char16_t unit) const {
    return (m_bAlphabet && CLCUtility::IsAlphabetChar(unit)) ||
           (m_bNumber && CLCUtility::IsNumber(unit)) ||
           (m_bUnderscore && CLCUtility::IsUnderScore(unit)) ||
           (m_bHyphen && CLCUtility::IsHyphen(unit)) ||
           (m_bZenkaku && CLCUtility::IsZenkakuChar(unit));
}

bool CLCValidCherType::DoCheck(std::string_view value) {
    // The bytes are read in place. An ASCII byte is a UTF-16 unit of its own; every other byte
    // belongs to units past U+007F (ill-formed bytes read as U+FFFD), which only ZENKAKUCHAR
    // admits, so U+FFFD stands for all of them.
    for (const char byte : value) {
        const auto unit = static_cast<unsigned char>(byte);
        if (!m_bAllowedByByte[unit < 0x80 ? unit : 0x80]) {
            return ReportFailure("Xbrl/CLCValidCherType", __LINE__, "CLCValidCherType::DoCheck",
                                 "読み込んだCSVファイルに使用できない文字が含まれています。");
        }
    }
    return true;
}
