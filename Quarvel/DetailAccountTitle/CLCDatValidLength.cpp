#include "CLCDatValidLength.h"

#include <cstdlib>

namespace {
bool StartsWithSign(std::string_view value) {
    return !value.empty() && (value.front() == '+' || value.front() == '-');
}
}  // namespace

CLCDatMessage_t CLCDatValidLength::_validate(std::string_view value) {
    if (m_strValue.empty() == m_strMax.empty()) {
        RaiseParameterError("CLCDatValidLength::_validate");
    }
    if (value.empty()) {
        return kDatMsgNone;
    }
    bool fits;
    if (!m_strValue.empty()) {
        fits = static_cast<int64_t>(value.size()) == m_nFixedLength;
    } else if (value.find('.') == std::string::npos) {
        fits = FitsIntegerSpec(value);
    } else {
        fits = FitsDecimalSpec(value);
    }
    return fits ? kDatMsgNone : kDatMsgBadValue;
}

// An integer value against N (the integer part of the "max" parameter). Using the whole length
// needs a sign when the parameter has decimals or is the 16-byte amount.
bool CLCDatValidLength::FitsIntegerSpec(std::string_view value) const {
    const auto length = static_cast<int64_t>(value.size());
    const int64_t limit = m_nMaxInteger;
    if (length != limit) {
        return length < limit;
    }
    const bool needsSign = m_bMaxHasPoint || limit == 16;
    return !needsSign || StartsWithSign(value);
}

// A decimal value against "p.q": p - 1 digits before the point (p with a sign), q after it.
bool CLCDatValidLength::FitsDecimalSpec(std::string_view value) const {
    const int64_t integerPart = m_nMaxInteger;
    const int64_t fractionPart = m_nMaxFraction;
    const auto dot = value.rfind('.');
    const auto before = static_cast<int64_t>(dot);
    const auto after = static_cast<int64_t>(value.size() - dot - 1);
    if (after > fractionPart || before > integerPart) {
        return false;
    }
    return before < integerPart || StartsWithSign(value);
}
