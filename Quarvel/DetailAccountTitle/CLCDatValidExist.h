#pragma once

#include "CLCDatValidItem.h"

// Passes when the value is not empty.
class CLCDatValidExist : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
