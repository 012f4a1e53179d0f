#pragma once

#include "CLCDatValidItem.h"

// An amount: digits, with an optional leading "-". A sign alone, a "+" and anything else fail.
class CLCDatValidNumber : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
