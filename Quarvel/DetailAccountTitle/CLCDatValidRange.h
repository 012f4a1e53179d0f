#pragma once

#include <utility>

#include "CLCDatValidItem.h"

// min <= value <= max, as integers or (when the value has a ".") as decimals. A passing value
// written with "+" is stored back without it.
class CLCDatValidRange : public CLCDatValidItem {
public:
    CLCDatValidRange(int64_t column, CLCDatMessage_t message, std::string min, std::string max)
        : CLCDatValidItem(column, message), m_strMin(std::move(min)), m_strMax(std::move(max)) {
        m_bMayUpdate = true;
    }
    CLCDatMessage_t _validate(std::string_view value) override;
    bool _updated(std::string& out, std::string_view value) override;

    // -1 when either text is empty; else 0 equal, 1 a < b, 2 a > b (exact on the texts when the
    // doubles are equal).
    static int CompareDouble(const std::string& a, const std::string& b);

protected:
    // Decimal mode for "range": the value has a ".".
    virtual bool UsesDecimalMode(const std::string& value) const;

    std::string m_strMin;
    std::string m_strMax;
    std::string m_strLastValue;

private:
    CLCDatMessage_t CheckIntegers(const std::string& value) const;
    CLCDatMessage_t CheckDecimals(const std::string& value) const;
};
