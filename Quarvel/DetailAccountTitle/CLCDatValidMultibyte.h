#pragma once

#include "CLCDatValidItem.h"

// Passes when no character of the value is ASCII (full-width text).
class CLCDatValidMultibyte : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
