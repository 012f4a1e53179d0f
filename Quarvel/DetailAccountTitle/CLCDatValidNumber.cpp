/*
 * Drops at most one leading minus before the digit test, so "-12" is tested as "12"; an empty
 * value passes.
 */
#include "CLCDatValidNumber.h"

CLCDatMessage_t CLCDatValidNumber::_validate(std::string_view value) {
    if (value.empty()) {
        return kDatMsgNone;
    }
    const std::string_view digits = value.front() == '-' ? value.substr(1) : value;
    return IsAsciiDigits(digits) ? kDatMsgNone : kDatMsgBadValue;
}
