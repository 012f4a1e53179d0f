#pragma once

#include "CLCDatValidItem.h"

// A quantity or rate: digits with at most one "." between two of them ("12", "0.5"; not "1.",
// ".5", "1.2.3" or a sign).
class CLCDatValidDecimal : public CLCDatValidItem {
public:
    using CLCDatValidItem::CLCDatValidItem;
    CLCDatMessage_t _validate(std::string_view value) override;
};
