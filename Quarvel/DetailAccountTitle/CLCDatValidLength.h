#pragma once

#include <utility>

#include "CLCDatValidItem.h"

// Byte length of the value: exactly "value" bytes, or within the length specification "max"
// (an integer length N, or "p.q": p - 1 digits before the point and q after it). A value that
// uses the whole length (and a 16-byte amount) must carry a sign.
class CLCDatValidLength : public CLCDatValidItem {
public:
    CLCDatValidLength(int64_t column, CLCDatMessage_t message, std::string fixedLength,
                      std::string lengthSpec)
        : CLCDatValidItem(column, message),
          m_strValue(std::move(fixedLength)),
          m_strMax(std::move(lengthSpec)) {}
    CLCDatMessage_t _validate(const std::string& value) override;

private:
    bool FitsIntegerSpec(const std::string& value) const;
    bool FitsDecimalSpec(const std::string& value) const;

    std::string m_strValue;
    std::string m_strMax;
};
