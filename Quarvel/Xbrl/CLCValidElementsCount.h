#pragma once

#include "CLCValidItem.h"

// ELEMENTSCOUNT: the row has exactly `count` fields. Reports line "0000" unless outputRow is
// "TRUE", and always column "00000".
class CLCValidElementsCount : public CLCValidItem {
public:
    CLCValidElementsCount() : CLCValidItem(Kind::kElementsCount) {}

    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

    bool Passes(const Row& row) const { return row.size() == static_cast<size_t>(m_nCount); }

private:
    int m_nCount = 0;
};
