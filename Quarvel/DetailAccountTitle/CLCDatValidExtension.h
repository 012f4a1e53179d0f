#pragma once

#include <utility>
#include <vector>

#include "CLCDatValidItem.h"

// The extension (from the last ".", ASCII letters lowered) is one of the tokens of "value".
class CLCDatValidExtension : public CLCDatValidItem {
public:
    CLCDatValidExtension(int64_t column, CLCDatMessage_t message, std::string param)
        : CLCDatValidItem(column, message), m_strParam(std::move(param)) {}
    CLCDatMessage_t _validate(std::string_view value) override;

private:
    // The space-separated tokens of the parameter, split on first use.
    const std::vector<std::string>& Tokens();

    std::string m_strParam;
    std::vector<std::string> m_vecTokens;
    bool m_bSplit = false;  // value: the allowed extensions
};
