#pragma once

#include "CLCDatValidItem.h"

// Passes when every byte is an ASCII digit (letters do not pass).
class CLCDatValidAlnum : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
