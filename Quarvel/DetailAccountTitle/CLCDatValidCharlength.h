#pragma once

#include <utility>

#include "CLCDatValidItem.h"

// At most "max" characters (UTF-16 code units).
class CLCDatValidCharlength : public CLCDatValidItem {
public:
    CLCDatValidCharlength(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message), m_strParam(std::move(param)) {}
    CLCDatMessage_t _validate(const std::string& value) override;

private:
    std::string m_strParam;  // max
};
