#pragma once

#include <cstdlib>
#include <string>
#include <utility>

#include "CLCDatValidItem.h"

// Byte length of the value: exactly "value" bytes, or within the length parameter "max"
// (an integer length N, or "p.q": p - 1 digits before the point and q after it). A value that
// uses the whole length (and a 16-byte amount) must carry a sign.
class CLCDatValidLength : public CLCDatValidItem {
public:
    CLCDatValidLength(int64_t column, CLCDatMessage_t message, std::string fixedLength,
                      std::string lengthSpec)
        : CLCDatValidItem(column, message),
          m_strValue(std::move(fixedLength)),
          m_strMax(std::move(lengthSpec)),
          m_nFixedLength(std::atoll(m_strValue.c_str())),
          m_nMaxInteger(std::atoll(m_strMax.c_str())),
          m_nMaxFraction(FractionOf(m_strMax)),
          m_bMaxHasPoint(m_strMax.find('.') != std::string::npos) {}
    CLCDatMessage_t _validate(std::string_view value) override;

private:
    bool FitsIntegerSpec(std::string_view value) const;
    bool FitsDecimalSpec(std::string_view value) const;

    // The digits after the point of a "p.q" parameter (0 without a point).
    static int64_t FractionOf(const std::string& spec) {
        const auto dot = spec.find('.');
        return dot == std::string::npos ? 0 : std::atoll(spec.c_str() + dot + 1);
    }

    std::string m_strValue;
    std::string m_strMax;
    // The parameters as numbers, read once.
    int64_t m_nFixedLength;  // value
    int64_t m_nMaxInteger;   // max up to its point
    int64_t m_nMaxFraction;  // max after its point
    bool m_bMaxHasPoint;
};
