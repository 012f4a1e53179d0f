#pragma once

#include "CLCValidItem.h"

// KORINSTRING: every character of the value is one the filing service accepts.
class CLCValidKorinString : public CLCValidItem {
public:
    bool DoCheckLine(const Row& row, int lineNo) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;
};
