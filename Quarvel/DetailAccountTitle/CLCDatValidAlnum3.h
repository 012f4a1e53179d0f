#pragma once

#include "CLCDatValidItem.h"

// Passes when every byte is a digit, except at most one "-" anywhere.
class CLCDatValidAlnum3 : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
