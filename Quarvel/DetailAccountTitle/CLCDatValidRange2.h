#pragma once

#include "CLCDatValidRange.h"

// As "range", but decimal mode as soon as the value, min or max has a ".".
class CLCDatValidRange2 : public CLCDatValidRange {
public:
    using CLCDatValidRange::CLCDatValidRange;

protected:
    bool UsesDecimalMode(const std::string& value) const override;
};
