#pragma once

#include "CLCDatValidItem.h"

// Passes when every byte is printable ASCII (space to "~").
class CLCDatValidAlnum2 : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(const std::string& value) override;
};
