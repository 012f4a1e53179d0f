#pragma once

#include <utility>

#include "CLCDatValidItem.h"

// The value equals one of the space-separated tokens of "value".
class CLCDatValidContain : public CLCDatValidItem {
public:
    CLCDatValidContain(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message), m_strParam(std::move(param)) {}
    CLCDatMessage_t _validate(const std::string& value) override;

private:
    std::string m_strParam;  // value: the allowed values
};
