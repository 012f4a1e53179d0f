#pragma once

#include "CLCPublicFunction.h"
#include "CLCValidItem.h"

// RANGE: min <= the value read as a decimal number (atoi: non-numeric reads 0) <= max.
class CLCValidRange : public CLCValidItem {
public:
    CLCValidRange() : CLCValidItem(Kind::kRange) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    bool Passes(std::string_view value) const {
        const int number = CLCPublicFunction::DecimalPrefix(value);
        return m_nMin <= number && number <= m_nMax;
    }

private:
    int m_nMin = 0;
    int m_nMax = 0;
};
