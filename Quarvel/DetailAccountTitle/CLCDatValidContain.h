#pragma once

#include <utility>
#include <vector>

#include "CLCDatValidItem.h"

// The value equals one of the space-separated tokens of "value".
class CLCDatValidContain : public CLCDatValidItem {
public:
    CLCDatValidContain(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message), m_strParam(std::move(param)) {}
    CLCDatMessage_t _validate(std::string_view value) override;

private:
    // The space-separated tokens of the parameter, split on first use.
    const std::vector<std::string>& Tokens();

    std::string m_strParam;
    std::vector<std::string> m_vecTokens;
    bool m_bSplit = false;  // value: the allowed values
};
