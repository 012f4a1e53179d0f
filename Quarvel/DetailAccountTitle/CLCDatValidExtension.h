#pragma once

#include <utility>

#include "CLCDatValidItem.h"

// The extension (from the last ".", ASCII letters lowered) is one of the tokens of "value".
class CLCDatValidExtension : public CLCDatValidItem {
public:
    CLCDatValidExtension(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message), m_strParam(std::move(param)) {}
    CLCDatMessage_t _validate(const std::string& value) override;

private:
    std::string m_strParam;  // value: the allowed extensions
};
