#pragma once

#include <array>

#include "CLCValidItem.h"

// CHARTYPE: every UTF-16 code unit of the value belongs to one of the allowed classes
// (ALPHABET, NUMBER, UNDERSCORE, HYPHEN, ZENKAKUCHAR). An empty value passes.
class CLCValidCherType : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

private:
    bool IsAllowed(char16_t unit) const;

    // Whether each ASCII unit passes, and last whether the units past U+007F do (they pass or
    // fail alike); filled once the classes are read.
    std::array<bool, 129> m_bAllowedByByte{};

    bool m_bAlphabet = false;
    bool m_bNumber = false;
    bool m_bUnderscore = false;
    bool m_bHyphen = false;
    bool m_bZenkaku = false;
};
