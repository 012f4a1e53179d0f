#pragma once

#include "CLCDatValidItem.h"

// Digits and any number of ".", with an optional leading "+" or "-".
class CLCDatValidDecimal : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
