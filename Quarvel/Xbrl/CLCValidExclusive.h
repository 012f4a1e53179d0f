#pragma once

#include <map>

#include "CLCValidItem.h"

// EXCLUSIVE: at most one occurrence of any of the listed values within the file.
class CLCValidExclusive : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;

private:
    std::map<std::string, bool, std::less<>> m_mapSeenValues;  // listed value -> occurred
};
