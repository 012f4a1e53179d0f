/*
 * Reads the permitted character classes from the rule's definition into flags, then condenses the
 * flags into a table with one entry per byte. Checking a row only looks its field up in that table
 * through Passes, so SetDefinition has to run before the first row.
 */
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
        // Flags are only switched on here, so several contents add up, and an unknown charType
        // changes nothing.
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
    // Has to follow the loop above, since IsAllowed reads the flags. Byte 0x41 is asked as U+0041,
    // byte 0xE3 as U+FFFD.
    for (size_t byte = 0; byte < m_bAllowedByByte.size(); ++byte) {
        m_bAllowedByByte[byte] = IsAllowed(byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD');
    }
    return true;
}

bool CLCValidCherType::IsAllowed(char16_t unit) const {
    return (m_bAlphabet && CLCUtility::IsAlphabetChar(unit)) ||
           (m_bNumber && CLCUtility::IsNumber(unit)) ||
           (m_bUnderscore && CLCUtility::IsUnderScore(unit)) ||
           (m_bHyphen && CLCUtility::IsHyphen(unit)) ||
           (m_bZenkaku && CLCUtility::IsZenkakuChar(unit));
}

bool CLCValidCherType::DoCheckLine(const Row& row, int lineNo) {
    if (Passes(FieldAt(row, m_nColumnIdx))) {
        return true;
    }
    return ReportFailure(lineNo, "Xbrl/CLCValidCherType", __LINE__, "CLCValidCherType::DoCheck",
                         "読み込んだCSVファイルに使用できない文字が含まれています。");
}
