#pragma once

#include "CLCDatValidItem.h"

// Passes when the filing service accepts every character of the value.
class CLCDatValidKorinstring : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
