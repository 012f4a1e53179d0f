/*
 * Splits at the first point and requires digits on both sides, so the second point of "1.2.3"
 * fails in the right half; empty passes.
 */
#include "CLCDatValidDecimal.h"

CLCDatMessage_t CLCDatValidDecimal::_validate(std::string_view value) {
    if (value.empty()) {
        return kDatMsgNone;
    }
    const auto point = value.find('.');
    const bool valid = point == std::string_view::npos ? IsAsciiDigits(value)
                                                       : IsAsciiDigits(value.substr(0, point)) &&
                                                             IsAsciiDigits(value.substr(point + 1));
    return valid ? kDatMsgNone : kDatMsgBadValue;
}
