#pragma once

#include "CLCValidItem.h"

// COMPARE: of two rows told apart by a key (a column and its value), the one keyed SMALLER must
// not carry a later date than the other. Compared once both dates are known, on every row of
// the rule's set from then on.
class CLCValidCompare : public CLCValidItem {
public:
    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;
    bool HoldsFileState() const override { return true; }

private:
    int m_nSmallerColumnIdx = -1;
    std::string m_strSmallerValue;
    int m_nLargerColumnIdx = -1;
    std::string m_strLargerValue;
    int m_nSmallerDate = 0;  // yyyymmdd, 0 = not yet seen
    int m_nLargerDate = 0;
};
