#pragma once

#include "CLCValidItem.h"

// EXIST: the value is not empty and equals `value`, or `value` is "ANYVALUE".
class CLCValidExist : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

private:
    std::string m_strValue;
};
