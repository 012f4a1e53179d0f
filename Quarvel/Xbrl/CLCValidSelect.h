#pragma once

#include <vector>

#include "CLCValidItem.h"

// SELECT: the value is one of the listed values.
class CLCValidSelect : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

private:
    std::vector<std::string> m_vecValues;
};
