#pragma once

#include <map>

#include "CLCValidItem.h"

// EXCLUSIVE: at most one occurrence of any of the listed values within the file.
class CLCValidExclusive : public CLCValidItem {
public:
    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;
    bool HoldsFileState() const override { return true; }

private:
    std::map<std::string, bool, std::less<>> m_mapSeenValues;  // listed value -> occurred
};
