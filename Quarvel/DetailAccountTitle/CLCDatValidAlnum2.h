#pragma once

#include "CLCDatValidItem.h"

// Passes when every byte is printable ASCII (space to "~").
class CLCDatValidAlnum2 : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
