#pragma once

#include "CLCValidItem.h"

// EXIST: the value is not empty and equals `value`, or `value` is "ANYVALUE".
class CLCValidExist : public CLCValidItem {
public:
    CLCValidExist() : CLCValidItem(Kind::kExist) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    bool Passes(std::string_view value) const {
        return !value.empty() && (m_bAnyValue || value == m_strValue);
    }

private:
    std::string m_strValue;
    bool m_bAnyValue = false;  // `value` is "ANYVALUE"
};
