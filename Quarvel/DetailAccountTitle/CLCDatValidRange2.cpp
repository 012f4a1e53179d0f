/*
 * Looks at the bounds too, so a cell "5" meets a min of "0.5" as decimals.
 */
#include "CLCDatValidRange2.h"

bool CLCDatValidRange2::UsesDecimalMode(const std::string& value) const {
    const auto hasDot = [](const std::string& text) { return text.find('.') != std::string::npos; };
    return hasDot(value) || hasDot(m_strMin) || hasDot(m_strMax);
}
