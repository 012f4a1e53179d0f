#pragma once

#include <cstdlib>
#include <utility>

#include "CLCDatValidItem.h"

// At most "max" characters (UTF-16 code units).
class CLCDatValidCharlength : public CLCDatValidItem {
public:
    CLCDatValidCharlength(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message),
          m_strParam(std::move(param)),
          m_nLimit(std::atoll(m_strParam.c_str())) {}
    CLCDatMessage_t _validate(std::string_view value) override;

private:
    std::string m_strParam;  // max
    int64_t m_nLimit;        // max as a number, read once
};
