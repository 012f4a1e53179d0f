#pragma once

#include "CLCDatValidItem.h"

// Digits, with an optional leading "+" or "-" (a lone sign passes).
class CLCDatValidNumber : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
