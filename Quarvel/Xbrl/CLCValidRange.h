#pragma once

#include "CLCValidItem.h"

// RANGE: min <= the value read as a decimal number (atoi: non-numeric reads 0) <= max.
class CLCValidRange : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

private:
    int m_nMin = 0;
    int m_nMax = 0;
};
