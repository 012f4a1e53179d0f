#pragma once

#include "CLCValidItem.h"

// CALENDER: the value names a date that exists.
class CLCValidCalender : public CLCValidItem {
public:
    bool DoCheck(std::string_view value) override;
    bool SetDefinition(CLCDOMParser* parser, const std::string& itemId) override;
    std::unique_ptr<CLCValidItem> Clone() const override;
};
