#pragma once

#include <map>

#include "CLCValidItem.h"

// UNIQUE: the value has not occurred before in this rule's column within the file (an empty
// value counts as a value).
class CLCValidUnique : public CLCValidItem {
public:
    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;
    bool HoldsFileState() const override { return true; }

private:
    std::map<std::string, int> m_mapSeenValues;  // value -> line of its first occurrence
};
