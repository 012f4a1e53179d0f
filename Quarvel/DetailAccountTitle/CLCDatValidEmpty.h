#pragma once

#include "CLCDatValidItem.h"

// Passes when the value is empty (a total row leaving a detail column blank).
class CLCDatValidEmpty : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
