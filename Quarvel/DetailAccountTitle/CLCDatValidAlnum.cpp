/*
 * Accepts a value made up only of ASCII digits; an empty value passes as well.
 */
#include "CLCDatValidAlnum.h"

#include <algorithm>

CLCDatMessage_t CLCDatValidAlnum::_validate(std::string_view value) {
    const bool digitsOnly =
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digitsOnly ? kDatMsgNone : kDatMsgBadValue;
}
